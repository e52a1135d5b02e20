// Channel names in the window: «Имя канала…» through the undo journal, the
// names following their channels through Add and Undo, the name column, the
// selection text, the state grid's tooltips and accessible names, a name the
// file's encoding cannot hold refused where it is typed, and Save and Open.
#include "EditCommandsSupport.h"

#include "app/project/ChannelTableRows.h"
#include "app/project/NameDialog.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"

#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

using namespace Qt::StringLiterals;
using namespace editcmd;

namespace {

class ChannelNamesTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        createForms();
        loadRows({{10, 0, 0, 1}, {11, 1, 0, 1}, {12, 2, 0, 1}});
    }

    // As the user gives it: the row selected, F2's command, the name typed, Enter.
    ModalOutcome name(int row, const QString &typed)
    {
        form().ListView1->SetSelected(row);
        return withModal(
            [&](QDialog &dialog) {
                form().FormName->Edit1->clear();
                form().FormName->Edit1->insert(typed); // as typed or pasted
                pressEnter(dialog);
            },
            [&] { form().ItemName->trigger(); });
    }

    // Channel n's name in the table, in the session and in the grid's cells.
    std::vector<QString> names()
    {
        std::vector<QString> shown;
        for (int row = 0; row < form().ListView1->Count(); ++row) {
            const QString inTable = form().ListView1->SubItem(row, ccName);
            EXPECT_EQ(form().ListView1->RowData(row), inTable) << "row " << row;
            EXPECT_EQ(form().Session.Names().Name(row + 1), inTable) << "row " << row;
            shown.push_back(inTable);
        }
        return shown;
    }
    // What the grid shows when the pointer rests on a cell; a cell with no
    // tip leaves the event to the window.
    QString toolTipOver(int column, int row)
    {
        const QPoint at = form().DrawGrid1->CellRect(column, row).center();
        QHelpEvent help(QEvent::ToolTip, at, form().DrawGrid1->mapToGlobal(at));
        QCoreApplication::sendEvent(form().DrawGrid1, &help);
        return help.isAccepted() ? QToolTip::text() : QString();
    }
    bool nameColumnShown() { return form().ListView1->columnCount() == ChannelColumnsWithoutNames + 1; }
};

TEST_F(ChannelNamesTest, NamesFollowTheirChannelsThroughAddAndUndoAndComeBackFromTheFile)
{
    TMainForm &f = form();
    EXPECT_FALSE(nameColumnShown()) << "a project without names";
    EXPECT_EQ(f.GridCellToolTip(1, 0), QString());

    ASSERT_TRUE(name(1, u"Насос 2"_s).opened);
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u"Насос 2"_s, u""_s}));
    EXPECT_TRUE(nameColumnShown());
    EXPECT_EQ(f.StatusText(2), u"Выбран 2 канал «Насос 2»"_s);
    EXPECT_EQ(f.GridCellToolTip(1, 0), u"Канал 2: Насос 2"_s);
    EXPECT_EQ(toolTipOver(1, 0), u"Канал 2: Насос 2"_s);
    EXPECT_EQ(toolTipOver(0, 0), QString()) << "a channel without a name has none";
    EXPECT_EQ(f.GridCellAccessibleText(1, 0), u"Канал 2 «Насос 2»: выключен"_s);
    EXPECT_EQ(f.GridCellAccessibleText(0, 0), u"Канал 1: выключен"_s);

    f.ButAddClick();
    ASSERT_TRUE(name(3, u"  Свет  "_s).opened);
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u"Насос 2"_s, u""_s, u"Свет"_s}));
    ASSERT_TRUE(name(1, u"Насос левый"_s).opened);

    f.ButUndoClick();
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u"Насос 2"_s, u""_s, u"Свет"_s}));
    f.ButUndoClick();
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u"Насос 2"_s, u""_s, u""_s}));
    f.ButUndoClick(); // the added channel goes; a channel added again has no name
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u"Насос 2"_s, u""_s}));
    f.ButAddClick();
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u"Насос 2"_s, u""_s, u""_s}));

    const QString path = tempPath(u"named.lpt"_s);
    f.SaveProject(path);
    f.ButUndoClick();
    f.ButUndoClick();
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u""_s, u""_s}));
    EXPECT_FALSE(nameColumnShown());
    EXPECT_EQ(f.GridCellAccessibleText(1, 0), u"Канал 2: выключен"_s);

    f.LoadProject(path);
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u"Насос 2"_s, u""_s, u""_s}));
    EXPECT_TRUE(nameColumnShown());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(ChannelNamesTest, ANameTheFileCannotHoldIsRefusedWhereItIsTypedAndTheDialogStays)
{
    TMainForm &f = form();
    const ModalOutcome outcome = name(0, u"Насос Ω"_s);
    EXPECT_TRUE(outcome.leftOpen);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, u"Файл проекта в кодировке Windows-1251, в ней нет знаков «Ω»."_s);
    EXPECT_EQ(names(), (std::vector<QString> {u""_s, u""_s, u""_s}));
    EXPECT_FALSE(usable(f.ButUndo)) << "nothing entered the journal";

    MessageBox::takeShown();
    name(0, QString(41, u'ж'));
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, u"Имя длиннее 40 знаков."_s);
}

TEST_F(ChannelNamesTest, AFileInUtf8HoldsWhatWindows1251CannotAndSaysWhatItDidNotTake)
{
    const QString path = tempPath(u"utf8.lpt"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF[General]\r\nNumber channel=2\r\n[Channel 1]\r\nName=" + QByteArray(41, 'a')
            + "\r\n[Channel 2]\r\n[Groups]\r\nНасосы=1-2\r\nНоль=0\r\n");
    }
    form().LoadProject(path);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text,
        u"Канал 1: имя не взято. Имя длиннее 40 знаков.\nГруппа «Ноль» не взята. Каналы «0» не читаются: нужны "
        u"номера 1–104 или их промежутки, через запятую."_s);
    MessageBox::takeShown();
    name(0, u"Насос Ω"_s);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(names(), (std::vector<QString> {u"Насос Ω"_s, u""_s}));
    // Saved over a project in Windows-1251, the name that file cannot hold
    // refuses the save, and the file stays as it was.
    const QString ansi = tempPath(u"ansi.lpt"_s);
    {
        QFile file(ansi);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\r\nNumber channel=1\r\n");
    }
    FileDialog::setNextFileName(ansi);
    EXPECT_FALSE(form().SaveChangesAs());
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text,
        u"Проект не сохранён. Канал 1: Файл проекта в кодировке Windows-1251, в ней нет знаков «Ω»."_s);
    QFile written(ansi);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("[General]\r\nNumber channel=1\r\n"));
    ASSERT_EQ(form().Session.Names().Groups.size(), 1u);
    EXPECT_EQ(form().Session.Names().Groups[0], (TChannelGroup {u"Насосы"_s, {1, 2}}));
    // The groups are shown in the grid's tooltips, and kept by Save.
    EXPECT_EQ(form().GridCellToolTip(0, 0), u"Канал 1: Насос Ω\nГруппы: Насосы"_s);
    EXPECT_EQ(form().GridCellToolTip(1, 0), u"Канал 2\nГруппы: Насосы"_s);
    EXPECT_EQ(form().GridCellToolTip(2, 0), QString());
    form().SaveProject(path);
    form().LoadProject(path);
    EXPECT_EQ(form().Session.Names().Groups, (std::vector<TChannelGroup> {{u"Насосы"_s, {1, 2}}}));
    EXPECT_EQ(names(), (std::vector<QString> {u"Насос Ω"_s, u""_s}));
}

} // namespace
