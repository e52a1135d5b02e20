// The whole user interface speaks Russian: Qt's own buttons of message boxes
// and its file dialogs too, once the program installed Qt's translation.
#include "CommandsTestSupport.h"

#include "platform/DynamicLibrary.h"
#include "platform/widgets/MessageBox.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

// The cast relies on the test program having created a QApplication and not a bare
// QCoreApplication, which widgets need anyway.
QApplication &app()
{
    return *static_cast<QApplication *>(QCoreApplication::instance());
}

// Removes the marker of the keyboard mnemonic, so "&Да" compares equal to "Да". The argument is a
// copy, and the caller's text is unchanged.
QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}

// Installs the translation before each test builds its widgets, because Qt looks up the texts of
// its standard buttons and dialogs when it creates or shows them.
class TranslationTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        InstallRussianTranslation(app());
    }
};

TEST_F(TranslationTest, MessageBoxStandardButtonsAreRussian)
{
    QMessageBox box(QMessageBox::Information, u"Подтверждение"_s, u"Сохранить изменения в проекте?"_s,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    // show() returns at once, unlike exec(), so the buttons can be read without a second event
    // loop.
    box.show();
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::Yes)->text()), u"Да"_s);
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::No)->text()), u"Нет"_s);
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::Ok)->text()), u"OK"_s);
    box.close();
}

// The program's own question, shown for real (not in test mode) and answered
// by a click on its "Нет" button.
TEST_F(TranslationTest, TheProgramsQuestionOffersDaAndNet)
{
    // In test mode boxes are only recorded; switched off, AskYesNo() opens a real QMessageBox and
    // blocks until it is answered. The guard and the queued action below are what bring it to an
    // end.
    MessageBox::setTestMode(false);
    const commandstest::ModalGuard guard;
    QStringList texts;
    QString caption;
    commandstest::onNextModal([&](QDialog &dialog) {
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        // Leaves only the lambda. onNextModal() then rejects the dialog that is still visible, so
        // AskYesNo() returns even in that case.
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            texts << withoutMnemonic(button->text());
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBox::AskYesNo(u"Сохранить изменения в проекте?"_s), MessageBox::No);
    // The order of the buttons depends on the platform's style; sorting puts "Да" before "Нет"
    // everywhere.
    texts.sort();
    EXPECT_EQ(texts, (QStringList {u"Да"_s, u"Нет"_s}));
    EXPECT_EQ(caption, u"Подтверждение"_s);
}

TEST_F(TranslationTest, FileDialogsShowRussianTexts)
{
    // The title is kept apart from the accept button because they differ when saving: "Сохранить
    // как" above a button "Сохранить".
    struct Case {
        QFileDialog::AcceptMode mode;
        const char *accept;
        const char *title;
    };
    for (const Case &c : {Case {QFileDialog::AcceptOpen, "Открыть", "Открыть"},
             Case {QFileDialog::AcceptSave, "Сохранить", "Сохранить как"}}) {
        QFileDialog dialog;
        // A native dialog would come from the system, without the Qt button box and labels
        // searched for below, and its language would not depend on the installed translation.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(c.mode);
        dialog.setNameFilter(u"LPT файлы (*.lpt)"_s);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QStringList texts;
        for (QAbstractButton *button : buttons->buttons())
            texts << withoutMnemonic(button->text());
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.accept))) << texts.join(u',').toStdString();
        EXPECT_TRUE(texts.contains(u"Отмена"_s)) << texts.join(u',').toStdString();
        // This name and "fileTypeLabel" are object names inside Qt's own dialog, not the
        // program's. The asserts catch a Qt that names them differently before the pointers are
        // used.
        auto *fileNameLabel = dialog.findChild<QLabel *>(u"fileNameLabel"_s);
        ASSERT_NE(fileNameLabel, nullptr);
        EXPECT_EQ(withoutMnemonic(fileNameLabel->text()), u"Имя файла:"_s);
        auto *fileTypeLabel = dialog.findChild<QLabel *>(u"fileTypeLabel"_s);
        ASSERT_NE(fileTypeLabel, nullptr);
        EXPECT_EQ(fileTypeLabel->text(), u"Типы файлов:"_s);
        dialog.close();
    }
}

TEST_F(TranslationTest, ProgramFontIsTheOldLayoutsEightPointSans)
{
    // The font belongs to the whole application, so it is put back at the end for the tests that
    // follow. The checks in between are EXPECT and not ASSERT, so a failed one cannot skip the
    // restoration.
    const QFont before = QApplication::font();
    InstallProgramFont(app());
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pointSize(), 8);
    // value(0) gives an empty string for an empty list, so a font without families fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(font.families().value(0), u"MS Sans Serif"_s);
    EXPECT_EQ(font.styleHint(), QFont::SansSerif);
    QApplication::setFont(before);
}

// Each kind of box the program shows, with its caption and buttons.
struct CaptionCase {
    const char *name;
    // Does the whole preparation, createForms() included, because the Plain case has to act before
    // the window is built.
    void (*provoke)(commandstest::CommandsFixture &);
    MessageBox::Kind kind;
    const char *caption;
    QList<MessageBox::Button> buttons;
};

void PrintTo(const CaptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class CaptionTest : public commandstest::CommandsFixture, public ::testing::WithParamInterface<CaptionCase> { };

// Only the last box is examined, so a case may show others on the way to the one it is about.
TEST_P(CaptionTest, BoxHasTheCaptionAndButtonsOfItsKind)
{
    const CaptionCase &c = GetParam();
    c.provoke(*this);
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().kind, c.kind);
    EXPECT_EQ(boxes.last().caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(boxes.last().buttons, c.buttons);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CaptionTest,
    ::testing::Values(CaptionCase {"Error",
                          [](commandstest::CommandsFixture &t) {
                              t.createForms();
                              // The file was never written, so loading it fails and reports an
                              // error.
                              t.form().LoadProject(t.tempPath(u"missing.lpt"_s));
                          },
                          MessageBox::Error, "Ошибка", {MessageBox::Yes}},
        CaptionCase {"Question",
            [](commandstest::CommandsFixture &t) {
                t.createForms();
                t.loadRows({{1, 0, 0, 1}});
                // Adding a channel leaves the project unsaved, which makes close() ask its
                // question.
                t.form().ButAddClick();
                t.form().close();
            },
            MessageBox::Question, "Подтверждение", {MessageBox::Yes, MessageBox::No}},
        CaptionCase {"Information",
            [](commandstest::CommandsFixture &t) {
                t.createForms();
                // The only channel is inactive, so Build has nothing to build and says so in a
                // box.
                t.loadRows({{1, 0, 0, 0}});
                t.form().ButBuildClick();
            },
            MessageBox::Information, "Информация", {MessageBox::Yes}},
        CaptionCase {"Plain",
            [](commandstest::CommandsFixture &t) {
                // The order is essential: the box appears while the forms are being created, so
                // the library has to be registered as missing before that. Clearing the fakes
                // first removes any that would still provide it.
                dynlib::clearFakes();
                dynlib::registerMissing(u"Inpout32"_s);
                t.createForms();
            },
            MessageBox::Plain, "Каналы", {MessageBox::Ok}},
        CaptionCase {"ApplicationError",
            [](commandstest::CommandsFixture &t) {
                t.createForms();
                t.loadRows({{1, 0, 0, 1}});
                t.form().SaveDialog1.FileName = t.tempPath(u"нет/p.lpt"_s); // refused
                t.form().ButSaveClick();
            },
            MessageBox::AppError, "Каналы", {MessageBox::Ok}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
