// Which command lines the runner takes, what it makes of them, and the
// usage message and status 2 for the ones it cannot take.
#include "cli/CommandLine.h"
#include "CliTestSupport.h"
#include "cli/ExitStatus.h"
#include "cli/devices/Devices.h"

#include "BuildSettings.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;
using cli::TCommandKind;
using cli::TTableFormat;

namespace {

// Table-driven tests ask three questions of a command line: whether the runner takes it at all,
// what command it parses into, and which message refuses it. Every row pairs arguments with the
// expected answer, and its name becomes the suffix of the test's name. Dispatch, NeedsDevices and
// Parse call the library functions directly and put the program's name in front through
// withProgram. Usage and the help test go through clitest::RunCli, which adds that name itself, so
// they pass the bare arguments.
QStringList withProgram(const QStringList &arguments)
{
    // Index 0 is the program, as in argv: {"--check", "a.lpt"} becomes three entries. A list
    // handed to RunCli must not be wrapped here as well, or the name would stand in it twice.
    return QStringList {u"lpt-channels"_s} + arguments;
}

// The name ends up in a GoogleTest test name, so it must be unique within the table and hold only
// ASCII letters, digits or underscores.
struct DispatchCase {
    std::string name;
    QStringList arguments;
    // True also for lines the runner will only refuse: "--bogus" is its business, to be answered
    // with the usage. False leaves the line to the window, as with "--live p.lpt".
    bool runner;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would show the struct as raw bytes.
void PrintTo(const DispatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class Dispatch : public ::testing::TestWithParam<DispatchCase> { };

// Both overloads, the one on a QStringList and the one on argc and argv, must give the same answer
// for each row.
TEST_P(Dispatch, RunnerOnlyForItsCommands)
{
    const DispatchCase &c = GetParam();
    EXPECT_EQ(cli::IsRunnerCommandLine(withProgram(c.arguments)), c.runner);

    // These arrays own the text that argv only points into, so they have to live until the last
    // call. The pointers are taken in a second loop, when the vector has stopped growing.
    std::vector<QByteArray> bytes {"lpt-channels"};
    // A real argv on Unix holds bytes in the local encoding, hence toLocal8Bit and not toUtf8.
    for (const QString &argument : c.arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    // The count includes the program: "--check p.lpt" gives 3. No null pointer closes this array,
    // so the overload has to stop at the count.
    EXPECT_EQ(cli::IsRunnerCommandLine(static_cast<int>(argv.size()), argv.data()), c.runner);
}

// The command hands these to the devices' program before it parses them: a
// spelling missed here would reach parts the command leaves empty.
TEST(NeedsDevices, EverySpellingOfTheOutputsFileAndThePage)
{
    // (arguments, needs the devices' program)
    const std::pair<QStringList, bool> cases[] = {
        {{u"--run"_s, u"a.lpt"_s, u"--outputs"_s, u"o.ini"_s}, true},
        {{u"--all-off"_s, u"--outputs=o.ini"_s}, true},
        {{u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"8080"_s}, true},
        {{u"--serve=8080"_s, u"--run"_s, u"a.lpt"_s}, true},
        {{u"--run"_s, u"a.lpt"_s, u"--serve-host=stand"_s}, true},
        {{u"--run"_s, u"a.lpt"_s, u"--serve-host"_s, u"stand"_s}, true},
        {{u"--check-outputs"_s, u"o.ini"_s}, true},
        {{u"--run"_s, u"a.lpt"_s, u"--mqtt"_s, u"m.ini"_s}, true},
        {{u"--mqtt=m.ini"_s, u"--run"_s, u"a.lpt"_s}, true},
        {{u"--check-outputs=o.ini"_s}, true},
        {{u"--run"_s, u"a.lpt"_s, u"--cycle"_s, u"--live"_s, u"--quiet"_s, u"--format"_s, u"jsonl"_s}, false},
        {{u"--check"_s, u"--outputs.lpt"_s}, false},
        {{u"--build=a.lpt"_s, u"--format=csv"_s}, false},
        {{u"--all-off"_s}, false},
        {{u"--version"_s}, false},
    };
    // The true rows vary what a search could miss: the value after a blank or after "=", and the
    // option before or after the command. Among the false ones "--outputs.lpt" merely begins like
    // an option, so a plain prefix comparison would fail here.
    for (const auto &[arguments, devices] : cases) {
        // All rows share one test, so the trace is what tells which command line failed.
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        EXPECT_EQ(cli::NeedsDevices(withProgram(arguments)), devices);
    }
    // One array serves both checks. With a count of 5 "--serve" is seen; with 3 the line ends at
    // "a.lpt" and needs no devices, which shows that the count is respected and not the length of
    // the array.
    const char *const argv[] = {"lpt-channels", "--run", "a.lpt", "--serve", "8080"};
    EXPECT_TRUE(cli::NeedsDevices(5, argv));
    EXPECT_FALSE(cli::NeedsDevices(3, argv));
}

// The rows come in near pairs that mark the border. "--live p.lpt" is the window's, and adding
// "--cycle" makes it the runner's. "--check" is a command, but after "--" it is only a file name.
// "-platform offscreen" passes as a Qt option, while "-platform" at the end, with no value, goes
// to the runner. The lambda names the tests, for example
// CommandLines/Dispatch.RunnerOnlyForItsCommands/Check.
INSTANTIATE_TEST_SUITE_P(CommandLines, Dispatch,
    ::testing::Values(DispatchCase {"Nothing", {}, false}, DispatchCase {"BareFile", {u"p.lpt"_s}, false},
        DispatchCase {"LiveAlone", {u"--live"_s}, false},
        DispatchCase {"LiveWithFile", {u"--live"_s, u"p.lpt"_s}, false},
        DispatchCase {"QtOptionAndFile", {u"-platform"_s, u"offscreen"_s, u"p.lpt"_s}, false},
        DispatchCase {"QtOptionWithEquals", {u"-style=fusion"_s, u"-reverse"_s, u"p.lpt"_s}, false},
        DispatchCase {"AfterDoubleDash", {u"--"_s, u"--check"_s}, false},
        DispatchCase {"DashNameAfterDoubleDash", {u"--live"_s, u"--"_s, u"-p.lpt"_s}, false},
        DispatchCase {"DashNameWithFolder", {u"./-p.lpt"_s}, false}, DispatchCase {"DashAlone", {u"-"_s}, false},
        // Options the window does not take: the runner says so with its usage.
        DispatchCase {"CycleWithFile", {u"--cycle"_s, u"p.lpt"_s}, true},
        DispatchCase {"CycleAlone", {u"--cycle"_s}, true},
        DispatchCase {"FormatAlone", {u"--format"_s, u"csv"_s}, true},
        DispatchCase {"LiveCycleAndFile", {u"--live"_s, u"--cycle"_s, u"p.lpt"_s}, true},
        DispatchCase {"SingleDash", {u"-check"_s, u"p.lpt"_s}, true}, DispatchCase {"ShortH", {u"-h"_s}, true},
        DispatchCase {"LongerName", {u"--checked"_s, u"p.lpt"_s}, true},
        DispatchCase {"CapitalCommand", {u"--Check"_s, u"p.lpt"_s}, true},
        DispatchCase {"Unknown", {u"--bogus"_s}, true}, DispatchCase {"LiveWithValue", {u"--live=1"_s}, true},
        DispatchCase {"QtOptionWithoutValue", {u"p.lpt"_s, u"-platform"_s}, true},
        DispatchCase {"Check", {u"--check"_s, u"p.lpt"_s}, true},
        DispatchCase {"BuildWithEquals", {u"--build=p.lpt"_s}, true},
        DispatchCase {"RunAfterFile", {u"p.lpt"_s, u"--run"_s}, true},
        DispatchCase {"RunAfterLive", {u"--live"_s, u"--run"_s, u"p.lpt"_s}, true},
        DispatchCase {"AllOff", {u"--all-off"_s}, true}, DispatchCase {"Help", {u"--help"_s}, true},
        DispatchCase {"Version", {u"--version"_s}, true}, DispatchCase {"CheckMissingFile", {u"--check"_s}, true},
        DispatchCase {"AllOffWithValue", {u"--all-off=1"_s}, true},
        DispatchCase {"OutputsForTheWindow", {u"--outputs"_s, u"m.ini"_s, u"p.lpt"_s}, false},
        DispatchCase {"ServeForTheWindow", {u"--serve"_s, u"8080"_s, u"p.lpt"_s}, false},
        DispatchCase {"ServeWithItsValueForTheWindow", {u"--live"_s, u"--serve=127.0.0.1:8080"_s}, false},
        DispatchCase {"MqttForTheWindow", {u"--mqtt"_s, u"mqtt.ini"_s, u"p.lpt"_s}, false},
        DispatchCase {"MqttWithItsValueForTheWindow", {u"--mqtt=mqtt.ini"_s}, false},
        DispatchCase {"CheckOutputs", {u"--check-outputs=m.ini"_s}, true}),
    [](const auto &info) { return info.param.name; });

// Rows fill the fields by position and stop at the last one that differs from its default, with {}
// for those skipped on the way. A new field therefore belongs at the end: put in the middle, it
// would shift the values of the longer rows.
struct ParseCase {
    std::string name;
    QStringList arguments;
    TCommandKind kind;
    // Empty for commands without a file, and for help even when "--build a.lpt" stands beside it.
    // The "-" for standard input is kept as written.
    QString file;
    // The table's format, for "--build" only. A run's "--format" goes into lines, so "--run=a.lpt
    // --format=jsonl" still expects Text here.
    TTableFormat format = TTableFormat::Text;
    bool cycle = false;
    bool live = false;
    // The run's line format, then quiet: {Jsonl, true} is "--format=jsonl --quiet".
    cli::TRunLineOptions lines {};
    QString outputs = {};
    // The address as typed: "8080" stays "8080", with no host filled in.
    QString serve = {};
    // One flat list in the order given, with blanks and the brackets of an IPv6 address removed:
    // "Lpt.Example.lan" and then "stand, [::1]" give lpt.example.lan, stand and ::1.
    QStringList serveHosts = {};
    bool waitStart = false;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class Parse : public ::testing::TestWithParam<ParseCase> {
protected:
    // RunCli makes this call before each run. This suite goes straight to ParseCommandLine, so it
    // has to make it too, and before each case, so that one case can also be run alone.
    void SetUp() override { cli::UseDevices(); }
};

TEST_P(Parse, GivesTheCommandWithItsModifiers)
{
    const ParseCase &c = GetParam();
    const cli::TParsedCommandLine parsed = cli::ParseCommandLine(withProgram(c.arguments));
    // An ASSERT, since the lines below dereference Command. On failure the parser's own message
    // says why the line was refused.
    ASSERT_TRUE(parsed.Command) << parsed.Error.toStdString();
    EXPECT_EQ(parsed.Command->Kind, c.kind);
    EXPECT_EQ(parsed.Command->File, c.file);
    EXPECT_EQ(parsed.Command->Format, c.format);
    EXPECT_EQ(parsed.Command->Cycle, c.cycle);
    EXPECT_EQ(parsed.Command->Live, c.live);
    // The two fields are compared one by one, so that a failure tells which of them differs.
    EXPECT_EQ(parsed.Command->Lines.Format, c.lines.Format);
    EXPECT_EQ(parsed.Command->Lines.Quiet, c.lines.Quiet);
    EXPECT_EQ(parsed.Command->OutputsFile, c.outputs);
    EXPECT_EQ(parsed.Command->Serve, c.serve);
    EXPECT_EQ(parsed.Command->ServeHosts, c.serveHosts);
    EXPECT_EQ(parsed.Command->WaitStart, c.waitStart);
    // A parsed line carries a command and no message; the caller can tell success from refusal by
    // either.
    EXPECT_TRUE(parsed.Error.isEmpty());
}

// Options may stand before or after the command and take their value after a blank or "=".
// "--check-outputs m.ini" puts its file into File and leaves OutputsFile empty, unlike "--outputs
// m.ini". "--serve" goes with "--reset-emergency-stop" as well as with "--run", and "--help" wins
// over another command on the line.
INSTANTIATE_TEST_SUITE_P(CommandLines, Parse,
    ::testing::Values(ParseCase {"Check", {u"--check"_s, u"a.lpt"_s}, TCommandKind::Check, u"a.lpt"_s},
        ParseCase {"BuildText", {u"--build"_s, u"a.lpt"_s}, TCommandKind::Build, u"a.lpt"_s},
        ParseCase {"BuildCsv", {u"--build"_s, u"a.lpt"_s, u"--format"_s, u"csv"_s}, TCommandKind::Build, u"a.lpt"_s,
            TTableFormat::Csv},
        ParseCase {"BuildJsonFirst", {u"--format=json"_s, u"--build=a.lpt"_s}, TCommandKind::Build, u"a.lpt"_s,
            TTableFormat::Json},
        ParseCase {"Run", {u"--run"_s, u"a.lpt"_s}, TCommandKind::Run, u"a.lpt"_s},
        ParseCase {"RunCycleLive", {u"--live"_s, u"--run"_s, u"a.lpt"_s, u"--cycle"_s}, TCommandKind::Run, u"a.lpt"_s,
            TTableFormat::Text, true, true},
        ParseCase {"RunQuiet", {u"--run"_s, u"a.lpt"_s, u"--quiet"_s}, TCommandKind::Run, u"a.lpt"_s,
            TTableFormat::Text, false, false, {cli::TRunLineFormat::Text, true}},
        ParseCase {"RunJsonlLiveQuiet", {u"--format=jsonl"_s, u"--run=a.lpt"_s, u"--live"_s, u"--quiet"_s},
            TCommandKind::Run, u"a.lpt"_s, TTableFormat::Text, false, true, {cli::TRunLineFormat::Jsonl, true}},
        ParseCase {"RunTextFormat", {u"--run"_s, u"a.lpt"_s, u"--format"_s, u"text"_s}, TCommandKind::Run, u"a.lpt"_s},
        ParseCase {"CheckStandardInput", {u"--check"_s, u"-"_s}, TCommandKind::Check, u"-"_s},
        ParseCase {"RunServed", {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"8080"_s}, TCommandKind::Run, u"a.lpt"_s,
            TTableFormat::Text, false, false, {}, {}, u"8080"_s},
        ParseCase {"RunServedOnAnAddress", {u"--serve=0.0.0.0:8080"_s, u"--run"_s, u"a.lpt"_s, u"--live"_s},
            TCommandKind::Run, u"a.lpt"_s, TTableFormat::Text, false, true, {}, {}, u"0.0.0.0:8080"_s},
        ParseCase {"RunServedOnLocalhost", {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"localhost:8080"_s},
            TCommandKind::Run, u"a.lpt"_s, TTableFormat::Text, false, false, {}, {}, u"localhost:8080"_s},
        // Repeated, as a comma list, or both; compared in lower case.
        ParseCase {"RunServedBehindAProxy",
            {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"8080"_s, u"--serve-host"_s, u"Lpt.Example.lan"_s,
                u"--serve-host=stand, [::1]"_s},
            TCommandKind::Run, u"a.lpt"_s, TTableFormat::Text, false, false, {}, {}, u"8080"_s,
            {u"lpt.example.lan"_s, u"stand"_s, u"::1"_s}},
        ParseCase {"RunServedOnIPv6", {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"[::1]:8080"_s}, TCommandKind::Run,
            u"a.lpt"_s, TTableFormat::Text, false, false, {}, {}, u"[::1]:8080"_s},
        ParseCase {"FileWithBlank", {u"--check"_s, u"Стенд 1.lpt"_s}, TCommandKind::Check, u"Стенд 1.lpt"_s},
        ParseCase {"AllOff", {u"--all-off"_s}, TCommandKind::AllOff, QString()},
        ParseCase {"RunLiveOnModules", {u"--run"_s, u"a.lpt"_s, u"--live"_s, u"--outputs"_s, u"m.ini"_s},
            TCommandKind::Run, u"a.lpt"_s, TTableFormat::Text, false, true, {}, u"m.ini"_s},
        ParseCase {"AllOffOnModules", {u"--outputs=m.ini"_s, u"--all-off"_s}, TCommandKind::AllOff, QString(),
            TTableFormat::Text, false, false, {}, u"m.ini"_s},
        ParseCase {"CheckOutputs", {u"--check-outputs"_s, u"m.ini"_s}, TCommandKind::CheckOutputs, u"m.ini"_s},
        ParseCase {"RunWaitingForAStart",
            {u"--run"_s, u"a.lpt"_s, u"--outputs"_s, u"m.ini"_s, u"--wait-start"_s, u"--serve"_s, u"8080"_s},
            TCommandKind::Run, u"a.lpt"_s, TTableFormat::Text, false, false, {}, u"m.ini"_s, u"8080"_s, {}, true},
        ParseCase {"ResetTheEmergencyStop", {u"--reset-emergency-stop"_s, u"--serve=127.0.0.1:8080"_s},
            TCommandKind::ResetEmergencyStop, QString(), TTableFormat::Text, false, false, {}, {}, u"127.0.0.1:8080"_s},
        ParseCase {"Help", {u"--help"_s}, TCommandKind::Help, QString()},
        ParseCase {"HelpWinsOverACommand", {u"--build"_s, u"a.lpt"_s, u"--help"_s}, TCommandKind::Help, QString()},
        ParseCase {"Version", {u"--version"_s}, TCommandKind::Version, QString()}),
    [](const auto &info) { return info.param.name; });

struct UsageCase {
    std::string name;
    QStringList arguments;
    // The message alone, without the "lpt-channels: " in front and the line break after it. It is
    // compared in full, so a change of wording in the parser has to be made here too.
    QString error;
};

void PrintTo(const UsageCase &c, std::ostream *os)
{
    *os << c.name;
}

class Usage : public ::testing::TestWithParam<UsageCase> { };

// Runs the whole runner, not just the parser, so that the status and the choice of stream are
// covered along with the message.
TEST_P(Usage, ShortUsageOnStandardErrorAndStatusTwo)
{
    const UsageCase &c = GetParam();
    const clitest::Outcome outcome = clitest::RunCli(c.arguments);
    EXPECT_EQ(outcome.status, cli::status::Usage);
    // Nothing may go to standard output: a script reading a table or run lines from it must not
    // find the usage among them.
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(outcome.err, cli::UsageText(c.error));
    // The comparison above builds its expected text with the runner's own UsageText. This one
    // spells out the first line, so a change of its form there does not pass unnoticed.
    EXPECT_TRUE(outcome.err.startsWith(u"lpt-channels: "_s + c.error + u'\n')) << outcome.err.toStdString();
}

// Each row has one message to expect, which also fixes what is reported first. "--build=" counts
// as no file, and "--run --live" does not take "--live" for a file name. "--serve-host stand,"
// splits into "stand" and an empty name, hence the empty quotes in the message. 65536 is one above
// the highest port, and 10.1 is refused because an IPv4 address needs all four parts. The names of
// options are case-sensitive, so "--Check" is unknown.
INSTANTIATE_TEST_SUITE_P(CommandLines, Usage,
    ::testing::Values(
        UsageCase {"UnknownOption", {u"--check"_s, u"a.lpt"_s, u"--verbose"_s}, u"неизвестный параметр «--verbose»"_s},
        UsageCase {"UnknownShortOption", {u"--all-off"_s, u"-x"_s}, u"неизвестный параметр «-x»"_s},
        UsageCase {"CheckWithoutFile", {u"--check"_s}, u"после «--check» нужно имя файла"_s},
        UsageCase {"BuildWithEmptyFile", {u"--build="_s}, u"после «--build» нужно имя файла"_s},
        UsageCase {"RunFollowedByOption", {u"--run"_s, u"--live"_s}, u"после «--run» нужно имя файла"_s},
        UsageCase {"FormatWithoutValue", {u"--build"_s, u"a.lpt"_s, u"--format"_s},
            u"после «--format» нужен вид: text, csv или json (для --run: text или jsonl)"_s},
        UsageCase {"RunFormatUnknown", {u"--run"_s, u"a.lpt"_s, u"--format"_s, u"csv"_s},
            u"неизвестный вид строк прогона «csv»: нужен text или jsonl"_s},
        UsageCase {"BuildFormatOfARun", {u"--build"_s, u"a.lpt"_s, u"--format=jsonl"_s},
            u"неизвестный вид таблицы «jsonl»: нужен text, csv или json"_s},
        UsageCase {"QuietWithoutRun", {u"--build"_s, u"a.lpt"_s, u"--quiet"_s}, u"«--quiet» бывает только с «--run»"_s},
        UsageCase {"UnknownFormat", {u"--build"_s, u"a.lpt"_s, u"--format"_s, u"xml"_s},
            u"неизвестный вид таблицы «xml»: нужен text, csv или json"_s},
        UsageCase {"TwoCommands", {u"--check"_s, u"a.lpt"_s, u"--all-off"_s},
            u"команды --check, --all-off нельзя давать вместе"_s},
        UsageCase {"FileTwice", {u"--check"_s, u"a.lpt"_s, u"--check"_s, u"b.lpt"_s},
            u"«--check» указан больше одного раза"_s},
        UsageCase {"ExtraArgument", {u"--check"_s, u"a.lpt"_s, u"b.lpt"_s}, u"лишний аргумент «b.lpt»"_s},
        UsageCase {"FormatWithoutBuild", {u"--check"_s, u"a.lpt"_s, u"--format"_s, u"csv"_s},
            u"«--format» бывает только с «--build» или «--run»"_s},
        UsageCase {"CycleWithoutRun", {u"--build"_s, u"a.lpt"_s, u"--cycle"_s}, u"«--cycle» бывает только с «--run»"_s},
        UsageCase {"LiveWithAllOff", {u"--all-off"_s, u"--live"_s}, u"«--live» бывает только с «--run»"_s},
        UsageCase {"OutputsWithBuild", {u"--build"_s, u"a.lpt"_s, u"--outputs"_s, u"m.ini"_s},
            u"«--outputs» бывает только с «--run» или «--all-off»"_s},
        UsageCase {"OutputsWithoutFile", {u"--all-off"_s, u"--outputs"_s}, u"после «--outputs» нужно имя файла"_s},
        UsageCase {"MqttWithBuild", {u"--build"_s, u"a.lpt"_s, u"--mqtt"_s, u"m.ini"_s},
            u"«--mqtt» бывает только с «--run»"_s},
        UsageCase {"MqttWithoutFile", {u"--run"_s, u"a.lpt"_s, u"--mqtt"_s}, u"после «--mqtt» нужно имя файла"_s},
        UsageCase {"FlagWithValue", {u"--run"_s, u"a.lpt"_s, u"--cycle=yes"_s}, u"«--cycle» пишется без значения"_s},
        UsageCase {
            "ServeWithoutPort", {u"--run"_s, u"a.lpt"_s, u"--serve"_s}, u"после «--serve» нужен порт: [АДРЕС:]ПОРТ"_s},
        UsageCase {"ServeWithoutRun", {u"--check"_s, u"a.lpt"_s, u"--serve"_s, u"80"_s},
            u"«--serve» бывает только с «--run»"_s},
        UsageCase {"ServeOnAHostName", {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"relay.example.lan:80"_s},
            u"неверный адрес для «--serve»: «relay.example.lan:80»; нужен [АДРЕС:]ПОРТ, например 8080 или "
            u"0.0.0.0:8080"_s},
        UsageCase {"ServeHostWithoutServe", {u"--run"_s, u"a.lpt"_s, u"--serve-host"_s, u"stand"_s},
            u"«--serve-host» бывает только с «--serve»"_s},
        UsageCase {"ServeHostWithAPort",
            {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"80"_s, u"--serve-host"_s, u"stand:80"_s},
            u"неверное имя для «--serve-host»: «stand:80»; нужно имя или адрес без порта, например lpt.example.lan"_s},
        UsageCase {"ServeHostEmptyInAList",
            {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"80"_s, u"--serve-host"_s, u"stand,"_s},
            u"неверное имя для «--serve-host»: «»; нужно имя или адрес без порта, например lpt.example.lan"_s},
        UsageCase {"ServeOnAShortAddress", {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"10.1:80"_s},
            u"неверный адрес для «--serve»: «10.1:80»; нужен [АДРЕС:]ПОРТ, например 8080 или 0.0.0.0:8080"_s},
        UsageCase {"ServeOnTooLargeAPort", {u"--run"_s, u"a.lpt"_s, u"--serve"_s, u"65536"_s},
            u"неверный адрес для «--serve»: «65536»; нужен [АДРЕС:]ПОРТ, например 8080 или 0.0.0.0:8080"_s},
        // What once opened the window.
        UsageCase {"UnknownAlone", {u"--bogus"_s}, u"неизвестный параметр «--bogus»"_s},
        UsageCase {"ShortH", {u"-h"_s}, u"неизвестный параметр «-h»"_s},
        UsageCase {"CapitalCommand", {u"--Check"_s, u"x.lpt"_s}, u"неизвестный параметр «--Check»"_s},
        UsageCase {"CycleAlone", {u"--cycle"_s}, u"«--cycle» бывает только с «--run»"_s},
        UsageCase {
            "WaitStartWithoutRun", {u"--all-off"_s, u"--wait-start"_s}, u"«--wait-start» бывает только с «--run»"_s},
        UsageCase {"StartAtAndWaitStart", {u"--run"_s, u"a.lpt"_s, u"--start-at"_s, u"+5"_s, u"--wait-start"_s},
            u"«--start-at» и «--wait-start» вместе не бывают"_s},
        UsageCase {"ResetWithoutAnAddress", {u"--reset-emergency-stop"_s},
            u"для «--reset-emergency-stop» нужен адрес страницы прогона: --serve [АДРЕС:]ПОРТ"_s},
        UsageCase {"FormatAlone", {u"--format"_s, u"csv"_s}, u"«--format» бывает только с «--build» или «--run»"_s},
        UsageCase {"LiveAndCycleWithFile", {u"--live"_s, u"--cycle"_s, u"show.lpt"_s},
            u"«--cycle» бывает только с «--run»"_s}),
    [](const auto &info) { return info.param.name; });

TEST(HelpAndVersion, OnStandardOutputWithStatusZero)
{
    const clitest::Outcome help = clitest::RunCli({u"--help"_s});
    EXPECT_EQ(help.status, cli::status::Ok);
    // Equality with HelpText proves only that the text is printed whole, since both sides come
    // from the same function. The words looked for below catch an entry lost from the text itself;
    // the blanks around 10 and 12 keep those from matching inside longer numbers.
    EXPECT_EQ(help.out, cli::HelpText());
    EXPECT_EQ(help.err, QString());
    // Every command and every status a script may meet is named.
    for (const QString &word : {u"--check ФАЙЛ"_s, u"--build ФАЙЛ"_s, u"--run ФАЙЛ"_s, u"--all-off"_s,
             u"--format ВИД"_s, u"--cycle"_s, u"--live"_s, u"--quiet"_s, u"jsonl"_s, u"«-»"_s,
             u"--serve [АДРЕС:]ПОРТ"_s, u"Секунда N"_s, u"  10 "_s, u"  12 "_s, u"143 SIGTERM"_s})
        EXPECT_TRUE(help.out.contains(word)) << word.toStdString();

    const clitest::Outcome version = clitest::RunCli({u"--version"_s});
    EXPECT_EQ(version.status, cli::status::Ok);
    // Exactly one line, so that a script can take the version from it without searching.
    EXPECT_EQ(version.out, u"lpt-channels "_s + QString::fromUtf8(LPT_VERSION) + u'\n');
    // Three numbers parted by dots, with nothing around them: "1.2" or "1.2.3-beta" would fail.
    // Checking the macro is enough, as the line above ties the output to it.
    EXPECT_TRUE(QString::fromUtf8(LPT_VERSION).contains(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s)));
    EXPECT_EQ(version.err, QString());
}

} // namespace
