// Save by an ordinary user, whose rights the modes of the file and of its
// directory decide: a read-only file is refused with the write error and Save
// stays available; a writable file in a directory the user may not write to
// and a file with a second name are saved into; a full disk leaves the old
// file byte for byte.
#include "CommandsTestSupport.h"

#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "support/SaveFaults.h"
#include "support/Unprivileged.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using commandstest::crlf;
using commandstest::readBytes;
using commandstest::writeBytes;

namespace {

const QByteArray OldFile = crlf("; the user's own notes\n[General]\nNumber channel=1\n[Channel 1]\nDuration=7\n"
                                "Start=0\nDelay=0\nActive=1\n");

struct UserCase {
    const char *name;
    mode_t fileMode;
    mode_t dirMode;
    bool linked; // the file has a second name
    bool diskFull;
    bool saves;
};

void PrintTo(const UserCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaveAsUserTest : public commandstest::CommandsFixture, public ::testing::WithParamInterface<UserCase> {
protected:
    void SetUp() override
    {
        CommandsFixture::SetUp();
        createForms();
    }
};

ino_t inodeOf(const QString &path)
{
    struct stat st { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_ino;
}

TEST_P(SaveAsUserTest, SavesWhereTheFileMayBeWrittenElseShowsTheWriteError)
{
    const UserCase &c = GetParam();
    unprivileged::Dir dir;
    const QString target = dir.path(u"p.lpt"_s);
    dir.write(u"p.lpt"_s, OldFile, c.fileMode);
    const QStringList names = c.linked ? QStringList {u"other.lpt"_s, u"p.lpt"_s} : QStringList {u"p.lpt"_s};
    if (c.linked) {
        ASSERT_EQ(
            ::link(QFile::encodeName(target).constData(), QFile::encodeName(dir.path(u"other.lpt"_s)).constData()), 0);
    }
    dir.chmod(QString(), c.dirMode);
    const ino_t inode = inodeOf(target);
    loadRows({{10, 0, 0, 1}, {5, 1, 3, 0}});
    form().ButAddClick();
    ASSERT_TRUE(form().ButSave->isEnabled());
    form().SaveDialog1.FileName = target;
    MessageBox::takeShown();

    const unprivileged::Outcome outcome = unprivileged::run([&] {
        if (c.diskFull)
            lpt::profile::useSaveOps(savefaults::withReserve(&savefaults::reserveNoSpace));
        form().ItemSave->trigger();
        QString report;
        for (const MessageBox::Shown &box : MessageBox::takeShown())
            report += (box.kind == MessageBox::AppError ? u"error "_s : u"other "_s) + box.caption + u": "_s + box.text
                + u'\n';
        report += form().ButSave->isEnabled() && usable(form().ItemSave) ? u"Save available"_s : u"saved"_s;
        // The rest of the window as the save leaves it.
        report += u"; "_s + form().SaveDialog1.FileName + u"; "_s + form().StatusText(0);
        report += QGuiApplication::overrideCursor() ? u"; hourglass"_s : u""_s;
        report += FileDialog::takeRequests().isEmpty() ? u""_s : u"; a file dialog"_s;
        return report.toStdString();
    });

    ASSERT_TRUE(outcome.ran) << outcome.report;
    const QString expected
        = (c.saves ? u"saved"_s : u"error Каналы: Unable to write to "_s + target + u"\nSave available"_s) + u"; "_s
        + target + u"; project.lpt"_s;
    EXPECT_EQ(QString::fromStdString(outcome.report), expected);
    EXPECT_EQ(inodeOf(target), inode) << "the file itself, never a new one";
    dir.chmod(QString(), 0755);
    dir.chmod(u"p.lpt"_s, 0644);
    EXPECT_EQ(dir.entries(), names) << "no temporary file left behind";
    // What a save where the rename is allowed writes into the same old file.
    const QString reference = tempPath(u"reference.lpt"_s);
    writeBytes(reference, OldFile);
    form().SaveProject(reference);
    for (const QString &name : names)
        EXPECT_EQ(dir.read(name), c.saves ? readBytes(reference) : OldFile) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveAsUserTest,
    ::testing::Values(UserCase {"ReadOnlyFile", 0444, 0755, false, false, false},
        UserCase {"ReadOnlyFileInReadOnlyDirectory", 0444, 0555, false, false, false},
        UserCase {"WritableFileInReadOnlyDirectory", 0644, 0555, false, false, true},
        UserCase {"FullDiskInReadOnlyDirectory", 0644, 0555, false, true, false},
        UserCase {"HardLinkedFile", 0644, 0755, true, false, true},
        UserCase {"HardLinkedFileOnAFullDisk", 0644, 0755, true, true, false},
        UserCase {"ReadOnlyHardLinkedFile", 0444, 0755, true, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
