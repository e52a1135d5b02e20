// The commands as the user meets them: tool buttons with their hints (also
// their accessible names), menu items with captions and shortcuts, the order
// of the menus with their separators, and the four status panels.
#include "CommandsTestSupport.h"

#include "platform/widgets/TStatusBar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The members are pointers to fields of TMainForm, so the table can exist before any window does;
// a test resolves them against its own form with form().*c.button once createForms() has run.
struct ButtonCase {
    QAction *TMainForm::*button;
    QToolBar *TMainForm::*bar;
    const char *name;
    const char *hint;
    bool checkable;
};

// Grouped by bar for reading only: the test that walks this table looks for membership in the bar,
// not position. Order and separators are pinned by the next test, so a new button needs an entry
// in both places.
const ButtonCase Buttons[] = {
    {&TMainForm::ButNew, &TMainForm::ToolBar1, "ButNew", "Новый проект", false},
    {&TMainForm::ButOpen, &TMainForm::ToolBar1, "ButOpen", "Открыть проект", false},
    {&TMainForm::ButSave, &TMainForm::ToolBar1, "ButSave", "Сохранить проект", false},
    {&TMainForm::ButSaveAs, &TMainForm::ToolBar1, "ButSaveAs", "Сохранить как", false},
    {&TMainForm::ButChange, &TMainForm::ToolBar3, "ButChange", "Изменить параметры", false},
    {&TMainForm::ButAdd, &TMainForm::ToolBar3, "ButAdd", "Добавить канал", false},
    {&TMainForm::ButUndo, &TMainForm::ToolBar3, "ButUndo", "Отменить", false},
    {&TMainForm::ButBuild, &TMainForm::ToolBar4, "ButBuild", "Построить", false},
    {&TMainForm::ButRun, &TMainForm::ToolBar2, "ButRun", "Старт", true},
    {&TMainForm::ButPause, &TMainForm::ToolBar2, "ButPause", "Пауза", true},
    {&TMainForm::ButStop, &TMainForm::ToolBar2, "ButStop", "Стоп", true},
    {&TMainForm::ButCycle, &TMainForm::ToolBar2, "ButCycle", "Зациклить", true},
    {&TMainForm::ButLive, &TMainForm::ToolBar2, "ButLive", "Прогон на плате", true},
    {&TMainForm::ButOn, &TMainForm::ToolBar5, "ButOn", "Включить канал", false},
    {&TMainForm::ButOff, &TMainForm::ToolBar5, "ButOff", "Выключить канал", false},
    {&TMainForm::ButAllOff, &TMainForm::ToolBar5, "ButAllOff", "Выключить всё", false},
};

class CommandsLayoutTest : public MainFormTest { };

TEST_F(CommandsLayoutTest, EveryToolButtonHasItsNameItsHintAndTheHintAsAccessibleName)
{
    createForms();
    for (const ButtonCase &c : Buttons) {
        SCOPED_TRACE(c.name);
        QAction *action = form().*c.button;
        QToolBar *bar = form().*c.bar;
        // Fatal, because the lines below dereference the action. An ASSERT leaves the whole test
        // body, so the rows after a missing button are not looked at in that run.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->objectName(), QString::fromUtf8(c.name));
        EXPECT_EQ(action->parent(), bar);
        EXPECT_TRUE(bar->actions().contains(action));
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.hint));
        EXPECT_EQ(action->isCheckable(), c.checkable);
        EXPECT_FALSE(action->icon().isNull());
        // The bar makes the widget for an action itself, so it has to be asked for it. The cast
        // gives null both when there is no widget and when it is not a QToolButton.
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        // Qt takes a tool button's tip from its action but copies neither the object name nor an
        // accessible name, so the form has to set these on the widget itself; hence the checks on
        // the button as well as on the action.
        EXPECT_EQ(button->objectName(), QString::fromUtf8(c.name));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(c.hint));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.hint));
        // Exactly one widget under that name: tests and assistive tools find it.
        EXPECT_EQ(form().findChildren<QToolButton *>(QString::fromUtf8(c.name)).size(), 1);
    }
}

