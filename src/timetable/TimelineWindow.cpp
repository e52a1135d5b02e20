/*
 * Builds the timeline's window and passes what it is told on to the view, which does the drawing
 * and the zooming. ShowTimetable swaps the whole content; ShowRun lays a run state over the
 * timetable the view holds at that moment, so a new timetable has to be shown before the run that
 * belongs to it. Tool buttons, keys and exports all act on the view. Whether the zoom actions are
 * enabled is worked out afresh from the view after each change of timetable and on its ZoomChanged
 * signal.
 */
#include "timetable/TimelineWindow.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "timetable/TimelineExport.h"
#include "timetable/TimelineView.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The tool bar makes the button for an action itself, so the button is looked up afterwards to be
// given the same object name. Its accessible name is the hint, because a text such as "−" tells a
// screen reader little.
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
    // QMainWindow's own context menu can hide a tool bar. It is held off here for the bar and
    // below for the window, so the tools stay in place.
    Tools->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, Tools);
    ZoomOutAction = addTool(Tools, u"ZoomOut"_s, u"−"_s, u"Уменьшить (−, Ctrl+колесо)"_s);
    ZoomInAction = addTool(Tools, u"ZoomIn"_s, u"+"_s, u"Увеличить (+, Ctrl+колесо)"_s);
    FitAction = addTool(Tools, u"FitAll"_s, u"Показать всё"_s, u"Показать всё расписание (Ctrl+0)"_s);
    FitAction->setShortcut(QKeySequence(u"Ctrl+0"_s));
    // With the window context the shortcut works wherever the focus is in this window, not just on
    // the tool bar.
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
    // The pages and the view are made without a parent; the stack takes them over here, and the
    // layout below takes over the stack and the footer.
    m_pages->addWidget(Hint);
    m_pages->addWidget(View);
    Footer = new QLabel;
    Footer->setObjectName(u"TimelineFooter"_s);
    Footer->setMargin(4);

    auto *work = new QWidget(this);
    auto *layout = new QVBoxLayout(work);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(Footer);
    setCentralWidget(work);
    setContextMenuPolicy(Qt::NoContextMenu);

    // Each action runs its handler through Application::Guarded, as the zoom keys do. The handler
    // is copied into the connection, so it outlives this constructor.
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
    // Comes last because it uses the view, the labels, the pages and the actions made above. The
    // window thus starts on the hint page with its exports disabled.
    ShowTimetable({});
}

// Whatever is needed from the timetable is read before it is moved into the view; past that point
// only the saved flag may be used.
void TTimelineWindow::ShowTimetable(timeline::Timetable timetable)
{
    const bool empty = timetable.empty();
    Footer->setText(empty ? QString() : timeline::NotInTimetableText(timetable.notInTimetable));
    Footer->setVisible(!empty);
    View->SetTimetable(std::move(timetable));
    m_pages->setCurrentWidget(empty ? static_cast<QWidget *>(Hint) : View);
    for (QAction *action : {ExportVisibleAction, ExportWholeAction})
        action->setEnabled(!empty);
    // Must follow SetTimetable, since the limits and the zoom are read back from the view.
    updateZoomActions();
}

void TTimelineWindow::ShowRun(bool running, std::int32_t runClock, const TChannelStates &states)
{
    View->SetRun(timeline::RunStateOf(View->Timetable(), running, runClock, states));
}

// Zooming in stops at the maximum and zooming out at the minimum, which is also the zoom that
// shows everything. When a short timetable makes both limits equal, neither button is enabled at
// that zoom.
void TTimelineWindow::updateZoomActions()
{
    const timeline::ZoomLimits limits = View->Limits();
    const bool any = !View->Timetable().empty();
    ZoomInAction->setEnabled(any && View->PixelsPerSecond() < limits.maximum);
    ZoomOutAction->setEnabled(any && View->PixelsPerSecond() > limits.minimum);
    FitAction->setEnabled(any && !View->Fitted());
}

// Runs its placement once, so a window the user has moved stays there when presented again.
// Without an owner nothing is placed and the flag stays unset.
void TTimelineWindow::placeBesideOwner()
{
    const QWidget *owner = parentWidget();
    if (!owner || m_placed)
        return;
    m_placed = true;
    const QRect frame = owner->frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen *screen = owner->screen()) {
        // Beside the owner when there is room, else as far right as the screen lets it.
        const QRect room = screen->availableGeometry();
        // The inner min keeps the right edge on the screen, the outer max the left edge, which
        // wins if the window is wider than the screen. With an owner ending at 1000, a width of
        // 640 and a screen from 0 to 1365, the wanted 1008 becomes 725.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - height())));
    }
    move(at);
}

void TTimelineWindow::Present()
{
    placeBesideOwner();
    // Clears only the minimised flag, so a maximised window comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool TTimelineWindow::ExportVisible()
{
    return exportPicture(false);
}

bool TTimelineWindow::ExportWhole()
{
    return exportPicture(true);
}

// False covers an empty timetable, a cancelled dialog and a failed write; only the last shows an
// error. The size and the painting get the same flag, so that the picture fits what is painted
// into it.
bool TTimelineWindow::exportPicture(bool whole)
{
    if (View->Timetable().empty())
        return false;
    const QString fileName = FileDialog::GetSaveFileName(
        this, timeline::PictureFilter(), QString::fromLatin1(timeline::DefaultPictureExtension), u"диаграмма.png"_s);
    if (fileName.isEmpty())
        return false;
    const bool written = timeline::SavePicture(
        fileName, View->PictureSize(whole), [this, whole](QPainter &painter) { View->PaintPicture(painter, whole); });
    if (!written)
        MessageBox::ShowError(u"Не удалось записать файл "_s + fileName + u'.');
    return written;
}

void TTimelineWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys the view leaves alone come here, wherever the focus is in the window.
    switch (event->key()) {
    case Qt::Key_Plus:
    // Plus and underscore need Shift on many keyboards, so the other character on each of those
    // keys zooms as well.
    case Qt::Key_Equal:
        Application::Guarded([this] { View->ZoomIn(); });
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        Application::Guarded([this] { View->ZoomOut(); });
        break;
    default:
        QMainWindow::keyPressEvent(event);
        // Returns without reaching accept below, leaving it to the base class whether the event
        // goes on to the parent.
        return;
    }
    event->accept();
}

bool TTimelineWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The owner hidden by its program (its close), not by the window system
    // (minimised): this window goes too.
    if (watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous())
        close();
    // The event is only observed; the owner still gets it unless the base class filters it.
    return QMainWindow::eventFilter(watched, event);
}
