// The main window's controls, as the stored layout of the old program had
// them: five tool bars, the menu, the two pages, the state grid, the status bar.
#include "app/Artwork.h"
#include "app/Lpt.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Each bar joins the top area after those already there, so the order of calls in CreateCommands
// is the order on screen: ToolBar1, 3, 4, 2, 5. The form owns the bar.
QToolBar *makeToolBar(TMainForm *form, const QString &name)
{
    auto *bar = new QToolBar(form);
    bar->setObjectName(name);
    bar->setAccessibleName(name);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The bar keeps the right click to itself instead of passing it to the main window, whose own
    // popup could hide bars.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    form->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

// A tool button with its hint; the hint is also its accessible name, so that
// assistive technology can tell the buttons apart.
QAction *makeButton(QToolBar *bar, const QString &name, const QString &hint, const QPixmap &image)
{
    auto *action = new QAction(QIcon(image), hint, bar);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(QString());
    bar->addAction(action);
    // The bar makes the button inside addAction, so it can be found only after that call. The
    // names go on the button too, because that widget, not the action, is what assistive
    // technology meets.
    if (QWidget *button = bar->widgetForAction(action)) {
        button->setObjectName(name);
        button->setAccessibleName(hint);
        button->setToolTip(hint);
    }
    return action;
}

QAction *makeItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut = {})
{
    auto *action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// Gathers items so that one setEnabled on the group switches them together. An item disabled by
// its own setEnabled(false) stays disabled when the group is enabled again.
QActionGroup *itemGroup(QObject *owner, std::initializer_list<QAction *> items)
{
    auto *group = new QActionGroup(owner);
    // A new group is exclusive, which would let only one checkable member stay checked; this one
    // serves availability alone.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction *item : items)
        group->addAction(item);
    return group;
}

// The menu items On and Off perform the commands of their tool buttons, so
// they must not act while their tool bar is switched off (a run): they form a
// group that follows the tool bar, and keep their own availability beneath it.
class FollowToolBar : public QObject {
public:
    // The bar is both the parent and the watched object, so the filter needs no other owner and
    // goes when the bar goes.
    FollowToolBar(QToolBar *bar, QActionGroup *items) : QObject(bar), m_items(items) { bar->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event comes after the bar's state has changed, so isEnabled() gives the new state.
        // It also comes when a parent of the bar is switched, and the items follow that as well.
        // The cast holds because the filter is installed on the bar alone.
        if (event->type() == QEvent::EnabledChange)
            m_items->setEnabled(static_cast<QWidget *>(watched)->isEnabled());
        return false;
    }

private:
    QActionGroup *m_items;
};

} // namespace

// The images must be loaded before CreateCommands, which puts them on the buttons. ConnectHandlers
// comes last: it connects to objects made by the earlier steps, and signals those objects send
// while being set up do not yet reach the handlers it binds.
void TMainForm::CreateControls()
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"Управление каналами"_s);
    resize(565, 380);
    // rect() already has the size set above. With 1920 by 1040 free at (0, 0) the centres are
    // (959, 519) and (282, 189), so the window goes to (677, 330). With no screen the position is
    // left alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setContextMenuPolicy(Qt::NoContextMenu);

    ImageList1.Images = ImageList1Images();
    ImageList2.Images = ImageList2Images();
    setWindowIcon(ApplicationIcon());

    CreateCommands();
    CreateWorkArea();
    CreateStatusBar();
    CreateTimeline();
    ConnectHandlers();
}

