#pragma once
// The window "Временная диаграмма": the timeline of the last Build beside the
// main window, following a run. A tool bar zooms (also + and − and Ctrl+0)
// and exports; under the chart a legend tells what the bars' colours mean,
// and a line counts the channels of the table that are not in the
// timetable. With no timetable it shows a short hint. The window belongs to
// its owner: it closes when the owner closes and goes with it.
#include "timetable/core/TimelineModel.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QStackedWidget;
class QToolBar;
class TTimelineView;

class TTimelineWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TTimelineWindow(QWidget *owner);

    void ShowTimetable(timeline::Timetable timetable);
    // Where the run stands: the clock is the second its next tick handles.
    void ShowRun(bool running, std::int32_t runClock, const TChannelStates &states);
    // Shows the window, placed clear of its owner's menu and tool bars, or
    // brings it to the front when it is open.
    void Present();

    // Ask for a file name through the file dialog and write the picture:
    // what the view shows, or the whole timetable. False when cancelled or
    // when the file could not be written (the error has been shown).
    bool ExportVisible();
    bool ExportWhole();

    // The project's file name ("" when it has none): the pictures are named after it.
    std::function<QString()> ProjectFileName;

    TTimelineView *View = nullptr;
    QLabel *Hint = nullptr;
    QWidget *Legend = nullptr; // what the bars' colours mean
    QLabel *Footer = nullptr;
    QToolBar *Tools = nullptr;
    QAction *ZoomOutAction = nullptr, *ZoomInAction = nullptr, *FitAction = nullptr;
    QAction *ExportVisibleAction = nullptr, *ExportWholeAction = nullptr;

signals:
    // A bar was clicked (or chosen with Enter): its channel's row is wanted.
    void ChannelActivated(int channel);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool exportPicture(bool whole);
    void placeBesideOwner();
    void updateZoomActions();

    QStackedWidget *m_pages = nullptr;
    QPoint m_placedAt; // where it was placed last
    std::optional<QPoint> m_userPosition; // where the user moved it to
};
