/*
 * Checks that the main window's fixed sizes suit the program's own font. The fixture installs that
 * font on the application before a test creates the forms, and puts the old one back afterwards.
 * Two tests then measure the real widgets: text widths against status panels and list columns, and
 * tool bar geometry in the shown window. The last test checks the font itself, which helps tell a
 * missing font from a layout that is too narrow.
 */
#include "support/MainFormFixture.h"

#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

class ProgramFontTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // Read before the install below replaces it; the application font is process-wide and
        // would otherwise carry over into later tests.
        m_oldFont = QApplication::font();
        InstallProgramFont(*qApp);
    }
    void TearDown() override
    {
        QApplication::setFont(m_oldFont);
        MainFormTest::TearDown();
    }
    QFont m_oldFont;
};

// The fixed widths of the old layout hold the longest texts that go into them.
TEST_F(ProgramFontTest, FixedPanelsAndColumnsHoldTheirTexts)
{
    createForms();
    TMainForm &f = form();
    const struct {
        int panel;
        QString text;
    } panels[] = {{1, u"Просмотр результатов"_s}, {1, u"Редактирование"_s}, {1, u"Работа — плата"_s},
        {1, u"Пауза — плата"_s}, {2, u"Выбран 104 канал"_s}, {2, u"LPT 1: 0x378"_s}, {3, u"1248001"_s}};
    for (const auto &p : panels) {
        QLabel *label = f.StatusBar1->Panel(p.panel);
        ASSERT_NE(label, nullptr);
        // contentsRect() leaves out the frame and margins, so this is the width the text can
        // really use.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(p.text), label->contentsRect().width())
            << p.text.toStdString();
    }
    for (TListView *list : {f.ListView1, f.ListView2}) {
        QHeaderView *header = list->horizontalHeader();
        for (int column = 0; column < list->columnCount(); ++column) {
            const QString caption = list->horizontalHeaderItem(column)->text();
            // Asks for 6 pixels beyond the text: a caption 50 pixels wide needs a section of at
            // least 56.
            EXPECT_LE(header->fontMetrics().horizontalAdvance(caption) + 6, header->sectionSize(column))
                << caption.toStdString();
        }
    }
}

// The five tool bars stand in one row of the window as it opens, every
// button shown in full: none is pushed into an overflow menu.
TEST_F(ProgramFontTest, ToolBarsFitOneRowOfTheWindow)
{
    createForms();
    TMainForm &f = form();
    f.show();
    // Lets the pending show and layout events run, so the geometry read below is final.
    QCoreApplication::processEvents();
    for (QToolBar *bar : {f.ToolBar1, f.ToolBar3, f.ToolBar4, f.ToolBar2, f.ToolBar5}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_EQ(bar->y(), f.ToolBar1->y());
        // QRect::right() is x + width - 1, so a bar that ends at the edge of an 800 pixel window
        // gives 799.
        EXPECT_LE(bar->geometry().right(), f.width() - 1);
        EXPECT_GE(bar->width(), bar->sizeHint().width()); // a narrower bar hides buttons
        for (QAction *action : bar->actions()) {
            if (action->isSeparator())
                continue;
            const QWidget *button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr) << action->objectName().toStdString();
            EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
            EXPECT_LE(button->geometry().right(), bar->contentsRect().right()) << action->objectName().toStdString();
        }
    }
}

TEST_F(ProgramFontTest, IsAnEightPointSansSerif)
{
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pointSize(), 8);
    // QFontInfo reports the font actually matched, so a substitute for a missing family fails
    // here.
    EXPECT_EQ(QFontInfo(font).family(), u"Liberation Sans"_s);
}

} // namespace
