/*
 * Builds a tool window around a chart view and keeps its buttons, legend and footer in step with
 * what the view holds. The view owns the timetable and the zoom; this code keeps no copy and asks
 * the view each time it enables an action, works out a run's state or sizes a picture. Tool
 * buttons and keys call the view, whose ZoomChanged comes back to refresh the zoom buttons.
 * Placement is a cycle: Present places a hidden window, hideEvent notes whether the user has moved
 * it since, and the next placement receives that position.
 */
#include "app/timetable/TimelineWindow.h"

#include "app/timetable/TimelineExport.h"
#include "app/timetable/TimelinePainter.h"
#include "app/timetable/TimelinePicture.h"
#include "app/timetable/TimelineView.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "timetable/core/TimelinePlacement.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The action and its button get the same object name, so a lookup by name has to give the type as
// well. The button shows only a short text such as "−", so the hint also serves as its accessible
// name.
QAction *addTool(QToolBar *bar, const QString &name, const QString &text, const QString &hint)
{
    QAction *action = bar->addAction(text);
    action->setObjectName(name);
    action->setToolTip(hint);
    if (QWidget *button = bar->widgetForAction(action)) {
        button->setObjectName(name);
        button->setAccessibleName(hint);
    }
    return action;
}

// What the colours of the bars mean, each beside a bar drawn as the chart draws it.
QWidget *makeLegend()
{
    auto *legend = new QWidget;
    legend->setObjectName(u"TimelineLegend"_s);
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    for (const timeline::Lamp lamp : timeline::LegendLamps) {
        const QString meaning = timeline::LegendText(lamp);
        const qreal ratio = legend->devicePixelRatioF();
        // The pixmap is sized in device pixels: at a ratio of 2 it has twice the swatch's width
        // and height. Setting the ratio on it lets PaintSwatch go on drawing in logical units.
        QPixmap bar((QSizeF(timeline::SwatchSize) * ratio).toSize());
        bar.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined until it is filled.
        bar.fill(Qt::transparent);
        {
            // The inner block ends the painter before the label takes the pixmap.
            QPainter painter(&bar);
            timeline::PaintSwatch(painter, QRect(QPoint(0, 0), timeline::SwatchSize), lamp);
        }
        auto *swatch = new QLabel;
        swatch->setPixmap(bar);
        swatch->setAccessibleName(meaning);
        auto *text = new QLabel(meaning);
        text->setBuddy(swatch);
        row->addWidget(swatch);
        row->addWidget(text);
        row->addSpacing(8);
    }
    row->addStretch(1);
    return legend;
}

} // namespace

