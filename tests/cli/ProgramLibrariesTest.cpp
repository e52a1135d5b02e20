// What the running command has loaded, read from /proc/PID/maps while a run
// plays: the runner's commands map Qt Core and nothing of the window (Qt Gui,
// Widgets, OpenGL, Svg, the X libraries), however the program was built; a
// run on the port's board nothing of the modules, the boards and the page
// either (Qt Network, SerialBus, HttpServer, WebSockets, what Network brings,
// hidapi, libmosquitto).
#include "CliTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using clitest::ProjectBytes;

namespace {

// The file names of the shared objects in a maps listing.
QStringList mappedObjects(const QByteArray &maps)
{
    QStringList objects;
    for (const QByteArray &line : maps.split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        if (name.contains(u".so") && !objects.contains(name))
            objects.append(name);
    }
    return objects;
}

} // namespace

TEST(ProgramLibraries, ARunMapsNothingOfTheWindowNorOfTheDevices)
{
    const clitest::ProjectFolder folder;
    const QString project = folder.Write(u"long.lpt"_s, ProjectBytes({{60, 0, 0, true}}));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"INPOUT32_PORT"_s, u"sim"_s);
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s, {u"--run"_s, project});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Second 0 is written as the run begins: everything a run needs is loaded by then.
    while (!process.canReadLine() && process.waitForReadyRead(10000)) { }
    const QByteArray first = process.readLine();
    QFile maps(u"/proc/%1/maps"_s.arg(process.processId()));
    const bool read = maps.open(QIODevice::ReadOnly);
    const QStringList objects = mappedObjects(read ? maps.readAll() : QByteArray());
    process.kill();
    process.waitForFinished(10000);

    ASSERT_TRUE(read);
    EXPECT_EQ(first, "Секунда 0: вкл 1\n");
    EXPECT_FALSE(objects.filter(u"libQt6Core.so"_s).isEmpty()) << objects.join(u' ').toStdString();
    for (const QString &window : {u"libQt6Gui"_s, u"libQt6Widgets"_s, u"libQt6OpenGL"_s, u"libQt6Svg"_s, u"libxcb"_s,
             u"libX11"_s, u"libGL"_s, u"libEGL"_s})
        EXPECT_TRUE(objects.filter(window).isEmpty())
            << window.toStdString() << " in " << objects.join(u' ').toStdString();
    for (const QString &devices :
        {u"libQt6Network"_s, u"libQt6SerialBus"_s, u"libQt6SerialPort"_s, u"libQt6HttpServer"_s, u"libQt6WebSockets"_s,
            u"libhidapi"_s, u"libgssapi"_s, u"libkrb5"_s, u"libproxy"_s, u"libmosquitto"_s})
        EXPECT_TRUE(objects.filter(devices).isEmpty())
            << devices.toStdString() << " in " << objects.join(u' ').toStdString();
}
