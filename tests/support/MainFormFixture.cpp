#include "support/MainFormFixture.h"

#include "platform/DynamicLibrary.h"
#include "platform/MmTimer.h"
#include "platform/Sleep.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Owns the directory on disk, while the fixture keeps only its path; resetting it removes the
// directory with its files.
std::unique_ptr<QTemporaryDir> tempDirHolder;
}

void MainFormTest::SetUp()
{
    PortRecorder::reset();
    Application::ResetTerminated();
    MessageBox::setTestMode(true);
    FileDialog::setTestMode(true);
    sleeper::setSleepFunction(&RecordingPause);
    mmtimer::useManualClock();
    dynlib::clearFakes();
    dynlib::registerFake(u"Inpout32"_s, {{"Out32", reinterpret_cast<FARPROC>(&RecordingOut32)}});
    tempDirHolder = std::make_unique<QTemporaryDir>();
    m_tempDir = tempDirHolder->path();
}

void MainFormTest::TearDown()
{
    // Done while the fakes still stand, so that a port write made on the way out is recorded and
    // checked below.
    m_forms = TProgramForms();
    processEvents();
    // Whatever the test did, every latch write reached the port whole.
    for (const std::string &violation : PortRecorder::violations())
        ADD_FAILURE() << "port protocol: " << violation;
    tempDirHolder.reset();
    mmtimer::useRealClock();
    sleeper::resetSleepFunction();
    dynlib::clearFakes();
    MessageBox::setTestMode(false);
    FileDialog::setTestMode(false);
    Application::ResetTerminated();
}

void MainFormTest::createForms(const QStringList &parameters)
{
    m_forms = CreateForms(parameters);
}

QString MainFormTest::tempPath(const QString &name) const
{
    return QDir(m_tempDir).filePath(name);
}

QString MainFormTest::writeProjectFile(const std::vector<Row> &rows, const QString &name)
{
    QByteArray text = "[General]\r\nNumber channel=" + QByteArray::number(static_cast<int>(rows.size())) + "\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Sections count from 1 and the vector from 0: rows[0] becomes [Channel 1].
        text += "[Channel " + QByteArray::number(static_cast<int>(i + 1)) + "]\r\n";
        text += "Duration=" + QByteArray::number(rows[i].duration) + "\r\n";
        text += "Start=" + QByteArray::number(rows[i].startAfter) + "\r\n";
        text += "Delay=" + QByteArray::number(rows[i].delay) + "\r\n";
        text += "Active=" + QByteArray::number(rows[i].active) + "\r\n";
    }
    const QString path = tempPath(name);
    // The destructor closes the file on return, which flushes the text before loadRows has it
    // read.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
}

void MainFormTest::loadRows(const std::vector<Row> &rows)
{
    form().LoadProject(writeProjectFile(rows));
}

bool MainFormTest::usable(const QAction *action)
{
    if (!action->isEnabled())
        return false;
    // Tool buttons belong to their tool bar, menu items to their menu.
    if (const auto *bar = qobject_cast<const QToolBar *>(action->parent()))
        return bar->isEnabled();
    // A menu is switched off through its own action; only this one level is looked at.
    if (const auto *menu = qobject_cast<const QMenu *>(action->parent()))
        return menu->menuAction()->isEnabled();
    return true;
}

void MainFormTest::processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
