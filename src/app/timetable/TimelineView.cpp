/*
 * The scrolling widget that holds the timetable, the run, the chosen row and the zoom, and derives
 * the layout from them. A new timetable, zoom, size or font ends in relayout, which settles the
 * zoom, rebuilds the layout and the scroll ranges and asks for a repaint; m_metrics must be up to
 * date before it. Painting hands this state to timeline::Paint, for the window and for exported
 * pictures. Mouse and keyboard input goes through activate or SetCurrentRow, which report by
 * signals and to assistive technology.
 */
#include "app/timetable/TimelineView.h"

#include "app/timetable/TimelineAccessible.h"
#include "app/timetable/TimelinePainter.h"
#include "channels/core/Channels.h"
#include "platform/widgets/Application.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

TTimelineChart::TTimelineChart(TTimelineView *view) : m_view(view)
{
    setObjectName(QStringLiteral("TimelineChart"));
    setAccessibleName(QStringLiteral("Временная диаграмма"));
    // Qt does not clear the viewport before painting, so the paint code has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TTimelineView::TTimelineView(QWidget *parent) : QAbstractScrollArea(parent)
{
    TimelineAccessibility::install();
    setObjectName(QStringLiteral("TimelineView"));
    setViewport(new TTimelineChart(this));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Always there, so that zooming never changes the room the chart has.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_metrics = viewMetrics();
    // Gives m_layout its first value; the other methods dereference it without a check.
    relayout();
}

// Sizes follow the font: a text height of 15.2 rounds up to 16 and gives rows of 22, bars of 14
// and an axis of 28. They also depend on the row names, so this has to be called again when the
// font or the timetable changes.
timeline::Metrics TTimelineView::viewMetrics() const
{
    const QFontMetricsF fm(font());
    timeline::Metrics m;
    m.rowHeight = std::max(20.0, std::ceil(fm.height()) + 6);
    m.barHeight = m.rowHeight - 8;
    m.axisHeight = std::ceil(fm.height()) + 12;
    double widest = std::max(
        fm.horizontalAdvance(QStringLiteral("Канал")), fm.horizontalAdvance(QString::number(MaxChannelNumber)));
    // Named rows widen the labels, up to a width that leaves the chart its room.
    for (const timeline::Row &row : m_timetable.rows)
        if (!row.name.isEmpty())
            widest = std::max(widest, std::min(fm.horizontalAdvance(timeline::RowLabel(row)), MaxNamedGutter));
    m.gutterWidth = std::ceil(widest) + 14;
    // The font metrics are captured by value, since the function outlives this call.
    m.textWidth = [fm](const QString &text) { return fm.horizontalAdvance(text); };
    return m;
}

double TTimelineView::chartWidth() const
{
    // Held at 1 or more, so the zoom limits are not worked out from a zero or negative width when
    // the window is narrower than the gutter.
    return std::max(1.0, viewport()->width() - m_metrics.gutterWidth);
}

timeline::ZoomLimits TTimelineView::Limits() const
{
    return timeline::ZoomLimitsFor(m_timetable, m_metrics, chartWidth());
}

const timeline::Layout &TTimelineView::CurrentLayout() const
{
    return *m_layout;
}

void TTimelineView::relayout()
{
    const timeline::ZoomLimits limits = Limits();
    // A fitted view follows the minimum as it changes, so it stays fitted through a resize; a zoom
    // the user chose is kept and only moved into the limits. std::clamp requires the minimum not
    // to exceed the maximum.
    m_pps = m_fitted ? limits.minimum : std::clamp(m_pps, limits.minimum, limits.maximum);
    m_layout.emplace(m_timetable, m_metrics, m_pps);
    updateScrollBars();
    viewport()->update();
}

void TTimelineView::updateScrollBars()
{
    const QRectF area = ChartArea();
    // How far the content reaches beyond the area, rounded up so that its last part can be
    // scrolled to: 1000.3 in 800 gives 201. Content that fits gives 0.
    const auto range
        = [](double content, double shown) { return static_cast<int>(std::max(0.0, std::ceil(content - shown))); };
    horizontalScrollBar()->setRange(0, range(m_layout->contentWidth(), area.width()));
    horizontalScrollBar()->setPageStep(std::max(1, static_cast<int>(area.width())));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, range(m_layout->contentHeight(), area.height()));
    verticalScrollBar()->setPageStep(std::max(1, static_cast<int>(area.height())));
    verticalScrollBar()->setSingleStep(static_cast<int>(m_metrics.rowHeight));
}