TEST_F(CommandsLayoutTest, ToolBarsStandInTheirOrderWithTheirButtons)
{
    createForms();
    // Writes a separator as "-", which makes its place part of the comparison: ToolBar2 must have
    // one between ButStop and ButCycle, not merely somewhere.
    auto names = [](QToolBar *bar) {
        QStringList result;
        for (QAction *action : bar->actions())
            result << (action->isSeparator() ? u"-"_s : action->objectName());
        return result;
    };
    EXPECT_EQ(names(form().ToolBar1), (QStringList {u"ButNew"_s, u"ButOpen"_s, u"ButSave"_s, u"ButSaveAs"_s}));
    EXPECT_EQ(names(form().ToolBar3), (QStringList {u"ButChange"_s, u"ButAdd"_s, u"ButUndo"_s}));
    EXPECT_EQ(names(form().ToolBar4), (QStringList {u"ButBuild"_s}));
    EXPECT_EQ(names(form().ToolBar2),
        (QStringList {u"ButRun"_s, u"ButPause"_s, u"ButStop"_s, u"-"_s, u"ButCycle"_s, u"ButLive"_s}));
    EXPECT_EQ(names(form().ToolBar5), (QStringList {u"ButOn"_s, u"ButOff"_s, u"-"_s, u"ButAllOff"_s}));
    // Only bars parented directly to the window are taken. Sorting by x compares where they lie
    // rather than the order they were created in, which is how ToolBar3 comes second and ToolBar2
    // fourth.
    QList<QToolBar *> bars = form().findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    std::sort(bars.begin(), bars.end(), [](QToolBar *a, QToolBar *b) { return a->x() < b->x(); });
    QStringList order;
    for (QToolBar *bar : bars)
        order << bar->objectName();
    EXPECT_EQ(order, (QStringList {u"ToolBar1"_s, u"ToolBar3"_s, u"ToolBar4"_s, u"ToolBar2"_s, u"ToolBar5"_s}));
}

// "-" stands for a separator; an item is "objectName|caption|shortcut".
TEST_F(CommandsLayoutTest, MenusHoldTheirItemsCaptionsShortcutsAndSeparatorsInOrder)
{
    createForms();
    // Flattens a menu into one string per entry, so a single comparison covers names, captions
    // with their & mnemonics, shortcuts and order. PortableText keeps "Ctrl+N" the same on every
    // platform and locale. An action without a shortcut ends in a bare bar, as in
    // "ItemSaveAs|Сохранить как|".
    auto items = [](QMenu *menu) {
        QStringList result;
        for (QAction *action : menu->actions())
            result << (action->isSeparator() ? u"-"_s
                                             : action->objectName() + u'|' + action->text() + u'|'
                        + action->shortcut().toString(QKeySequence::PortableText));
        return result;
    };
    QStringList menus;
    // The titles are read from the menu bar's own actions, so this checks what the bar shows and
    // in which order, independently of the Menu fields used below.
    for (QAction *menu : form().menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList {u"&Проект"_s, u"Р&едактирование"_s, u"&Команды"_s, u"?"_s}));

    EXPECT_EQ(items(form().MenuProject),
        (QStringList {u"ItemNew|&Новый проект|Ctrl+N"_s, u"ItemOpen|&Открыть проект|Ctrl+O"_s, u"-"_s,
            u"ItemSave|Со&хранить проект|Ctrl+S"_s, u"ItemSaveAs|Сохранить как|"_s, u"-"_s,
            u"ItemExit|&Выход|Ctrl+X"_s}));
    EXPECT_EQ(items(form().MenuEdit),
        (QStringList {u"ItemChange|&Изменить параметры|Ctrl+M"_s, u"ItemAdd|&Добавить канал|Ctrl+A"_s,
            u"ItemName|Имя &канала…|F2"_s, u"-"_s, u"ItemUndo|Отменить|"_s}));
    EXPECT_EQ(items(form().MenuCommands),
        (QStringList {u"ItemBuild|Построить|Ctrl+B"_s, u"ItemTimeline|Временная диаграмма|Ctrl+D"_s, u"-"_s,
            u"ItemRun|&Пуск|Ctrl+R"_s, u"ItemPause|П&ауза|Ctrl+W"_s, u"ItemStop|&Стоп|Ctrl+I"_s, u"-"_s,
            u"ItemCycle|Зациклить|"_s, u"ItemLive|Прогон на плате|"_s, u"-"_s, u"ItemOn|Включить канал|"_s,
            u"ItemOff|Выключить канал|"_s, u"ItemPulse|Включить на…|"_s, u"-"_s, u"N6|Выключить все каналы|F12"_s,
            u"ItemResetEmergencyStop|Сбросить аварийный стоп|"_s}));
    EXPECT_EQ(items(form().MenuHelp), (QStringList {u"ItemHelp|Справка|F1"_s, u"ItemAbout|О программе|"_s}));
    // The strings above do not carry the checkable flag, so it is asked for separately. The live
    // switch must also start out unchecked.
    EXPECT_TRUE(form().ItemCycle->isCheckable());
    EXPECT_TRUE(form().ItemLive->isCheckable());
    EXPECT_FALSE(form().ItemLive->isChecked());
}

