// Where the help viewer is looked for.
#include "platform/HelpViewer.h"
#include "ProcessTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace processtest;

namespace {

class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile xchm(m_dir.filePath(u"xchm"_s));
        ASSERT_TRUE(xchm.open(QIODevice::WriteOnly));
        xchm.write("#!/bin/sh\n");
        xchm.close();
        ASSERT_TRUE(xchm.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(m_empty.isValid());
    }

    QTemporaryDir m_dir; // holds an executable "xchm"
    QTemporaryDir m_empty; // holds nothing
};

TEST_F(HelpViewerTest, ChosenViewerComesFirstThenXchmOnPath)
{
    const QString xchm = m_dir.filePath(u"xchm"_s);
    struct Case {
        std::optional<QByteArray> chosen;
        QString path;
        QString expected;
    };
    const Case cases[] = {
        // The tests' own viewer, by its path, even where xchm is on PATH.
        {QByteArray("/opt/stand-in/viewer"), m_dir.path(), u"/opt/stand-in/viewer"_s},
        // A bare name is found on PATH...
        {QByteArray("xchm"), m_dir.path(), xchm},
        // ...and left as it is when it is not there: starting it then fails.
        {QByteArray("no-such-viewer"), m_dir.path(), u"no-such-viewer"_s},
        // Unset or empty: xchm from PATH, or nothing at all.
        {std::nullopt, m_empty.path() + u':' + m_dir.path(), xchm},
        {QByteArray(""), m_dir.path(), xchm},
        {std::nullopt, m_empty.path(), QString()},
    };
    for (const Case &c : cases) {
        EnvGuard chosen("LPT_HELP_VIEWER", c.chosen);
        EnvGuard path("PATH", QFile::encodeName(c.path));
        EXPECT_EQ(HelpViewerProgram(), c.expected)
            << (c.chosen ? c.chosen->constData() : "(unset)") << " PATH=" << qPrintable(c.path);
    }
}

// The build tree holds help.chm beside the program, an installed tree under
// share/lpt-channels of the same prefix.
TEST(HelpFilePath, BesideTheProgramElseInstalledElseBeside)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto make = [&](const QString &relative) {
        ASSERT_TRUE(QDir(root.path()).mkpath(QFileInfo(root.filePath(relative)).path()));
        QFile file(root.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const QString installed = u"../share/lpt-channels"_s;
    make(u"build/bin/help.chm"_s);
    make(u"prefix/share/lpt-channels/help.chm"_s);
    make(u"both/bin/help.chm"_s);
    make(u"both/share/lpt-channels/help.chm"_s);
    ASSERT_TRUE(QDir(root.path()).mkpath(u"prefix/bin"_s));
    ASSERT_TRUE(QDir(root.path()).mkpath(u"none/bin"_s));
    const struct {
        QString programDir;
        QString expected;
    } cases[] = {
        {u"build/bin/"_s, u"build/bin/help.chm"_s},
        {u"prefix/bin/"_s, u"prefix/share/lpt-channels/help.chm"_s},
        {u"both/bin/"_s, u"both/bin/help.chm"_s},
        {u"none/bin/"_s, u"none/bin/help.chm"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HelpFilePath(root.filePath(c.programDir), installed), root.filePath(c.expected))
            << qPrintable(c.programDir);
}

} // namespace
