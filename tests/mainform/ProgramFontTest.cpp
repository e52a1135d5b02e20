#include "support/MainFormFixture.h"

#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

class ProgramFontTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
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
    } panels[] = {{1, u"Просмотр результатов"_s}, {1, u"Редактирование"_s}, {2, u"Выбран 104 канал"_s},
        {2, u"LPT 1: 0x378"_s}, {3, u"1248001"_s}};
    for (const auto &p : panels) {
        QLabel *label = f.StatusBar1->Panel(p.panel);
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(p.text), label->contentsRect().width())
            << p.text.toStdString();
    }
    for (TListView *list : {f.ListView1, f.ListView2}) {
        QHeaderView *header = list->horizontalHeader();
        for (int column = 0; column < list->columnCount(); ++column) {
            const QString caption = list->horizontalHeaderItem(column)->text();
            EXPECT_LE(header->fontMetrics().horizontalAdvance(caption) + 6, header->sectionSize(column))
                << caption.toStdString();
        }
    }
}

TEST_F(ProgramFontTest, IsAnEightPointSansSerif)
{
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_EQ(QFontInfo(font).family(), u"Liberation Sans"_s);
}

} // namespace