TEST_F(CommandsLayoutTest, MenuItemsAreTheFieldsOfTheWindow)
{
    createForms();
    TMainForm &f = form();
    // Holds the pointers themselves, not pointers to members, so it can be filled only after
    // createForms() has set the fields.
    const std::pair<QAction *, const char *> fields[] = {
        {f.ItemNew, "ItemNew"},
        {f.ItemOpen, "ItemOpen"},
        {f.ItemSave, "ItemSave"},
        {f.ItemSaveAs, "ItemSaveAs"},
        {f.ItemExit, "ItemExit"},
        {f.ItemChange, "ItemChange"},
        {f.ItemAdd, "ItemAdd"},
        {f.ItemUndo, "ItemUndo"},
        {f.ItemBuild, "ItemBuild"},
        {f.ItemTimeline, "ItemTimeline"},
        {f.ItemRun, "ItemRun"},
        {f.ItemPause, "ItemPause"},
        {f.ItemStop, "ItemStop"},
        {f.ItemCycle, "ItemCycle"},
        {f.ItemLive, "ItemLive"},
        {f.ItemOn, "ItemOn"},
        {f.ItemOff, "ItemOff"},
        {f.N6, "N6"},
        {f.ItemHelp, "ItemHelp"},
        {f.ItemAbout, "ItemAbout"},
    };
    for (auto [item, name] : fields) {
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->objectName(), QString::fromUtf8(name));
        // The search goes through all descendants of the window, so a second action created under
        // the same name anywhere in it fails here, even when the field points to the right one.
        EXPECT_EQ(f.findChildren<QAction *>(QString::fromUtf8(name)).size(), 1) << name;
    }
}

TEST_F(CommandsLayoutTest, StatusBarHasFourPanelsOfTheirWidthsAndAlignments)
{
    createForms();
    TStatusBar *bar = form().StatusBar1;
    // Fatal, since the loop below asks for panels 0 to 3 by index.
    ASSERT_EQ(bar->PanelCount(), 4);
    const std::pair<int, Qt::Alignment> panels[]
        = {{140, Qt::AlignLeft}, {133, Qt::AlignLeft}, {160, Qt::AlignLeft}, {80, Qt::AlignHCenter}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QLabel *panel = bar->Panel(i);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), panels[i].first);
        // A label's alignment also holds a vertical flag, AlignVCenter by default. The mask drops
        // it so that only the horizontal part is compared.
        EXPECT_EQ(panel->alignment() & Qt::AlignHorizontal_Mask, panels[i].second);
    }
}

// Side by side from the bar's left edge, with no room between them, however
// the window is sized and whatever the panels say.
TEST_F(CommandsLayoutTest, StatusPanelsAdjoinFromTheLeftEdge)
{
    createForms();
    // Positions are final only after the window has been shown and its pending layout events have
    // run; the same goes for the processEvents() after each resize below.
    form().show();
    processEvents();
    TStatusBar *bar = form().StatusBar1;
    // The list is built once, before the first resize, so the first pass keeps the window's own
    // size. The last one asks for 300 pixels, less than the 513 the panels take together, to show
    // that they are not squeezed.
    for (const QSize size : {form().size(), QSize(700, 500), QSize(300, 200)}) {
        SCOPED_TRACE(size.width());
        form().resize(size);
        // A text wider than the 140 pixels of its panel: a panel that grew with its contents would
        // push the next ones to the right.
        form().SetStatus(0, u"очень длинное имя проекта, длиннее панели.lpt"_s);
        form().SetStatus(3, u"12345"_s);
        processEvents();
        // Running sums of the panel widths: 0, then 140, 140 + 133 = 273, 273 + 160 = 433. The
        // last panel ends at 433 + 80 = 513.
        const int lefts[] = {0, 140, 273, 433};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const QRect panel = bar->Panel(i)->geometry();
            EXPECT_EQ(panel.x(), lefts[i]);
            // QRect::right() is x + width - 1, the last pixel inside. Panel 0 gives 139, and 139 +
            // 1 = 140 is where panel 1 must begin.
            EXPECT_EQ(panel.right() + 1, i < 3 ? lefts[i + 1] : 513);
            // The full height of the bar but for the rim that QStatusBar keeps.
            EXPECT_EQ(panel.top(), 3);
            // bottom() is the last row inside as well. With the top at 3 this leaves three rows
            // free above the panel and two below, so the panel is five pixels lower than the bar.
            EXPECT_EQ(panel.bottom(), bar->height() - 3);
            // Guards against a bar so low that the text would be cut off.
            EXPECT_GE(panel.height(), bar->Panel(i)->sizeHint().height());
        }
    }
}

} // namespace