// A command with both a button and a menu item has two separate actions, and SetCommand takes them
// as a pair. The bars come first, since FollowToolBar needs ToolBar5; the loop over the pairs
// comes last, since it needs both halves. New, Open and Exit are not in that loop and start
// enabled.
void TMainForm::CreateCommands()
{
    // value() gives a null pixmap for an index past the end, so a short image list costs a button
    // its picture but not its hint or its command.
    const QList<QPixmap> &img = ImageList1.Images;
    const QList<QPixmap> &lamps = ImageList2.Images;

    ToolBar1 = makeToolBar(this, u"ToolBar1"_s);
    ButNew = makeButton(ToolBar1, u"ButNew"_s, u"Новый проект"_s, img.value(0));
    ButOpen = makeButton(ToolBar1, u"ButOpen"_s, u"Открыть проект"_s, img.value(1));
    ButSave = makeButton(ToolBar1, u"ButSave"_s, u"Сохранить проект"_s, img.value(2));
    ButSaveAs = makeButton(ToolBar1, u"ButSaveAs"_s, u"Сохранить как"_s, img.value(6));

    ToolBar3 = makeToolBar(this, u"ToolBar3"_s);
    ButChange = makeButton(ToolBar3, u"ButChange"_s, u"Изменить параметры"_s, img.value(3));
    ButAdd = makeButton(ToolBar3, u"ButAdd"_s, u"Добавить канал"_s, img.value(5));
    ButUndo = makeButton(ToolBar3, u"ButUndo"_s, u"Отменить"_s, img.value(12));

    ToolBar4 = makeToolBar(this, u"ToolBar4"_s);
    ButBuild = makeButton(ToolBar4, u"ButBuild"_s, u"Построить"_s, img.value(10));

    ToolBar2 = makeToolBar(this, u"ToolBar2"_s);
    ButRun = makeButton(ToolBar2, u"ButRun"_s, u"Старт"_s, img.value(7));
    ButPause = makeButton(ToolBar2, u"ButPause"_s, u"Пауза"_s, img.value(8));
    ButStop = makeButton(ToolBar2, u"ButStop"_s, u"Стоп"_s, img.value(9));
    ToolBar2->addSeparator();
    ButCycle = makeButton(ToolBar2, u"ButCycle"_s, u"Зациклить"_s, img.value(13));
    ButLive = makeButton(ToolBar2, u"ButLive"_s, u"Прогон на плате"_s, img.value(14));
    // Checking one of the three unchecks the others, and a click on the checked one does not clear
    // it.
    RunButtonGroup = new QActionGroup(this);
    RunButtonGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction *button : {ButRun, ButPause, ButStop}) {
        button->setCheckable(true);
        RunButtonGroup->addAction(button);
    }
    // setChecked sends toggled but not triggered, which is what ConnectHandlers listens to, so
    // marking a button in code runs no command.
    ButStop->setChecked(true);
    ButCycle->setCheckable(true);
    ButLive->setCheckable(true);

    ToolBar5 = makeToolBar(this, u"ToolBar5"_s);
    ButOn = makeButton(ToolBar5, u"ButOn"_s, u"Включить канал"_s, lamps.value(2));
    ButOff = makeButton(ToolBar5, u"ButOff"_s, u"Выключить канал"_s, lamps.value(1));
    ToolBar5->addSeparator();
    ButAllOff = makeButton(ToolBar5, u"ButAllOff"_s, u"Выключить всё"_s, lamps.value(3));

    QMenuBar *bar = menuBar();
    bar->setObjectName(u"MainMenu1"_s);
    MenuProject = bar->addMenu(u"&Проект"_s);
    MenuProject->setObjectName(u"MenuProject"_s);
    ItemNew = makeItem(MenuProject, u"ItemNew"_s, u"&Новый проект"_s, QKeySequence(u"Ctrl+N"_s));
    ItemOpen = makeItem(MenuProject, u"ItemOpen"_s, u"&Открыть проект"_s, QKeySequence(u"Ctrl+O"_s));
    MenuProject->addSeparator();
    ItemSave = makeItem(MenuProject, u"ItemSave"_s, u"Со&хранить проект"_s, QKeySequence(u"Ctrl+S"_s));
    ItemSaveAs = makeItem(MenuProject, u"ItemSaveAs"_s, u"Сохранить как"_s);
    MenuProject->addSeparator();
    ItemExit = makeItem(MenuProject, u"ItemExit"_s, u"&Выход"_s, QKeySequence(u"Ctrl+X"_s));
    // One switch for the whole menu; ItemExit is a member, so it goes off with the rest.
    MenuProjectItems = itemGroup(this, {ItemNew, ItemOpen, ItemSave, ItemSaveAs, ItemExit});

    MenuEdit = bar->addMenu(u"Р&едактирование"_s);
    MenuEdit->setObjectName(u"MenuEdit"_s);
    ItemChange = makeItem(MenuEdit, u"ItemChange"_s, u"&Изменить параметры"_s, QKeySequence(u"Ctrl+M"_s));
    ItemAdd = makeItem(MenuEdit, u"ItemAdd"_s, u"&Добавить канал"_s, QKeySequence(u"Ctrl+A"_s));
    ItemName = makeItem(MenuEdit, u"ItemName"_s, u"Имя &канала…"_s, QKeySequence(u"F2"_s));
    MenuEdit->addSeparator();
    ItemUndo = makeItem(MenuEdit, u"ItemUndo"_s, u"Отменить"_s);
    // ItemName is also disabled on its own below, so switching this group off and on does not
    // enable it.
    MenuEditItems = itemGroup(this, {ItemChange, ItemAdd, ItemName, ItemUndo});

    MenuCommands = bar->addMenu(u"&Команды"_s);
    MenuCommands->setObjectName(u"MenuCommands"_s);
    ItemBuild = makeItem(MenuCommands, u"ItemBuild"_s, u"Построить"_s, QKeySequence(u"Ctrl+B"_s));
    ItemTimeline = makeItem(MenuCommands, u"ItemTimeline"_s, u"Временная диаграмма"_s, QKeySequence(u"Ctrl+D"_s));
    MenuCommands->addSeparator();
    ItemRun = makeItem(MenuCommands, u"ItemRun"_s, u"&Пуск"_s, QKeySequence(u"Ctrl+R"_s));
    ItemPause = makeItem(MenuCommands, u"ItemPause"_s, u"П&ауза"_s, QKeySequence(u"Ctrl+W"_s));
    ItemStop = makeItem(MenuCommands, u"ItemStop"_s, u"&Стоп"_s, QKeySequence(u"Ctrl+I"_s));
    MenuCommands->addSeparator();
    ItemCycle = makeItem(MenuCommands, u"ItemCycle"_s, u"Зациклить"_s);
    // ButCycle is another action with its own mark, so Qt does not carry a change from one to the
    // other.
    ItemCycle->setCheckable(true);
    // Unchecked at start-up and never stored in the project: every session
    // drives the board only when asked to.
    ItemLive = makeItem(MenuCommands, u"ItemLive"_s, u"Прогон на плате"_s);
    ItemLive->setCheckable(true);
    MenuCommands->addSeparator();
    ItemOn = makeItem(MenuCommands, u"ItemOn"_s, u"Включить канал"_s);
    ItemOff = makeItem(MenuCommands, u"ItemOff"_s, u"Выключить канал"_s);
    // The filter is not kept in a variable, since ToolBar5 owns it. The bar and the group both
    // start enabled, and from then on each change of the bar is passed on.
    new FollowToolBar(ToolBar5, itemGroup(this, {ItemOn, ItemOff}));
    MenuCommands->addSeparator();
    N6 = makeItem(MenuCommands, u"N6"_s, u"Выключить все каналы"_s, QKeySequence(u"F12"_s));

    MenuHelp = bar->addMenu(u"?"_s);
    MenuHelp->setObjectName(u"MenuHelp"_s);
    ItemHelp = makeItem(MenuHelp, u"ItemHelp"_s, u"Справка"_s, QKeySequence(u"F1"_s));
    ItemAbout = makeItem(MenuHelp, u"ItemAbout"_s, u"О программе"_s);

    // Start-up availability.
    for (auto [button, item] : {std::pair {ButSave, ItemSave}, {ButSaveAs, ItemSaveAs}, {ButChange, ItemChange},
             {ButAdd, ItemAdd}, {ButUndo, ItemUndo}, {ButBuild, ItemBuild}, {ButRun, ItemRun}, {ButPause, ItemPause},
             {ButStop, ItemStop}, {ButOn, ItemOn}, {ButOff, ItemOff}})
        SetCommand(button, item, false);
    ItemName->setEnabled(false); // as Change: a channel is selected
}

