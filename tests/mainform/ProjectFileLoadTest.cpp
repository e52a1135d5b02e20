// LoadProject's own steps for each outcome of the read (the file's rules are
// the project format's, tested in the core): the message, the commands, the
// panels, the selection, what stays of the project open before, the cursor
// and the journal.
#include "CommandsTestSupport.h"

#include "app/project/ChannelTableRows.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "project/core/ProjectFormat.h"

#include <QAction>
#include <QTabWidget>

using namespace Qt::StringLiterals;
using commandstest::crlf;

namespace {

using Outcome = TProjectReadOutcome;

struct TableRow {
    int duration;
    int startAfter;
    int delay;
    bool active;
    friend bool operator==(const TableRow &, const TableRow &) = default;
    friend std::ostream &operator<<(std::ostream &os, const TableRow &r)
    {
        return os << '{' << r.duration << ',' << r.startAfter << ',' << r.delay << ',' << r.active << '}';
    }
};

using Rows = std::vector<TableRow>;

struct LoadCase {
    const char *name;
    QByteArray bytes; // null: no file at all
    Outcome outcome;
    Rows rows; // the table afterwards, for Loaded and Damaged
};

void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

// The defaults the window holds while loading.
constexpr int DefaultDuration = 4;
constexpr int DefaultDelay = 2;

// The project open before each load: two channels read from a file, a third
// added (so Save and Undo have work), built (a result row, Start available),
// and channel 3 selected.
const Rows Before = {{7, 0, 0, true}, {8, 1, 0, false}, {DefaultDuration, 2, DefaultDelay, true}};

QByteArray twoChannels(const char *general)
{
    return crlf(general)
        + crlf("[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"
               "[Channel 2]\nDuration=5\nStart=1\nDelay=3\nActive=0\n");
}

// One file for each outcome, and for each thing the window does differently
// within one: a first channel that is inactive, no file at all, a file
// damaged before its first channel.
const LoadCase Cases[] = {
    {"TwoChannels", twoChannels("[General]\nNumber channel=2\n"), Outcome::Loaded,
        Rows {{10, 0, 0, true}, {5, 1, 3, false}}},
    {"FirstChannelInactive", crlf("[General]\nNumber channel=2\n[Channel 1]\nActive=0\n[Channel 2]\nDuration=3\n"),
        Outcome::Loaded, Rows {{DefaultDuration, 0, DefaultDelay, false}, {3, 1, DefaultDelay, true}}},
    {"NoGeneral", twoChannels("[Other]\nNumber channel=2\n"), Outcome::NoGeneral, {}},
    {"NoSuchFile", QByteArray(), Outcome::NoGeneral, {}},
    {"NumberChannelZero", twoChannels("[General]\nNumber channel=0\n"), Outcome::NoChannels, {}},
    {"DelayOnePointFive",
        crlf("[General]\nNumber channel=3\n[Channel 1]\nDuration=1\nStart=0\nDelay=0\n"
             "[Channel 2]\nDuration=2\nStart=1\nDelay=0\n[Channel 3]\nDuration=3\nStart=2\nDelay=1.5\n"),
        Outcome::Damaged, Rows {{1, 0, 0, true}, {2, 1, 0, true}}},
    {"StartNotANumberInFirstChannel",
        crlf("[General]\nNumber channel=1\n[Channel 1]\nDuration=1\nStart=one\nDelay=0\n"), Outcome::Damaged, Rows {}},
};

class LoadProjectTest : public commandstest::CommandsFixture, public ::testing::WithParamInterface<LoadCase> {
protected:
    Rows table()
    {
        Rows rows;
        const TListView &list = *form().ListView1;
        for (const TChannelRecord &row : ReadChannelRows(list)) {
            EXPECT_EQ(list.Caption(row.Number - 1), QString::number(row.Number));
            rows.push_back({row.Duration, row.StartAfter, row.Delay, row.Active});
        }
        return rows;
    }

    void openBefore()
    {
        createForms();
        m_beforeFile = writeProjectFile({{7, 0, 0, 1}, {8, 1, 0, 0}}, u"before.lpt"_s);
        form().LoadProject(m_beforeFile);
        form().DefaultDuration = DefaultDuration;
        form().DefaultDelay = DefaultDelay;
        form().ButAddClick();
        form().ButBuildClick();
        form().PageControl1->setCurrentWidget(form().TabSheet1);
        ASSERT_EQ(table(), Before);
        ASSERT_EQ(form().ListView2->Count(), 1);
        ASSERT_TRUE(usable(form().ButRun));
        ASSERT_FALSE(form().UndoJournal.Empty());
        ASSERT_EQ(form().StatusText(2), u"Выбран 3 канал"_s);
        MessageBox::takeShown();
    }