void TTimelineView::SetTimetable(timeline::Timetable timetable)
{
    m_timetable = std::move(timetable);
    m_metrics = viewMetrics(); // the labels' width follows the names
    // The run's lamps and the chosen row are indexes into the old rows, so both are dropped before
    // the new layout is built. SetRun and SetCurrentRow are not used for it, so their
    // notifications do not go out; notifyReset tells of the change as a whole.
    m_run = timeline::RunState();
    m_current = -1;
    m_fitted = true;
    relayout();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    TimelineAccessibility::notifyReset(*this);
    emit ZoomChanged();
}

void TTimelineView::SetRun(timeline::RunState run)
{
    // The new state is in place before anything is reported, and the old one is kept to compare
    // with. An unchanged run costs neither a repaint nor a notification.
    const timeline::RunState before = std::exchange(m_run, std::move(run));
    if (before == m_run)
        return;
    viewport()->update();
    TimelineAccessibility::notifyRunChanged(*this, before);
}

// Keeps the second under anchorX, a viewport coordinate, where it is while the scale changes. With
// a padding of 10, a first second of 0 and no scroll, chart x 110 at 10 pixels per second is
// second 10; at 20 it moves to 210, so the scroll becomes 100 and the second is back at 110.
void TTimelineView::ZoomTo(double pixelsPerSecond, double anchorX)
{
    const timeline::ZoomLimits limits = Limits();
    const double pps = std::clamp(pixelsPerSecond, limits.minimum, limits.maximum);
    const double anchorInChart = anchorX - ChartArea().left();
    // Read from the old layout, so it has to come before relayout.
    const double second = m_layout->secondAt(ScrollOffset().x() + anchorInChart);
    m_fitted = pps <= limits.minimum;
    m_pps = pps;
    relayout();
    const double secondX = m_metrics.padding + (second - static_cast<double>(m_layout->firstSecond())) * m_pps;
    // Set after relayout has given the bar its new range, which limits the value; near either end
    // of the plan the anchor may therefore shift.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(secondX - anchorInChart)));
    emit ZoomChanged();
}

void TTimelineView::ZoomIn()
{
    ZoomTo(m_pps * ZoomFactor, ChartArea().center().x());
}

void TTimelineView::ZoomOut()
{
    ZoomTo(m_pps / ZoomFactor, ChartArea().center().x());
}

void TTimelineView::FitAll()
{
    // Zero lies below the minimum, so ZoomTo clamps to it and marks the view as fitted.
    ZoomTo(0, ChartArea().left());
}