void TMainForm::CreateWorkArea()
{
    auto *work = new QWidget(this);
    work->setObjectName(u"WorkArea"_s);
    auto *layout = new QHBoxLayout(work);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PageControl1 = new QTabWidget(work);
    PageControl1->setObjectName(u"PageControl1"_s);
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setFixedWidth(289);
    PageControl1->setDocumentMode(false);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(u"TabSheet1"_s);
    ListView1 = new TListView(TabSheet1);
    ListView1->setObjectName(u"ListView1"_s);
    ListView1->setAccessibleName(u"Каналы проекта"_s);
    ListView1->SetCheckBoxes(true);
    ListView1->AddColumn(u"Канал"_s, Qt::AlignLeft, 45, 20, 50);
    ListView1->AddColumn(u"Длительность"_s, Qt::AlignHCenter, 90, 40, 100);
    ListView1->AddColumn(u"Старт"_s, Qt::AlignHCenter, 50, 20, 80);
    ListView1->AddColumn(u"Задержка"_s, Qt::AlignHCenter, 70, 20, 80);
    auto *page1 = new QVBoxLayout(TabSheet1);
    page1->setContentsMargins(0, 0, 0, 0);
    page1->addWidget(ListView1);
    // The first page added becomes the current one and currentChanged is sent, but ConnectHandlers
    // has not run yet, so TabSheet1Show is not called here.
    PageControl1->addTab(TabSheet1, u"Редактирование"_s);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(u"TabSheet2"_s);
    ListView2 = new TListView(TabSheet2);
    ListView2->setObjectName(u"ListView2"_s);
    ListView2->setAccessibleName(u"Расписание"_s);
    ListView2->AddColumn(u"Канал"_s, Qt::AlignLeft, 50, 40, 80);
    ListView2->AddColumn(u"Старт"_s, Qt::AlignHCenter, 55, 40, 100);
    ListView2->AddColumn(u"Финиш"_s, Qt::AlignHCenter, 55, 40, 100);
    ListView2->AddColumn(u"Длительность"_s, Qt::AlignHCenter, 90, 40, 100);
    auto *page2 = new QVBoxLayout(TabSheet2);
    page2->setContentsMargins(0, 0, 0, 0);
    page2->addWidget(ListView2);
    PageControl1->addTab(TabSheet2, u"Результат"_s);

    DrawGrid1 = new TDrawGrid(work);
    DrawGrid1->setObjectName(u"DrawGrid1"_s);
    DrawGrid1->setAccessibleName(u"Состояние каналов"_s);
    // The grid starts with 10 by 11 cells, 110 in all, square because both sizes come from one
    // constant.
    DrawGrid1->setColCount(10);
    DrawGrid1->setRowCount(11);
    DrawGrid1->setDefaultColWidth(DefaultGridCellSize);
    DrawGrid1->setDefaultRowHeight(DefaultGridCellSize);

    layout->addWidget(PageControl1);
    // The stretch of 1 gives the grid the width the fixed pages leave: 565 - 289 = 276 at the
    // window's first size, and whatever is gained when the window grows.
    layout->addWidget(DrawGrid1, 1);
    setCentralWidget(work);
}