    QString m_beforeFile;
};

TEST_P(LoadProjectTest, ReadsOrReportsAndLeavesWhatTheOutcomeSays)
{
    const LoadCase &c = GetParam();
    openBefore();
    const QString file = tempPath(u"case.lpt"_s);
    if (!c.bytes.isNull())
        commandstest::writeBytes(file, c.bytes);
    TMainForm &f = form();

    // The hourglass stays while the message waits for the user.
    std::vector<Qt::CursorShape> cursorAtMessage;
    MessageBox::setOnShow([&](const MessageBox::Shown &) {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        cursorAtMessage.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
    });
    f.LoadProject(file);
    MessageBox::setOnShow(nullptr);

    EXPECT_TRUE(f.UndoJournal.Empty()) << "whatever the outcome";
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "the normal cursor is back";
    EXPECT_TRUE(f.ListView1->updatesEnabled());
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    if (c.outcome != Outcome::Loaded) {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, MessageBox::Error);
        EXPECT_EQ(boxes[0].caption, u"Ошибка"_s);
        EXPECT_EQ(boxes[0].text, project::ReadOutcomeMessage(c.outcome));
        EXPECT_EQ(boxes[0].buttons, QList<MessageBox::Button> {MessageBox::Yes});
        EXPECT_EQ(cursorAtMessage, std::vector<Qt::CursorShape> {Qt::WaitCursor});
    } else {
        EXPECT_TRUE(boxes.isEmpty());
    }

    if (c.outcome == Outcome::Loaded) {
        EXPECT_EQ(table(), c.rows);
        EXPECT_EQ(f.ChannelCount, static_cast<int>(c.rows.size()));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(f.ActiveFlags[i], c.rows[i].active ? 1 : 0) << i;
            EXPECT_EQ(f.Session.Lamps()[i + 1], c.rows[i].active ? csOff : csInactive) << i;
        }
        EXPECT_EQ(f.ListView2->Count(), 0);
        EXPECT_FALSE(usable(f.ButSave));
        EXPECT_FALSE(usable(f.ItemSave));
        EXPECT_TRUE(usable(f.ButSaveAs));
        EXPECT_TRUE(usable(f.ButBuild));
        EXPECT_FALSE(usable(f.ButRun));
        EXPECT_FALSE(usable(f.ItemRun));
        EXPECT_EQ(usable(f.ButAdd), c.rows.size() < 104);
        EXPECT_EQ(usable(f.ItemAdd), c.rows.size() < 104);
        EXPECT_EQ(f.StatusText(0), u"case.lpt"_s);
        EXPECT_EQ(f.StatusText(1), u"Редактирование"_s);
        EXPECT_EQ(f.StatusText(2), u"Выбран 1 канал"_s);
        EXPECT_EQ(f.StatusText(3), QString());
        EXPECT_EQ(f.SaveDialog1.FileName, file);
        EXPECT_EQ(f.ListView1->Selected(), 0);
        EXPECT_TRUE(usable(f.ButChange));
        EXPECT_EQ(usable(f.ButOn), c.rows[0].active);
        EXPECT_EQ(f.DrawGrid1->Selection(), (TGridRect {0, 0, 0, 0}));
        return;
    }

    // Every failure: the commands, the status bar (but for the selection text
    // of a table that was emptied) and the file name stay as they were.
    EXPECT_TRUE(usable(f.ButSave));
    EXPECT_TRUE(usable(f.ButSaveAs));
    EXPECT_TRUE(usable(f.ButBuild));
    EXPECT_TRUE(usable(f.ButRun));
    EXPECT_TRUE(usable(f.ButAdd));
    EXPECT_EQ(f.StatusText(0), u"before.lpt"_s);
    EXPECT_EQ(f.StatusText(1), u"Редактирование"_s);
    EXPECT_EQ(f.SaveDialog1.FileName, m_beforeFile);
    if (c.outcome == Outcome::Damaged) {
        EXPECT_EQ(table(), c.rows) << "the rows read before the failure";
        EXPECT_EQ(f.ChannelCount, static_cast<int>(c.rows.size()));
        EXPECT_EQ(f.ListView2->Count(), 0);
        EXPECT_EQ(f.ListView1->Selected(), -1);
        EXPECT_FALSE(usable(f.ButChange));
        EXPECT_FALSE(usable(f.ButOn));
        EXPECT_FALSE(usable(f.ButOff));
        EXPECT_FALSE(usable(f.ItemOn));
        EXPECT_EQ(f.StatusText(2), QString());
    } else {
        EXPECT_EQ(table(), Before);
        EXPECT_EQ(f.ChannelCount, 3);
        EXPECT_EQ(f.ListView2->Count(), 1);
        EXPECT_EQ(f.ListView1->Selected(), 2);
        EXPECT_EQ(f.StatusText(2), u"Выбран 3 канал"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadProjectTest, ::testing::ValuesIn(Cases), [](const auto &info) { return std::string(info.param.name); });

// At 104 channels Add is unavailable from both places; at 103 it is available.
class LoadProjectEdgeTest : public MainFormTest { };

TEST_F(LoadProjectEdgeTest, AddFollowsTheLoadedCount)
{
    createForms();
    for (int count : {104, 103, 1}) {
        loadRows(std::vector<Row>(static_cast<std::size_t>(count), Row {1, 0, 0, 1}));
        EXPECT_EQ(form().ChannelCount, count);
        EXPECT_EQ(usable(form().ButAdd), count < 104) << count;
        EXPECT_EQ(usable(form().ItemAdd), count < 104) << count;
    }
}

} // namespace
