// The state grid in the main window: its shape, which cell stands for which
// channel, the lamp painted per state, blank cells, and what assistive
// technology reads for each cell.
#include "BuildGridSelectionSupport.h"
#include "support/MainFormFixture.h"

#include <QImage>
#include <QPixmap>

#include <string>

using namespace Qt::StringLiterals;
using namespace build_grid_selection;

namespace {

// Checks the state grid by grabbing it as an image and judging single pixels, and by comparing the
// text of each cell with the expected words. The helpers load a chain of channels, grab the grid
// and find the pixel at a lamp's centre; looksLike then decides whether that colour fits the
// expected Look. Where rows are loaded, the grid's selection is cleared before the grab, so that
// no selection colours the sampled pixels. Cells count from zero, ten to a row: channel n sits at
// column (n - 1) % 10, row (n - 1) / 10.
class GridStateTest : public MainFormTest {
protected:
    // n active channels, each after the one before.
    void loadChannels(int n)
    {
        std::vector<Row> rows;
        // Entry i is channel i + 1 and names channel i as its predecessor; 0 means none. With n =
        // 3 the predecessors are 0, 1 and 2.
        for (int i = 0; i < n; ++i)
            rows.push_back({1, i, 0, 1});
        loadRows(rows);
    }

    QImage grab() { return form().DrawGrid1->grab().toImage(); }

    // The pixel under the centre of the lamp of cell (col, row).
    QColor lampCentre(const QImage &image, int col, int row)
    {
        // With 24 pixel cells, an offset of 4 and a 16 pixel lamp, the point is 4 + 16 / 2 = 12
        // pixels from the cell's left and top. This needs a grab with one image pixel per widget
        // unit.
        const QRect cell = form().DrawGrid1->CellRect(col, row);
        const QPoint centre(cell.left() + form().CellImageLeft + form().ImageList2.Width / 2,
            cell.top() + form().CellImageTop + form().ImageList2.Height / 2);
        return image.pixelColor(centre);
    }

