#pragma once
// Where the timeline window opens. It must leave the main window's commands
// in reach (Stop and All off above all), so it never covers the menu or the
// tool bars: beside the main window where a screen has room for it, else
// below it, else where the user last put it, else wherever it covers least
// of the main window. Whatever the choice, it lies wholly on one screen.
//
// All rectangles are frames (window decorations included) in the desktop's
// coordinates, as the window system places them.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace timeline {

struct PlacementRequest {
    QList<QRect> screens; // the available geometry of each screen, in any order
    QRect owner; // the main window
    QList<QRect> controls; // the main window's commands: its menu bar and tool bars
    QSize size; // the timeline window
    std::optional<QPoint> lastUserPosition; // where the user last moved it to
};

// The room left between the two windows.
inline constexpr int PlacementGap = 8;

// The timeline's frame: the size asked for, smaller only on a screen too
// small for it.
QRect PlaceTimeline(const PlacementRequest &request);

} // namespace timeline