QPointF TTimelineView::ScrollOffset() const
{
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRectF TTimelineView::ChartArea() const
{
    return QRectF(m_metrics.gutterWidth, m_metrics.axisHeight, viewport()->width() - m_metrics.gutterWidth,
        viewport()->height() - m_metrics.axisHeight);
}

QRectF TTimelineView::BarRectInViewport(int row) const
{
    if (row < 0 || row >= m_layout->rowCount())
        return {};
    return m_layout->barRect(row).translated(ChartArea().topLeft() - ScrollOffset());
}

int TTimelineView::RowAt(const QPoint &viewportPos) const
{
    const QRectF area = ChartArea();
    const QPointF chart = QPointF(viewportPos) - area.topLeft() + ScrollOffset();
    if (viewportPos.y() < area.top())
        return -1;
    // Left of the chart the whole height of a row counts, so its label can be clicked; inside the
    // chart only the bar itself does.
    if (viewportPos.x() < area.left())
        return m_layout->rowAt(chart.y());
    return m_layout->barAt(chart);
}

QString TTimelineView::ToolTipAt(const QPoint &viewportPos) const
{
    const int row = RowAt(viewportPos);
    return row < 0 ? QString() : timeline::BarToolTip(m_layout->row(row));
}

// A row of -1 clears the choice, and others are clamped to the rows there are. Choosing the
// current row again does nothing, not even scroll.
void TTimelineView::SetCurrentRow(int row)
{
    row = m_layout->rowCount() == 0 ? -1 : std::clamp(row, -1, m_layout->rowCount() - 1);
    if (row == m_current)
        return;
    m_current = row;
    if (row >= 0) {
        // The whole bar when it fits, else its start; the row in any case.
        const QRectF bar = m_layout->barRect(row);
        const QRectF area = ChartArea();
        const QPointF scroll = ScrollOffset();
        // For a bar wider than the area, the end tested is its start plus the area's width. With
        // an area of 300 and no scroll, a bar from 250 to 900 is tested at 550, beyond 300, so the
        // view scrolls to its start.
        if (bar.left() < scroll.x() || std::min(bar.right(), bar.left() + area.width()) > scroll.x() + area.width())
            horizontalScrollBar()->setValue(static_cast<int>(bar.left() - m_metrics.padding));
        const QRectF band = m_layout->rowBand(row);
        if (band.top() < scroll.y())
            verticalScrollBar()->setValue(static_cast<int>(band.top()));
        else if (band.bottom() > scroll.y() + area.height())
            verticalScrollBar()->setValue(static_cast<int>(std::ceil(band.bottom() - area.height())));
    }
    viewport()->update();
    emit CurrentRowChanged(row);
    TimelineAccessibility::notifyCurrentChanged(*this);
}

void TTimelineView::activate(int row)
{
    // A click that hits no bar or label arrives as -1 and leaves the choice as it was.
    if (row < 0)
        return;
    SetCurrentRow(row);
    // Sent even when the row was already chosen, so a repeated click still reports its channel.
    emit BarActivated(m_layout->row(row).channel);
}

QSize TTimelineView::PictureSize(bool whole) const
{
    if (!whole)
        return viewport()->size();
    return QSize(viewport()->width(), static_cast<int>(std::ceil(m_metrics.axisHeight + m_layout->contentHeight())));
}

void TTimelineView::PaintPicture(QPainter &painter, bool whole) const
{
    if (!whole) {
        timeline::Paint(
            painter, PictureSize(false), font(), timeline::Scene {*m_layout, m_run, ScrollOffset(), m_current});
        return;
    }
    const timeline::ZoomLimits limits = Limits();
    // A layout of its own at the smallest zoom, so exporting the whole plan leaves the window's
    // zoom and scroll alone.
    const timeline::Layout fitted(m_timetable, m_metrics, limits.minimum);
    // The plan as a whole, without the bar the user chose.
    timeline::Paint(painter, PictureSize(true), font(), timeline::Scene {fitted, m_run, QPointF(0, 0), -1});
}

void TTimelineView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    PaintPicture(painter, false);
}

void TTimelineView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    Application::Guarded([this] {
        relayout();
        // The zoom limits depend on the chart's width, so listeners are told even if the scale
        // itself stayed the same.
        emit ZoomChanged();
    });
}

void TTimelineView::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels, because the axis and the gutter must not
    // move with the chart.
    viewport()->update();
}

void TTimelineView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_metrics = viewMetrics();
        relayout();
    }
    QAbstractScrollArea::changeEvent(event);
}

void TTimelineView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        event->accept();
        Application::Guarded([&] {
            // A notch (120) is one zoom step; finer wheels add up to one.
            m_wheelRemainder += delta.y();
            // Three deltas of 50 make 150: one step, with 30 left over. Division and remainder
            // both round towards zero, so turning back works alike with negative numbers.
            const int steps = m_wheelRemainder / 120;
            m_wheelRemainder %= 120;
            if (steps != 0)
                ZoomTo(m_pps * std::pow(ZoomFactor, steps), event->position().x());
        });
        return;
    }
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0) {
        QScrollBar *bar = horizontalScrollBar();
        // A notch of 120 with a single step of 20 moves 60 pixels; turning the wheel up moves to
        // the left.
        bar->setValue(bar->value() - delta.y() * bar->singleStep() / 40);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TTimelineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
    Application::Guarded([&] { activate(RowAt(event->position().toPoint())); });
}

void TTimelineView::keyPressEvent(QKeyEvent *event)
{
    const int last = m_layout->rowCount() - 1;
    int row = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        // With no row chosen m_current is -1, so both Up and Down go to the first row. In an empty
        // timetable SetCurrentRow turns any result into -1.
        row = std::max(m_current - 1, 0);
        break;
    case Qt::Key_Down:
        row = std::min(m_current + 1, last);
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = last;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        Application::Guarded([&] { activate(m_current); });
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    Application::Guarded([&] { SetCurrentRow(row); });
}

bool TTimelineView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = RowAt(help->pos());
        if (row < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            Application::Guarded([&] {
                const QRect bar = BarRectInViewport(row).toAlignedRect();
                // The bar's rectangle lets Qt hide the tip once the pointer moves out of it.
                QToolTip::showText(help->globalPos(), ToolTipAt(help->pos()), viewport(), bar);
            });
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