    // The Active group is named explicitly, so the reference colour is the same for an enabled and
    // a disabled grid.
    QColor background() { return form().DrawGrid1->palette().color(QPalette::Active, QPalette::Base); }
};

enum class Look { Grey, DarkRed, BrightRed, Blank };

const char *lookName(Look look)
{
    switch (look) {
    case Look::Grey:
        return "grey";
    case Look::DarkRed:
        return "dark red";
    case Look::BrightRed:
        return "bright red";
    case Look::Blank:
        return "blank";
    }
    return "?";
}

// What the eye sees at a lamp's centre.
bool looksLike(const QColor &c, Look look, const QColor &background)
{
    const int r = c.red(), g = c.green(), b = c.blue();
    switch (look) {
    case Look::Grey:
        // The comparison with the background is needed because a white or grey background has
        // equal components too and would pass as a lamp.
        return std::abs(r - g) < 16 && std::abs(g - b) < 16 && c.rgb() != background.rgb();
    case Look::DarkRed:
        // Dark red ends below 192 and bright red starts at 208, so no colour can pass as both;
        // (128, 0, 0) is dark, (255, 0, 0) is bright.
        return r > g + 60 && r > b + 60 && r < 0xc0;
    case Look::BrightRed:
        return r >= 0xd0 && g < 0x90 && b < 0x90;
    case Look::Blank:
        return c.rgb() == background.rgb();
    }
    return false;
}

TEST_F(GridStateTest, TenColumnsElevenRowsOf24PixelCells)
{
    createForms();
    const TMainForm &f = form();
    EXPECT_EQ(f.DrawGrid1->ColCount(), 10);
    // 10 by 11 gives 110 cells, so a table of 104 channels leaves the last six blank.
    EXPECT_EQ(f.DrawGrid1->RowCount(), 11);
    EXPECT_EQ(f.DrawGrid1->DefaultColWidth(), 24);
    EXPECT_EQ(f.DrawGrid1->DefaultRowHeight(), 24);
    EXPECT_EQ(f.CellImageLeft, 4);
    EXPECT_EQ(f.CellImageTop, 4);
    EXPECT_EQ(f.ImageList2.Width, 16);
    EXPECT_EQ(f.ImageList2.Height, 16);
    // Stops the test here when images are missing, since the loop below indexes the first three.
    ASSERT_GE(f.ImageList2.Images.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.ImageList2.Images[i].size(), QSize(16, 16)) << i;
}

// The channel counts from 1, the column and row from 0.
struct MappingCase {
    int channel;
    int col;
    int row;
};

class GridMappingTest : public GridStateTest, public ::testing::WithParamInterface<MappingCase> { };

// Selecting a channel's row puts the grid's selection on its cell; the cell
// paints that channel's lamp and reads as that channel.
TEST_P(GridMappingTest, ChannelLivesInItsCell)
{
    const MappingCase &c = GetParam();
    createForms();
    loadChannels(104);
    TMainForm &f = form();
    // List rows count from 0, hence channel - 1.
    f.ListView1->SetSelected(c.channel - 1);
    EXPECT_EQ(f.DrawGrid1->Selection(), gridCell(c.col, c.row));
    EXPECT_EQ(f.GridCellAccessibleText(c.col, c.row), u"Канал "_s + QString::number(c.channel) + u": выключен"_s);
    // This is the one lamp switched on; the others stay dark red, so a bright pixel in the cell
    // can only come from this channel.
    f.Session.SetLamp(c.channel, csOn);
    // The list is cleared before the grid because selecting in the list moves the grid's
    // selection.
    f.ListView1->SetSelected(-1);
    f.DrawGrid1->setSelection(NoGridSelection);
    const QImage image = grab();
    EXPECT_TRUE(looksLike(lampCentre(image, c.col, c.row), Look::BrightRed, background()));
    // Asks the widget itself, while the earlier check asked the form; both have to give the same
    // wording.
    EXPECT_EQ(f.DrawGrid1->accessibleCellText(c.col, c.row), u"Канал "_s + QString::number(c.channel) + u": включён"_s);
}

// The cases take both ends of the first row, the wrap to the second, and the last channel: 104 has
// index 103, so column 3 of row 10.
INSTANTIATE_TEST_SUITE_P(Channels, GridMappingTest,
    ::testing::Values(MappingCase {1, 0, 0}, MappingCase {10, 9, 0}, MappingCase {11, 0, 1}, MappingCase {12, 1, 1},
        MappingCase {100, 9, 9}, MappingCase {104, 3, 10}),
    [](const auto &info) { return "Channel" + std::to_string(info.param.channel); });

class GridBlankTest : public GridStateTest, public ::testing::WithParamInterface<int> { };

TEST_P(GridBlankTest, CellsBeyondTheLastChannelStayBlank)
{
    const int channels = GetParam();
    createForms();
    loadChannels(channels);
    form().DrawGrid1->setSelection(NoGridSelection);
    const QImage image = grab();
    for (int row = 0; row < 11; ++row)
        for (int col = 0; col < 10; ++col) {
            // Index of the channel, from 0. With 12 channels, cell (1, 1) has k = 11 and a lamp,
            // while cell (2, 1) has k = 12 and is blank.
            const int k = col + 10 * row;
            const Look look = k < channels ? Look::DarkRed : Look::Blank;
            EXPECT_TRUE(looksLike(lampCentre(image, col, row), look, background()))
                << "cell " << col << "," << row << " should be " << lookName(look);
            EXPECT_EQ(form().GridCellAccessibleText(col, row).isEmpty(), k >= channels) << col << "," << row;
        }
}

INSTANTIATE_TEST_SUITE_P(Counts, GridBlankTest, ::testing::Values(1, 12, 100, 104),
    [](const auto &info) { return "Channels" + std::to_string(info.param); });

TEST_F(GridStateTest, EmptyTableDrawsNoLamp)
{
    createForms();
    const QImage image = grab();
    for (int row = 0; row < 11; ++row)
        for (int col = 0; col < 10; ++col) {
            EXPECT_TRUE(looksLike(lampCentre(image, col, row), Look::Blank, background())) << col << "," << row;
            EXPECT_TRUE(form().GridCellAccessibleText(col, row).isEmpty());
        }
}

// Each display state paints its own lamp, also while the grid is disabled on
// the result page, and reads as its state.
TEST_F(GridStateTest, EachStatePaintsItsLampAndReadsAsItsState)
{
    createForms();
    // The last field is the active flag: channel 1 is inactive and grey, the others are active.
    // Column 4 lies past the fourth channel and has to be blank.
    loadRows({{1, 0, 0, 0}, {1, 1, 0, 1}, {1, 2, 0, 1}, {1, 3, 0, 1}});
    TMainForm &f = form();
    f.Session.SetLamp(3, csOn);
    f.DrawGrid1->setSelection(NoGridSelection);
    struct Expect {
        int col;
        Look look;
        const char *text;
    };
    const Expect expected[] = {{0, Look::Grey, "Канал 1: неактивен"}, {1, Look::DarkRed, "Канал 2: выключен"},
        {2, Look::BrightRed, "Канал 3: включён"}, {3, Look::DarkRed, "Канал 4: выключен"}, {4, Look::Blank, ""}};
    // Both passes share one table of expectations, so red lamps that turned grey on a disabled
    // grid would fail.
    for (bool enabled : {true, false}) {
        f.DrawGrid1->setEnabled(enabled);
        const QImage image = grab();
        for (const Expect &e : expected) {
            EXPECT_TRUE(looksLike(lampCentre(image, e.col, 0), e.look, background()))
                << "channel " << e.col + 1 << " should be " << lookName(e.look) << (enabled ? "" : " (disabled)");
            EXPECT_EQ(f.GridCellAccessibleText(e.col, 0), QString::fromUtf8(e.text));
        }
    }
}

// The lamps sit centred in their cells: 4 pixels of background on each side.
TEST_F(GridStateTest, LampIsDrawnAtTheCellOffsets)
{
    createForms();
    loadRows({{1, 0, 0, 1}});
    TMainForm &f = form();
    f.DrawGrid1->setSelection(NoGridSelection);
    const QImage image = grab();
    const QRect cell = f.DrawGrid1->CellRect(0, 0);
    const QImage lamp = f.ImageList2.Images[csOff].toImage();
    // The lamp's opaque centre column lands at cell.left + 4 + x.
    for (int y = 0; y < 16; ++y) {
        const QColor source = lamp.pixelColor(8, y);
        // Partly transparent pixels blend with the background, so only opaque ones can be compared
        // exactly.
        if (source.alpha() == 255) {
            EXPECT_EQ(image.pixelColor(cell.left() + 4 + 8, cell.top() + 4 + y).rgb(), source.rgb()) << y;
        }
    }
    // Probes the left margin at mid height and the top margin at mid width, 12 being half of the
    // 24 pixel cell.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(image.pixelColor(cell.left() + x, cell.top() + 12).rgb(), background().rgb()) << x;
        EXPECT_EQ(image.pixelColor(cell.left() + 12, cell.top() + x).rgb(), background().rgb()) << x;
    }
}

} // namespace
