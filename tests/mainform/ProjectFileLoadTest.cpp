// LoadProject over a table of small files: what it reads, what it reports,
// and what each outcome leaves of the project that was open before.
#include "CommandsTestSupport.h"

#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QTabWidget>

using namespace Qt::StringLiterals;
using commandstest::crlf;

namespace {

enum class Outcome { Loaded, NoGeneral, NoChannels, Damaged };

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

Rows defaults(int count)
{
    Rows rows;
    for (int n = 1; n <= count; ++n)
        rows.push_back({DefaultDuration, n - 1, DefaultDelay, true});
    return rows;
}

QByteArray twoChannels(const char *general)
{
    return crlf(general)
        + crlf("[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"
               "[Channel 2]\nDuration=5\nStart=1\nDelay=3\nActive=0\n");
}

const Rows Two = {{10, 0, 0, true}, {5, 1, 3, false}};

QByteArray channels(std::initializer_list<const char *> sections)
{
    QByteArray text = crlf("[General]\nNumber channel=") + QByteArray::number(int(sections.size())) + "\r\n";
    int n = 1;
    for (const char *body : sections)
        text += "[Channel " + QByteArray::number(n++) + "]\r\n" + crlf(body);
    return text;
}

const LoadCase Cases[] = {
    {"TwoChannels", twoChannels("[General]\nNumber channel=2\n"), Outcome::Loaded, Two},
    {"LowerCaseNames",
        crlf("[general]\nnumber channel=2\n[channel 1]\nduration=10\nstart=0\ndelay=0\nactive=1\n"
             "[CHANNEL 2]\nDURATION=5\nSTART=1\nDELAY=3\nACTIVE=0\n"),
        Outcome::Loaded, Two},
    {"BlanksAroundNamesAndValues",
        crlf("[ General ]\n  Number channel = 2  \n[Channel 1]\nDuration = 10\nStart=0\nDelay=0\nActive=1\n"
             "[Channel 2]\n Duration=5 \nStart= 1\nDelay =3\nActive=0\n"),
        Outcome::Loaded, Two},
    {"NumberChannelZero", twoChannels("[General]\nNumber channel=0\n"), Outcome::NoChannels, {}},
    {"NumberChannelMinusFive", twoChannels("[General]\nNumber channel=-5\n"), Outcome::NoChannels, {}},
    {"NumberChannelText", twoChannels("[General]\nNumber channel=abc\n"), Outcome::NoChannels, {}},
    {"NumberChannelEmpty", twoChannels("[General]\nNumber channel=\n"), Outcome::NoChannels, {}},
    {"NumberChannelMissing", twoChannels("[General]\nVersion=1\n"), Outcome::NoChannels, {}},
    {"NumberChannelWithoutEquals", twoChannels("[General]\nNumber channel\n"), Outcome::NoGeneral, {}},
    {"NumberChannel105", twoChannels("[General]\nNumber channel=105\n"), Outcome::NoChannels, {}},
    {"NumberChannel104", crlf("[General]\nNumber channel=104\n"), Outcome::Loaded, defaults(104)},
    {"NumberChannelHexDollar", twoChannels("[General]\nNumber channel=$2\n"), Outcome::Loaded, Two},
    {"NumberChannelHex0x", twoChannels("[General]\nNumber channel=0x2\n"), Outcome::Loaded, Two},
    {"NumberChannelQuoted", twoChannels("[General]\nNumber channel=\"2\"\n"), Outcome::Loaded, Two},
    {"GeneralWithoutKeys", twoChannels("[General]\n; Number channel=2\n"), Outcome::NoGeneral, {}},
    {"NoGeneral", twoChannels("[Other]\nNumber channel=2\n"), Outcome::NoGeneral, {}},
    {"KeysBeforeAnyHeader", twoChannels("Number channel=2\n"), Outcome::NoGeneral, {}},
    {"EmptyFile", QByteArray(""), Outcome::NoGeneral, {}},
    {"NoSuchFile", QByteArray(), Outcome::NoGeneral, {}},
    {"MissingChannelSection",
        crlf("[General]\nNumber channel=3\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"
             "[Channel 3]\nDuration=6\nStart=2\nDelay=1\nActive=1\n"),
        Outcome::Loaded, Rows {{10, 0, 0, true}, {DefaultDuration, 1, DefaultDelay, true}, {6, 2, 1, true}}},
    {"MissingKeysTakeTheirDefaults", channels({"Active=0\n", "Duration=3\n"}), Outcome::Loaded,
        Rows {{DefaultDuration, 0, DefaultDelay, false}, {3, 1, DefaultDelay, true}}},
    {"EmptyDuration", channels({"Duration=10\nStart=0\nDelay=0\n", "Duration=\nStart=1\nDelay=0\n"}), Outcome::Damaged,
        Rows {{10, 0, 0, true}}},
    {"DelayOnePointFive",
        channels(
            {"Duration=1\nStart=0\nDelay=0\n", "Duration=2\nStart=1\nDelay=0\n", "Duration=3\nStart=2\nDelay=1.5\n"}),
        Outcome::Damaged, Rows {{1, 0, 0, true}, {2, 1, 0, true}}},
    {"StartNotANumberInFirstChannel", channels({"Duration=1\nStart=one\nDelay=0\n"}), Outcome::Damaged, Rows {}},
    {"DurationWithTrailingText", channels({"Duration=1\nStart=0\nDelay=0\n", "Duration=5s\n"}), Outcome::Damaged,
        Rows {{1, 0, 0, true}}},
    {"DurationBeyond32Bits", channels({"Duration=2147483648\n"}), Outcome::Damaged, Rows {}},
    {"StartOwnNumberOr999", channels({"Duration=1\nStart=1\nDelay=0\n", "Duration=1\nStart=999\nDelay=0\n"}),
        Outcome::Loaded, Rows {{1, 1, 0, true}, {1, 999, 0, true}}},
    {"LeadingZeros", channels({"Duration=007\nStart=00\nDelay=010\n"}), Outcome::Loaded, Rows {{7, 0, 10, true}}},
    {"NegativeAndSignedValues", channels({"Duration=-3\nStart=+0\nDelay=-2147483648\n"}), Outcome::Loaded,
        Rows {{-3, 0, -2147483647 - 1, true}}},
    {"HexValues", channels({"Duration=$10\nStart=0x0\nDelay=0x10\n", "Duration=0XfF\nStart=$1\nDelay=x2\n"}),
        Outcome::Loaded, Rows {{16, 0, 16, true}, {255, 1, 2, true}}},
    {"ActiveValues",
        channels({"Active=0\n", "Active=1\n", "Active=2\n", "Active=abc\n", "Active=\n", "Duration=1\n", "Active=0x0\n",
            "Active=-1\n"}),
        Outcome::Loaded,
        Rows {{DefaultDuration, 0, DefaultDelay, false}, {DefaultDuration, 1, DefaultDelay, true},
            {DefaultDuration, 2, DefaultDelay, true}, {DefaultDuration, 3, DefaultDelay, true},
            {DefaultDuration, 4, DefaultDelay, true}, {1, 5, DefaultDelay, true},
            {DefaultDuration, 6, DefaultDelay, false}, {DefaultDuration, 7, DefaultDelay, true}}},
    {"BlankLinesAndComments",
        crlf("; a project\n\n[General]\n\n; how many\nNumber channel=2\n\n\n[Channel 1]\n; first\nDuration=10\n\n"
             "Start=0\nDelay=0\nActive=1\n\n[Channel 2]\nDuration=5\nStart=1\n; Start=7\nDelay=3\nActive=0\n\n"),
        Outcome::Loaded, Two},
    {"UnknownKeysAndSections",
        crlf("[General]\nAuthor=x\nNumber channel=2\n[Timetable]\nDuration=99\n[Channel 1]\nColour=red\nDuration=10\n"
             "Start=0\nDelay=0\nActive=1\n[Channel 2]\nDuration=5\nStart=1\nDelay=3\nActive=0\n[Channel "
             "3]\nDuration=x\n"),
        Outcome::Loaded, Two},
    {"DuplicateKeyFirstWins",
        crlf("[General]\nNumber channel=1\nNumber channel=3\n[Channel 1]\nDuration=10\nDuration=abc\n"),
        Outcome::Loaded, Rows {{10, 0, DefaultDelay, true}}},
    {"CarriageReturnsOnly", twoChannels("[General]\nNumber channel=2\n").replace("\r\n", "\r"), Outcome::Loaded, Two},
    {"LineFeedsOnly", twoChannels("[General]\nNumber channel=2\n").replace("\r\n", "\n"), Outcome::Loaded, Two},
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF" + twoChannels("[General]\nNumber channel=2\n"), Outcome::Loaded, Two},
    {"NoFinalLineBreak", twoChannels("[General]\nNumber channel=2\n").chopped(2), Outcome::Loaded, Two},
};

class LoadProjectTest : public commandstest::CommandsFixture, public ::testing::WithParamInterface<LoadCase> {
protected:
    Rows table()
    {
        Rows rows;
        TListView *list = form().ListView1;
        for (int i = 0; i < list->Count(); ++i) {
            EXPECT_EQ(list->Caption(i), QString::number(i + 1));
            rows.push_back({list->SubItem(i, 0).toInt(), list->SubItem(i, 1).toInt(), list->SubItem(i, 2).toInt(),
                list->Checked(i)});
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

    f.LoadProject(file);

    EXPECT_TRUE(f.UndoJournal.Empty()) << "whatever the outcome";
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "the normal cursor is back";
    EXPECT_TRUE(f.ListView1->updatesEnabled());
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    const char *message = nullptr;
    switch (c.outcome) {
    case Outcome::Loaded:
        break;
    case Outcome::NoGeneral:
        message = "Файл повреждён. Отсутствует информация об количестве каналов.";
        break;
    case Outcome::NoChannels:
        message = "Отсутствуют каналы.";
        break;
    case Outcome::Damaged:
        message = "Файл повреждён.";
        break;
    }
    if (message) {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, MessageBox::Error);
        EXPECT_EQ(boxes[0].caption, u"Ошибка"_s);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(message));
        EXPECT_EQ(boxes[0].buttons, QList<MessageBox::Button> {MessageBox::Yes});
    } else {
        EXPECT_TRUE(boxes.isEmpty());
    }

    if (c.outcome == Outcome::Loaded) {
        EXPECT_EQ(table(), c.rows);
        EXPECT_EQ(f.ChannelCount, static_cast<int>(c.rows.size()));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(f.ActiveFlags[i], c.rows[i].active ? 1 : 0) << i;
            EXPECT_EQ(f.ChannelStates[i + 1], c.rows[i].active ? csOff : csInactive) << i;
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

// A directory given as the file reads as no file.
TEST_F(LoadProjectEdgeTest, ADirectoryLoadsAsAFileWithoutGeneral)
{
    createForms();
    form().LoadProject(tempPath(QString()));
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, u"Файл повреждён. Отсутствует информация об количестве каналов."_s);
    EXPECT_EQ(form().ListView1->Count(), 0);
}

} // namespace