// The window owns the bar; only the last of the four panels is centred.
void TMainForm::CreateStatusBar()
{
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->AddPanel(140, Qt::AlignLeft);
    StatusBar1->AddPanel(133, Qt::AlignLeft);
    StatusBar1->AddPanel(160, Qt::AlignLeft);
    StatusBar1->AddPanel(80, Qt::AlignHCenter);
    setStatusBar(StatusBar1);
}

// A button and its menu item share one method, except for Run, Pause, Stop, Cycle and Live, which
// have one for each: a click on these buttons has already changed the button's mark, a choice in
// the menu has not.
void TMainForm::ConnectHandlers()
{
    // Every handler runs guarded: no exception leaves a slot.
    auto bind = [this](QAction *action, void (TMainForm::*handler)()) {
        // handler is copied into the connection, which outlives this call of bind. The checked
        // flag of triggered is dropped, so a handler that needs the mark must ask the action,
        // whose mark has changed by then.
        connect(
            action, &QAction::triggered, this, [this, handler] { Application::Guarded([&] { (this->*handler)(); }); });
    };
    bind(ButNew, &TMainForm::ButNewClick);
    bind(ItemNew, &TMainForm::ButNewClick);
    bind(ButOpen, &TMainForm::ButOpenClick);
    bind(ItemOpen, &TMainForm::ButOpenClick);
    bind(ButSave, &TMainForm::ButSaveClick);
    bind(ItemSave, &TMainForm::ButSaveClick);
    bind(ButSaveAs, &TMainForm::ButSaveAsClick);
    bind(ItemSaveAs, &TMainForm::ButSaveAsClick);
    bind(ItemExit, &TMainForm::ItemExitClick);
    bind(ButChange, &TMainForm::ButChangeClick);
    bind(ItemChange, &TMainForm::ButChangeClick);
    bind(ButAdd, &TMainForm::ButAddClick);
    bind(ItemAdd, &TMainForm::ButAddClick);
    bind(ItemName, &TMainForm::ItemNameClick);
    bind(ButUndo, &TMainForm::ButUndoClick);
    bind(ItemUndo, &TMainForm::ButUndoClick);
    bind(ButBuild, &TMainForm::ButBuildClick);
    bind(ItemBuild, &TMainForm::ButBuildClick);
    bind(ItemTimeline, &TMainForm::ItemTimelineClick);
    bind(ButRun, &TMainForm::ButRunClick);
    bind(ItemRun, &TMainForm::ItemRunClick);
    bind(ButPause, &TMainForm::ButPauseClick);
    bind(ItemPause, &TMainForm::ItemPauseClick);
    bind(ButStop, &TMainForm::ButStopClick);
    bind(ItemStop, &TMainForm::ItemStopClick);
    bind(ButCycle, &TMainForm::ButCycleClick);
    bind(ItemCycle, &TMainForm::ItemCycleClick);
    bind(ButLive, &TMainForm::ButLiveClick);
    bind(ItemLive, &TMainForm::ItemLiveClick);
    bind(ButOn, &TMainForm::ButOnClick);
    bind(ItemOn, &TMainForm::ButOnClick);
    bind(ButOff, &TMainForm::ButOffClick);
    bind(ItemOff, &TMainForm::ButOffClick);
    bind(ButAllOff, &TMainForm::ButAllOffClick);
    bind(N6, &TMainForm::ButAllOffClick);
    bind(ItemHelp, &TMainForm::ItemHelpClick);
    bind(ItemAbout, &TMainForm::ItemAboutClick);

    // The page is compared, not its index, so the tabs can change places. With no page left index
    // is -1, widget() gives null and neither method runs.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        Application::Guarded([&] {
            if (PageControl1->widget(index) == TabSheet1)
                TabSheet1Show();
            else if (PageControl1->widget(index) == TabSheet2)
                TabSheet2Show();
        });
    });
    connect(ListView1, &TListView::SelectItem, this,
        [this](int row, bool selected) { Application::Guarded([&] { ListView1SelectItem(row, selected); }); });
    connect(ListView1, &TListView::Click, this, [this] { Application::Guarded([&] { ListView1Click(); }); });
    // A check box toggled with Space is taken over at once, as a click takes it over.
    connect(ListView1, &TListView::CheckToggledByKey, this,
        [this](int) { Application::Guarded([&] { ListView1Click(); }); });

    // Assigned members, not signals: each holds one function, so a second assignment would replace
    // this one. The cell's draw state is not passed on to DrawGrid1DrawCell.
    DrawGrid1->OnDrawCell = [this](QPainter &canvas, int column, int row, const QRect &rect, TGridDrawState) {
        DrawGrid1DrawCell(canvas, column, row, rect);
    };
    // canSelect goes through by reference, so what the handler writes there reaches the grid when
    // the call returns.
    DrawGrid1->OnSelectCell = [this](int column, int row, bool &canSelect) {
        Application::Guarded([&] { DrawGrid1SelectCell(column, row, canSelect); });
    };
    DrawGrid1->OnExit = [this] { DrawGrid1Exit(); };
    DrawGrid1->CellAccessibleText = [this](int column, int row) { return GridCellAccessibleText(column, row); };
    DrawGrid1->CellToolTip = [this](int column, int row) { return GridCellToolTip(column, row); };
}
