#include "timetable/core/TimelinePlacement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

namespace timeline {

namespace {

std::int64_t area(const QRect &r)
{
    return r.isEmpty() ? 0 : std::int64_t {r.width()} * r.height();
}

std::int64_t overlap(const QRect &a, const QRect &b)
{
    return area(a.intersected(b));
}

std::int64_t controlsCovered(const PlacementRequest &request, const QRect &frame)
{
    std::int64_t covered = 0;
    for (const QRect &control : request.controls)
        covered += overlap(frame, control);
    return covered;
}

// Moved onto the screen, and shrunk only when the screen is smaller than it.
QRect fitInto(QRect frame, const QRect &screen)
{
    frame.setSize(frame.size().boundedTo(screen.size()));
    const int x = std::clamp(frame.x(), screen.left(), screen.left() + screen.width() - frame.width());
    const int y = std::clamp(frame.y(), screen.top(), screen.top() + screen.height() - frame.height());
    frame.moveTo(x, y);
    return frame;
}

// The owner's screen first (the one that holds most of it), the others after in their order.
std::vector<QRect> ownerScreenFirst(const PlacementRequest &request)
{
    std::vector<QRect> screens(request.screens.begin(), request.screens.end());
    std::stable_sort(screens.begin(), screens.end(),
        [&](const QRect &a, const QRect &b) { return overlap(a, request.owner) > overlap(b, request.owner); });
    return screens;
}

// Where the timeline stands when it is beside the owner: its top-left corner.
QPoint preferredCorner(const PlacementRequest &request)
{
    return {request.owner.left() + request.owner.width() + PlacementGap, request.owner.top()};
}

enum class Side { Right, Left, Below };

// The whole window on this screen, clear of the owner on that side.
std::optional<QRect> besideOwner(const PlacementRequest &request, Side side, const QRect &screen)
{
    const QRect &owner = request.owner;
    QPoint at;
    switch (side) {
    case Side::Right:
        at = preferredCorner(request);
        break;
    case Side::Left:
        at = {owner.left() - PlacementGap - request.size.width(), owner.top()};
        break;
    case Side::Below:
        at = {owner.left(), owner.top() + owner.height() + PlacementGap};
        break;
    }
    const QRect frame = fitInto(QRect(at, request.size), screen);
    if (frame.size() != request.size || controlsCovered(request, frame) > 0)
        return std::nullopt;
    const bool clear = side == Side::Right ? frame.left() > owner.right()
        : side == Side::Left               ? frame.right() < owner.left()
                                           : frame.top() > owner.bottom();
    return clear ? std::optional(frame) : std::nullopt;
}

// Where the user left it, moved onto the screen that holds most of it (the
// owner's when none does), as long as it covers no command there.
std::optional<QRect> whereTheUserPutIt(const PlacementRequest &request, const std::vector<QRect> &screens)
{
    if (!request.lastUserPosition)
        return std::nullopt;
    const QRect wanted(*request.lastUserPosition, request.size);
    const auto screen = std::max_element(screens.begin(), screens.end(),
        [&](const QRect &a, const QRect &b) { return overlap(a, wanted) < overlap(b, wanted); });
    const QRect frame = fitInto(wanted, overlap(*screen, wanted) > 0 ? *screen : screens.front());
    return controlsCovered(request, frame) == 0 ? std::optional(frame) : std::nullopt;
}

// Of the places against the edges of the screens, the owner and its
// commands: the one that covers the least of the commands, then the least of
// the owner, then lies nearest beside it.
QRect coveringLeast(const PlacementRequest &request, const std::vector<QRect> &screens)
{
    const QRect &owner = request.owner;
    const QPoint preferred = preferredCorner(request);
    QRect best;
    std::tuple<std::int64_t, std::int64_t, int> bestScore {-1, 0, 0};
    for (const QRect &screen : screens) {
        const QSize size = request.size.boundedTo(screen.size());
        std::vector<int> xs {screen.left(), screen.left() + screen.width() - size.width(), owner.left(),
            owner.left() + owner.width() - size.width(), preferred.x(), owner.left() - PlacementGap - size.width()};
        std::vector<int> ys {screen.top(), screen.top() + screen.height() - size.height(), owner.top(),
            owner.top() + owner.height() - size.height(), owner.top() + owner.height() + PlacementGap,
            owner.top() - PlacementGap - size.height()};
        for (const QRect &control : request.controls) {
            xs.insert(xs.end(),
                {control.left() + control.width() + PlacementGap, control.left() - PlacementGap - size.width()});
            ys.insert(ys.end(),
                {control.top() + control.height() + PlacementGap, control.top() - PlacementGap - size.height()});
        }
        for (int y : ys) {
            for (int x : xs) {
                const QRect frame = fitInto(QRect(QPoint(x, y), size), screen);
                const std::tuple score {controlsCovered(request, frame), overlap(frame, owner),
                    (frame.topLeft() - preferred).manhattanLength()};
                if (std::get<0>(bestScore) < 0 || score < bestScore) {
                    best = frame;
                    bestScore = score;
                }
            }
        }
    }
    return best;
}

} // namespace

QRect PlaceTimeline(const PlacementRequest &request)
{
    const std::vector<QRect> screens = ownerScreenFirst(request);
    if (screens.empty())
        return QRect(preferredCorner(request), request.size);
    for (Side side : {Side::Right, Side::Left, Side::Below})
        for (const QRect &screen : screens)
            if (const std::optional<QRect> frame = besideOwner(request, side, screen))
                return *frame;
    if (const std::optional<QRect> frame = whereTheUserPutIt(request, screens))
        return *frame;
    return coveringLeast(request, screens);
}

} // namespace timeline