TTimelineWindow::TTimelineWindow(QWidget *owner) : QMainWindow(owner)
{
    setObjectName(u"TimelineWindow"_s);
    setWindowTitle(u"Временная диаграмма"_s);
    resize(640, 380);

    Tools = new QToolBar(this);
    Tools->setObjectName(u"TimelineTools"_s);
    Tools->setAccessibleName(u"TimelineTools"_s);
    Tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Tools->setMovable(false);
    Tools->setFloatable(false);
    // Without this the main window's own popup menu would offer to hide the tool bar.
    Tools->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, Tools);
    ZoomOutAction = addTool(Tools, u"ZoomOut"_s, u"−"_s, u"Уменьшить (−, Ctrl+колесо)"_s);
    ZoomInAction = addTool(Tools, u"ZoomIn"_s, u"+"_s, u"Увеличить (+, Ctrl+колесо)"_s);
    FitAction = addTool(Tools, u"FitAll"_s, u"Показать всё"_s, u"Показать всё расписание (Ctrl+0)"_s);
    FitAction->setShortcut(QKeySequence(u"Ctrl+0"_s));
    FitAction->setShortcutContext(Qt::WindowShortcut);
    Tools->addSeparator();
    ExportVisibleAction = addTool(Tools, u"ExportVisible"_s, u"Сохранить видимое…"_s,
        u"Сохранить рисунок того, что видно в окне (PNG или SVG)"_s);
    ExportWholeAction = addTool(Tools, u"ExportWhole"_s, u"Сохранить всё…"_s,
        u"Сохранить рисунок всего расписания по ширине окна (PNG или SVG)"_s);

    View = new TTimelineView;
    Hint = new QLabel(u"Расписание ещё не построено или пусто. Постройте его командой «Построить» (Ctrl+B)."_s);
    Hint->setObjectName(u"TimelineHint"_s);
    Hint->setAlignment(Qt::AlignCenter);
    Hint->setWordWrap(true);
    Hint->setMargin(16);
    m_pages = new QStackedWidget;
    m_pages->addWidget(Hint);
    m_pages->addWidget(View);
    Legend = makeLegend();
    Footer = new QLabel;
    Footer->setObjectName(u"TimelineFooter"_s);
    Footer->setMargin(4);

    auto *work = new QWidget(this);
    auto *layout = new QVBoxLayout(work);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(Legend);
    layout->addWidget(Footer);
    setCentralWidget(work);
    setContextMenuPolicy(Qt::NoContextMenu);

    // The handler is captured by value, because the connection outlives this constructor.
    auto bind = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [handler] { Application::Guarded(handler); });
    };
    bind(ZoomOutAction, [this] { View->ZoomOut(); });
    bind(ZoomInAction, [this] { View->ZoomIn(); });
    bind(FitAction, [this] { View->FitAll(); });
    bind(ExportVisibleAction, [this] { ExportVisible(); });
    bind(ExportWholeAction, [this] { ExportWhole(); });
    connect(View, &TTimelineView::ZoomChanged, this, [this] { updateZoomActions(); });
    connect(View, &TTimelineView::BarActivated, this, &TTimelineWindow::ChannelActivated);

    if (owner)
        owner->installEventFilter(this);
    // Starts on the hint page with the actions disabled. It has to come last, as it uses the
    // pages, legend, footer, view and actions made above.
    ShowTimetable({});
}

void TTimelineWindow::ShowTimetable(timeline::Timetable timetable)
{
    // Taken before the timetable is moved into the view; the footer text is read before that too.
    const bool empty = timetable.empty();
    Footer->setText(empty ? QString() : timeline::NotInTimetableText(timetable.notInTimetable));
    Footer->setVisible(!empty);
    Legend->setVisible(!empty);
    View->SetTimetable(std::move(timetable));
    // The cast gives both branches one type: the label and the view are unrelated pointers
    // otherwise.
    m_pages->setCurrentWidget(empty ? static_cast<QWidget *>(Hint) : View);
    for (QAction *action : {ExportVisibleAction, ExportWholeAction})
        action->setEnabled(!empty);
    updateZoomActions();
}

void TTimelineWindow::ShowRun(bool running, std::int32_t runClock, const TChannelStates &states)
{
    // The state is worked out against the timetable now in the view, so after a new Build
    // ShowTimetable has to come before ShowRun.
    View->SetRun(timeline::RunStateOf(View->Timetable(), running, runClock, states));
}

void TTimelineWindow::updateZoomActions()
{
    // Read from the view on each call, since the limits are its own. At a limit the comparison is
    // strict, so the button that could go no further is disabled.
    const timeline::ZoomLimits limits = View->Limits();
    const bool any = !View->Timetable().empty();
    ZoomInAction->setEnabled(any && View->PixelsPerSecond() < limits.maximum);
    ZoomOutAction->setEnabled(any && View->PixelsPerSecond() > limits.minimum);
    FitAction->setEnabled(any && !View->Fitted());
}

namespace {

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The decorations the window system gives a window: this one's once it has
// been shown, its owner's before (they are alike).
QMargins decorationsOf(const QWidget *window, const QWidget *owner)
{
    // A window has no handle until its native window is made, and margins of zero on all four
    // sides count as not known, so the next window is tried.
    for (const QWidget *w : {window, owner}) {
        const QMargins margins = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
        if (!margins.isNull())
            return margins;
    }
    return {};
}

} // namespace

