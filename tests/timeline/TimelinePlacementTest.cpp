// Where the timeline window opens, for the screens people have: beside the
// main window where there is room, else below it, else where the user last
// put it, else where it covers least of the main window; never over the menu
// or the tool bars, and always wholly on one screen.
#include "timetable/core/TimelinePlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using timeline::PlacementRequest;
using timeline::PlaceTimeline;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << '(' << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}
QT_END_NAMESPACE

namespace {

// The main window's frame at its opening size, with the title bar above the
// menu and the row of tool bars (the run's buttons, All off, On and Off
// among them) under it.
const QSize OwnerFrame(567, 411);
const QSize TimelineFrame(642, 411);

PlacementRequest requestFor(const QList<QRect> &screens, QPoint owner, std::optional<QPoint> lastUserPosition = {})
{
    PlacementRequest request;
    request.screens = screens;
    request.owner = QRect(owner, OwnerFrame);
    request.controls = {QRect(owner + QPoint(1, 30), QSize(565, 22)), QRect(owner + QPoint(1, 52), QSize(565, 26))};
    request.size = TimelineFrame;
    request.lastUserPosition = lastUserPosition;
    return request;
}

// A window centred in the screen's available area, as the main window opens.
QPoint centred(const QRect &screen)
{
    return screen.topLeft()
        + QPoint((screen.width() - OwnerFrame.width()) / 2, (screen.height() - OwnerFrame.height()) / 2);
}

const QRect Laptop(0, 0, 1280, 772); // 1280 x 800, a panel at the bottom
const QRect FullHd(0, 0, 1920, 1040); // 1920 x 1080
const QRect Small(0, 0, 800, 600);
const QRect Tall(0, 0, 1280, 1024);

struct PlacementCase {
    std::string name;
    PlacementRequest request;
    QRect expected;
};

void PrintTo(const PlacementCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<PlacementCase> placementCases()
{
    const QPoint onLaptop = centred(Laptop); // (356, 180): 357 px right of it, 356 left, 181 below
    const QRect laptopCorner(
        QPoint(Laptop.width() - TimelineFrame.width(), Laptop.height() - TimelineFrame.height()), TimelineFrame);
    const QRect secondRight(1280, 0, 1920, 1040);
    const QRect secondLeft(-1920, 0, 1920, 1040);
    const QRect secondBelow(0, 772, 1280, 800);
    return {
        {"full_hd_beside", requestFor({FullHd}, centred(FullHd)),
            QRect(centred(FullHd) + QPoint(OwnerFrame.width() + 8, 0), TimelineFrame)},
        {"laptop_owner_at_the_left_edge_beside", requestFor({Laptop}, {0, 40}), QRect(QPoint(575, 40), TimelineFrame)},
        {"laptop_owner_at_the_right_edge_left_of_it", requestFor({Laptop}, {713, 40}),
            QRect(QPoint(63, 40), TimelineFrame)},
        {"tall_owner_at_the_top_below", requestFor({Tall}, {356, 0}), QRect(QPoint(356, 419), TimelineFrame)},
        // No room around it: the corner that covers least of it, right of the
        // tool bars' row and clear below it.
        {"laptop_centred_a_corner", requestFor({Laptop}, onLaptop), laptopCorner},
        {"laptop_centred_where_the_user_put_it", requestFor({Laptop}, onLaptop, QPoint(10, 350)),
            QRect(QPoint(10, 350), TimelineFrame)},
        {"laptop_centred_the_users_place_pulled_onto_the_screen", requestFor({Laptop}, onLaptop, QPoint(-300, 700)),
            QRect(QPoint(0, Laptop.height() - TimelineFrame.height()), TimelineFrame)},
        {"laptop_centred_not_where_the_user_put_it_over_the_tool_bars",
            requestFor({Laptop}, onLaptop, onLaptop + QPoint(100, 40)), laptopCorner},
        {"small_centred_a_corner", requestFor({Small}, centred(Small)), QRect(QPoint(158, 189), TimelineFrame)},
        {"two_screens_on_the_second_one_right", requestFor({Laptop, secondRight}, onLaptop),
            QRect(QPoint(1280, onLaptop.y()), TimelineFrame)},
        {"two_screens_on_the_second_one_left", requestFor({Laptop, secondLeft}, onLaptop),
            QRect(QPoint(-TimelineFrame.width(), onLaptop.y()), TimelineFrame)},
        {"two_screens_on_the_second_one_below", requestFor({Laptop, secondBelow}, onLaptop),
            QRect(QPoint(onLaptop.x(), 772), TimelineFrame)},
        {"two_screens_owner_on_the_second_beside_it_there", requestFor({Laptop, secondRight}, centred(secondRight)),
            QRect(centred(secondRight) + QPoint(OwnerFrame.width() + 8, 0), TimelineFrame)},
    };
}

class TimelinePlacementTest : public ::testing::TestWithParam<PlacementCase> { };

TEST_P(TimelinePlacementTest, OpensClearOfTheCommandsAndWhollyOnAScreen)
{
    const PlacementCase &c = GetParam();
    const QRect placed = PlaceTimeline(c.request);
    EXPECT_EQ(placed, c.expected);
    EXPECT_EQ(placed.size(), c.request.size);
    for (const QRect &control : c.request.controls)
        EXPECT_FALSE(placed.intersects(control));
    int screensHoldingIt = 0;
    for (const QRect &screen : c.request.screens)
        screensHoldingIt += screen.contains(placed) ? 1 : 0;
    EXPECT_EQ(screensHoldingIt, 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, TimelinePlacementTest, ::testing::ValuesIn(placementCases()),
    [](const auto &info) { return info.param.name; });

// A screen smaller than the window: it shrinks to the screen, and covers
// as little of the tool bars as it can.
TEST(TimelinePlacementTest, OnAScreenSmallerThanTheWindowItShrinksToTheScreen)
{
    const QRect tiny(0, 0, 640, 480);
    const PlacementRequest request = requestFor({tiny}, {0, 0});
    const QRect placed = PlaceTimeline(request);
    EXPECT_EQ(placed, QRect(0, 480 - TimelineFrame.height(), 640, TimelineFrame.height()));
    EXPECT_TRUE(tiny.contains(placed));
    EXPECT_FALSE(placed.intersects(request.controls[0])) << "the menu stays in reach";
}

} // namespace