void TTimelineWindow::placeBesideOwner()
{
    const QWidget *owner = parentWidget();
    if (!owner)
        return;
    timeline::PlacementRequest request;
    for (const QScreen *screen : QGuiApplication::screens())
        request.screens << screen->availableGeometry();
    request.owner = owner->frameGeometry();
    // The commands the user must keep in reach while this window is open.
    for (const QWidget *child : owner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && (qobject_cast<const QToolBar *>(child) || qobject_cast<const QMenuBar *>(child)))
            request.controls << globalRect(child);
    const QMargins decorations = decorationsOf(this, owner);
    // Placement works with outer frames: 640×380 inside margins of 1 left, 30 top, 1 right and 1
    // bottom is asked for as 642×411.
    request.size = size().grownBy(decorations);
    request.lastUserPosition = m_userPosition;

    const QRect frame = timeline::PlaceTimeline(request);
    // The placement may return another size; resize() takes the size without decorations, so they
    // come off again.
    if (frame.size() != request.size)
        resize(frame.size().shrunkBy(decorations));
    // For a top-level window move() sets the frame's corner, and pos() in hideEvent reports the
    // same corner, so the two can be compared.
    move(frame.topLeft());
    m_placedAt = frame.topLeft();
}

void TTimelineWindow::Present()
{
    // Where it was left stays while it is open; each opening finds its place anew.
    if (!isVisible())
        placeBesideOwner();
    // A minimised window still counts as visible, so it comes back where it was; only this one
    // flag is cleared, and a maximised state survives.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Closing ends here as well, since it hides the window. Placed at (100, 100) and now at (300,
// 100), it stores (300, 100); if it has not moved, an earlier choice is kept.
void TTimelineWindow::hideEvent(QHideEvent *event)
{
    // Moved since it was placed: the user's choice, for the next opening.
    if (!event->spontaneous() && pos() != m_placedAt)
        m_userPosition = pos();
    QMainWindow::hideEvent(event);
}

bool TTimelineWindow::ExportVisible()
{
    return exportPicture(false);
}

bool TTimelineWindow::ExportWhole()
{
    return exportPicture(true);
}

// False without a message means an empty timetable or a cancelled dialog; only a failed write
// shows an error.
bool TTimelineWindow::exportPicture(bool whole)
{
    if (View->Timetable().empty())
        return false;
    // The callback may be unset, and calling an empty std::function throws.
    const QString project = ProjectFileName ? ProjectFileName() : QString();
    const QString fileName = FileDialog::GetSaveFileName(this, timeline::PictureFilter(),
        QString::fromLatin1(timeline::DefaultPictureExtension), timeline::PictureFileName(project));
    if (fileName.isEmpty())
        return false;
    // The same font and the same value of whole go into measuring and painting, so the picture
    // fits the frame computed for it.
    const timeline::PictureFrame frame
        = timeline::FramePicture(View->PictureSize(whole), View->font(), timeline::PictureTitle(project));
    const bool written = timeline::SavePicture(fileName, frame.size, View->font(), [&](QPainter &painter) {
        timeline::PaintFramed(
            painter, frame, View->font(), [this, whole](QPainter &chart) { View->PaintPicture(chart, whole); });
    });
    if (!written)
        MessageBox::ShowError(u"Не удалось записать файл "_s + fileName + u'.');
    return written;
}

// "=" and "_" share keys with "+" and "−" on common layouts, so zooming works with or without
// Shift.
void TTimelineWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys the view leaves alone come here, wherever the focus is in the window.
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        Application::Guarded([this] { View->ZoomIn(); });
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        Application::Guarded([this] { View->ZoomOut(); });
        break;
    default:
        QMainWindow::keyPressEvent(event);
        // Returns before accept(), leaving it to the base class whether the key counts as handled.
        return;
    }
    event->accept();
}

// The owner's event is only watched, and the base class's answer is returned, so the owner still
// handles its own hiding.
bool TTimelineWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The owner hidden by its program (its close), not by the window system
    // (minimised): this window goes too.
    if (watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous())
        close();
    return QMainWindow::eventFilter(watched, event);
}
