/*
 * Sorts the program's arguments between the window and the runner, and turns the runner's into one
 * TCommand or a line of error. Two constant tables, of commands and of modifiers with their
 * owners, drive the parser's setup, the checks and the messages. IsRunnerCommandLine and
 * NeedsDevices scan the raw arguments without the parser, so they can be asked before an
 * application object exists. ParseCommandLine runs QCommandLineParser, explains a failed parse
 * itself and otherwise leaves the checks to interpret. For --serve that step calls through
 * DeviceParts(), so the parts must be set before such a line is parsed.
 */
#include "cli/CommandLine.h"

#include "cli/DeviceParts.h"
#include "run/core/StartAt.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

struct CommandOption {
    QString Name;
    TCommandKind Kind;
    // Gives the option a value in the parser and makes interpret demand that value for
    // TCommand::File.
    bool TakesFile;
};

// Holds a row for each TCommandKind, which commandOf relies on: a new kind needs its row here and
// a larger array size. The order of rows is also the order in which clashing commands are named in
// the error.
const std::array<CommandOption, 8> Commands {{
    {u"check"_s, TCommandKind::Check, true},
    {u"build"_s, TCommandKind::Build, true},
    {u"run"_s, TCommandKind::Run, true},
    {u"all-off"_s, TCommandKind::AllOff, false},
    {u"check-outputs"_s, TCommandKind::CheckOutputs, true},
    {u"reset-emergency-stop"_s, TCommandKind::ResetEmergencyStop, false},
    {u"help"_s, TCommandKind::Help, false},
    {u"version"_s, TCommandKind::Version, false},
}};

// The modifiers, each with the commands it belongs to.
struct Modifier {
    QString Name;
    QList<TCommandKind> Owners;
    bool TakesValue;
};

// These names must stay above Modifiers: globals of one source file are initialized in the order
// they are defined, and the table copies the strings.
const QString Format = u"format"_s;
const QString Cycle = u"cycle"_s;
const QString Live = u"live"_s;
const QString Quiet = u"quiet"_s;
const QString Outputs = u"outputs"_s;
const QString Serve = u"serve"_s;
const QString ServeHost = u"serve-host"_s;
const QString Retry = u"retry"_s;
const QString Project = u"project"_s;
const QString WaitStart = u"wait-start"_s;
const QString Mqtt = u"mqtt"_s;
const QString StartAt = u"start-at"_s;
constexpr int LongestRetry = 86400; // a day
const std::array<Modifier, 12> Modifiers {{
    {Format, {TCommandKind::Build, TCommandKind::Run}, true},
    {Cycle, {TCommandKind::Run}, false},
    {Live, {TCommandKind::Run}, false},
    {Quiet, {TCommandKind::Run}, false},
    {Outputs, {TCommandKind::Run, TCommandKind::AllOff}, true},
    {Serve, {TCommandKind::Run}, true},
    {ServeHost, {TCommandKind::Run}, true},
    {Retry, {TCommandKind::AllOff}, true},
    {Project, {TCommandKind::CheckOutputs}, true},
    {WaitStart, {TCommandKind::Run}, false},
    {Mqtt, {TCommandKind::Run}, true},
    {StartAt, {TCommandKind::Run}, true},
}};

// Returns a reference into the constant table, so it stays valid after the call. The fallback to
// the first row merely completes the function, as each declared kind has a row.
const CommandOption &commandOf(TCommandKind kind)
{
    for (const CommandOption &command : Commands)
        if (command.Kind == kind)
            return command;
    return Commands.front();
}

// Compares whole names, so "--builder" is not "--build": after the matching "build" comes "e", not
// "=". The size test keeps the index behind the name within the argument.
bool namesCommand(QStringView argument)
{
    if (!argument.startsWith(u"--"))
        return false;
    const QStringView name = argument.mid(2);
    for (const CommandOption &command : Commands) {
        const QString &n = command.Name;
        // "--build" or "--build=FILE"
        if (name == n || (name.startsWith(n) && name.size() > n.size() && name[n.size()] == u'='))
            return true;
    }
    return false;
}

// Qt's own options, which QApplication takes out of the window's command
// line: those that take a value (as the next argument or after "="), then
// those that do not.
const std::array<QStringView, 12> QtValueOptions {u"platform", u"platformpluginpath", u"platformtheme", u"plugin",
    u"qwindowgeometry", u"qwindowicon", u"qwindowtitle", u"session", u"display", u"geometry", u"style", u"stylesheet"};
const std::array<QStringView, 4> QtFlags {u"reverse", u"widgetcount", u"nograb", u"dograb"};

// How many arguments from `at` are one of Qt's options: 0 when none.
qsizetype qtOptionLength(const QStringList &arguments, qsizetype at)
{
    const QStringView argument = arguments[at];
    if (!argument.startsWith(u'-') || argument.startsWith(u"--"))
        return 0;
    const QStringView name = argument.mid(1);
    for (const QStringView option : QtValueOptions) {
        // A value option that comes last has no value to take and counts as none of Qt's, so
        // IsRunnerCommandLine then treats it as foreign.
        if (name == option)
            return at + 1 < arguments.size() ? 2 : 0;
        // A longer name with the same beginning passes by: for "-stylesheet=a.qss" the entry
        // "style" finds "s" where "=" should be, and the loop goes on to "stylesheet".
        if (name.startsWith(option) && name.size() > option.size() && name[option.size()] == u'=')
            return 1;
    }
    const bool flag = std::find(QtFlags.begin(), QtFlags.end(), name) != QtFlags.end();
    return flag ? 1 : 0;
}

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

// The option's single value, or the reason there is none. A value that looks
// like an option is taken for a forgotten file name: "--check --live" names
// no file "--live" (a file of that name is given as ./--live).
std::optional<QString> singleValue(const QCommandLineParser &parser, const QString &option, QString &error)
{
    // The parser collects a value for each time the option is given, so two values mean a repeated
    // option, even when they are equal. The list is empty when the option came last with nothing
    // after it, which is how ParseCommandLine finds a missing value.
    const QStringList values = parser.values(option);
    if (values.size() > 1) {
        error = quoted(u"--"_s + option) + u" указан больше одного раза"_s;
        return std::nullopt;
    }
    // An empty value, as in "--outputs=", is refused too, so a string this function returns is
    // never empty. The checks of command.Serve in interpret rest on that. A lone "-" passes as a
    // name.
    if (values.isEmpty() || values.front().isEmpty() || (values.front().startsWith(u'-') && values.front() != u"-")) {
        if (option == Format)
            error = u"после «--format» нужен вид: text, csv или json (для --run: text или jsonl)"_s;
        else if (option == Serve)
            error = u"после «--serve» нужен порт: [АДРЕС:]ПОРТ"_s;
        else if (option == Retry)
            error = u"после «--retry» нужно число секунд"_s;
        else if (option == StartAt)
            error = u"после «--start-at» нужно время: ГГГГ-ММ-ДДTЧЧ:ММ:СС или +СЕКУНДЫ"_s;
        else
            error = u"после "_s + quoted(u"--"_s + option) + u" нужно имя файла"_s;
        return std::nullopt;
    }
    return values.front();
}

// The value of --format, looked up among the forms the command offers.
template<typename Format, std::size_t N>
bool readFormat(const QString &value, const std::array<std::pair<QString, Format>, N> &forms, Format &format,
    const QString &unknownText, QString &error)
{
    // The match is exact and respects case, so "CSV" is unknown. On failure `format` keeps what it
    // held and the quoted value takes the place of %1 in the message.
    const auto known
        = std::find_if(forms.begin(), forms.end(), [&](const auto &entry) { return entry.first == value; });
    if (known == forms.end()) {
        error = unknownText.arg(quoted(value));
        return false;
    }
    format = known->second;
    return true;
}

bool readTableFormat(const QString &value, TTableFormat &format, QString &error)
{
    static const std::array<std::pair<QString, TTableFormat>, 3> forms {{
        {u"text"_s, TTableFormat::Text},
        {u"csv"_s, TTableFormat::Csv},
        {u"json"_s, TTableFormat::Json},
    }};
    return readFormat(value, forms, format, u"неизвестный вид таблицы %1: нужен text, csv или json"_s, error);
}

bool readRunFormat(const QString &value, TRunLineFormat &format, QString &error)
{
    static const std::array<std::pair<QString, TRunLineFormat>, 2> forms {{
        {u"text"_s, TRunLineFormat::Text},
        {u"jsonl"_s, TRunLineFormat::Jsonl},
    }};
    return readFormat(value, forms, format, u"неизвестный вид строк прогона %1: нужен text или jsonl"_s, error);
}

// The error for a modifier given without a command it belongs to.
QString misplaced(const Modifier &modifier)
{
    // For --outputs, which has two owners, the text ends in "«--run» или «--all-off»".
    QStringList owners;
    for (const TCommandKind owner : modifier.Owners)
        owners.append(quoted(u"--"_s + commandOf(owner).Name));
    return quoted(u"--"_s + modifier.Name) + u" бывает только с "_s + owners.join(u" или "_s);
}

std::optional<TCommand> interpret(const QCommandLineParser &parser, QString &error)
{
    // The checks below stop at the first fault, with its text in `error`, so their order decides
    // which of several faults the user hears about.
    TCommand command;
    // --help and --version answer whatever else is given.
    for (const TCommandKind kind : {TCommandKind::Help, TCommandKind::Version}) {
        // Returns before the checks for clashing commands and stray arguments; with both options
        // given, --help wins. An unknown option still fails earlier, in the parser.
        if (parser.isSet(commandOf(kind).Name)) {
            command.Kind = kind;
            return command;
        }
    }

    QStringList given;
    for (const CommandOption &option : Commands) {
        if (!parser.isSet(option.Name))
            continue;
        given.append(u"--"_s + option.Name);
        // With several commands given the last row of the table would win here; the size checks on
        // `given` below make sure Kind is used for exactly one.
        command.Kind = option.Kind;
    }
    if (given.isEmpty()) {
        // "--cycle show.lpt": a modifier that came without its command.
        for (const Modifier &modifier : Modifiers) {
            // --live alone is no misplaced modifier, since the window takes it as well; such a
            // line gets the general error about a missing command.
            if (parser.isSet(modifier.Name) && modifier.Name != Live) {
                error = misplaced(modifier);
                return std::nullopt;
            }
        }
        error = u"не указана команда"_s;
        return std::nullopt;
    }
    if (given.size() > 1) {
        error = u"команды "_s + given.join(u", "_s) + u" нельзя давать вместе"_s;
        return std::nullopt;
    }
    // A command's file is the value of its option, not a positional argument, so in "--check a.lpt
    // b.lpt" the second name is left over and refused.
    if (!parser.positionalArguments().isEmpty()) {
        error = u"лишний аргумент "_s + quoted(parser.positionalArguments().front());
        return std::nullopt;
    }
    const CommandOption &chosen = commandOf(command.Kind);
    if (chosen.TakesFile) {
        const std::optional<QString> file = singleValue(parser, chosen.Name, error);
        if (!file)
            return std::nullopt;
        command.File = *file;
    }

    // The reset names the address of the runner it is for, not one of its own.
    const bool resetAddress = command.Kind == TCommandKind::ResetEmergencyStop;
    for (const Modifier &modifier : Modifiers) {
        // The table lists --run as the sole owner of --serve, so without this exemption the reset
        // would be refused as misplaced. --serve-host gets no exemption and stays refused for the
        // reset.
        if (resetAddress && modifier.Name == Serve)
            continue;
        if (parser.isSet(modifier.Name) && !modifier.Owners.contains(command.Kind)) {
            error = misplaced(modifier);
            return std::nullopt;
        }
    }
    if (parser.isSet(Outputs)) {
        const std::optional<QString> file = singleValue(parser, Outputs, error);
        if (!file)
            return std::nullopt;
        command.OutputsFile = *file;
    }
    if (parser.isSet(Format)) {
        const std::optional<QString> format = singleValue(parser, Format, error);
        if (!format)
            return std::nullopt;
        // Past the ownership check the command is --run or --build, and each has its own set of
        // forms: "jsonl" is good for the first, "csv" for the second.
        if (command.Kind == TCommandKind::Run ? !readRunFormat(*format, command.Lines.Format, error)
                                              : !readTableFormat(*format, command.Format, error))
            return std::nullopt;
    }
    command.Cycle = parser.isSet(Cycle);
    command.Live = parser.isSet(Live);
    command.Lines.Quiet = parser.isSet(Quiet);
    command.WaitStart = parser.isSet(WaitStart);
    if (parser.isSet(Retry)) {
        const std::optional<QString> retry = singleValue(parser, Retry, error);
        if (!retry)
            return std::nullopt;
        // Six digits at most keep toInt() from overflowing, and the limit then does the rest:
        // "86400" passes, "86401" and "999999" do not. "+5" fails the pattern, while "-5" was
        // already refused by singleValue as looking like an option.
        static const QRegularExpression digits(u"^[0-9]{1,6}$"_s);
        if (!digits.match(*retry).hasMatch() || retry->toInt() > LongestRetry) {
            error = u"неверное число секунд "_s + quoted(*retry)
                + u" после «--retry»: нужно от 0 до %1"_s.arg(LongestRetry);
            return std::nullopt;
        }
        command.Retry = std::chrono::seconds(retry->toInt());
    }
    if (parser.isSet(Project)) {
        const std::optional<QString> project = singleValue(parser, Project, error);
        if (!project)
            return std::nullopt;
        command.Project = *project;
    }
    if (parser.isSet(Serve)) {
        const std::optional<QString> serve = singleValue(parser, Serve, error);
        if (!serve)
            return std::nullopt;
        command.Serve = *serve;
    }
    // The reset reaches the runner through its page's API.
    if (command.Kind == TCommandKind::ResetEmergencyStop && command.Serve.isEmpty()) {
        // Has to come after --serve was read above; an empty Serve can here only mean that the
        // option was not given.
        error = u"для «--reset-emergency-stop» нужен адрес страницы прогона: --serve [АДРЕС:]ПОРТ"_s;
        return std::nullopt;
    }
    if (parser.isSet(Mqtt)) {
        const std::optional<QString> file = singleValue(parser, Mqtt, error);
        if (!file)
            return std::nullopt;
        command.MqttFile = *file;
    }
    if (parser.isSet(StartAt)) {
        const std::optional<QString> at = singleValue(parser, StartAt, error);
        if (!at)
            return std::nullopt;
        // The present moment is passed in, so it is taken while the command line is parsed, not
        // when the run begins.
        command.StartAt = run::ParseStartAt(*at, run::WallClockMilliseconds(), error);
        if (!command.StartAt)
            return std::nullopt;
    }
    // One start at a moment, or one at each press: not both.
    if (command.StartAt && command.WaitStart) {
        error = u"«--start-at» и «--wait-start» вместе не бывают"_s;
        return std::nullopt;
    }
    if (parser.isSet(ServeHost) && command.Serve.isEmpty()) {
        error = u"«--serve-host» бывает только с «--serve»"_s;
        return std::nullopt;
    }
    // Read by the page's own rules, in the program that serves it.
    if (!command.Serve.isEmpty()) {
        // ReadServe is a null pointer until SetDeviceParts fills it in, so the caller must route
        // lines with --serve by NeedsDevices first. The --serve-host values go in as a list,
        // without singleValue, because that option may be repeated. An empty text means success.
        error = DeviceParts().ReadServe(command.Serve, parser.values(ServeHost), command.ServeHosts);
        if (!error.isEmpty())
            return std::nullopt;
    }
    return command;
}

// The window's own options: "--live", and "--outputs FILE", "--serve [ADDRESS:]PORT",
// "--serve-host NAME" and "--mqtt FILE" with their value as the next argument or after "=".
qsizetype windowOptionLength(const QStringList &arguments, qsizetype i)
{
    const QString &argument = arguments[i];
    if (argument == u"--live")
        return 1;
    for (const QString &name : {u"--outputs"_s, u"--serve"_s, u"--serve-host"_s, u"--mqtt"_s}) {
        // Without a value after it the option still counts as the window's, one argument long,
        // unlike Qt's value options in qtOptionLength.
        if (argument == name)
            return i + 1 < arguments.size() ? 2 : 1;
        // The "=" is part of the comparison, so "--serve-host=pc" is not taken for "--serve".
        if (argument.startsWith(name + u'='))
            return 1;
    }
    return 0;
}

// main()'s arguments, before any application object exists.
QStringList argumentsOf(int argc, const char *const *argv)
{
    QStringList arguments;
    // The arguments arrive in the system's local encoding; the program's name stays at index 0,
    // where the scans and the parser expect it and skip it.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

bool IsRunnerCommandLine(const QStringList &arguments)
{
    // Turns true for an option neither Qt nor the window knows; the scan goes on, and the runner
    // then answers with an error.
    bool foreignOption = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--")
            break;
        if (namesCommand(argument))
            return true;
        if (const qsizetype qtOption = qtOptionLength(arguments, i); qtOption > 0) {
            // Steps over the option's value, so it is not judged as an argument; the loop's own
            // ++i does the last step. In "-style fusion show.lpt" the length is 2, i goes from 1
            // to 2, and the next argument looked at is show.lpt.
            i += qtOption - 1;
            continue;
        }
        if (const qsizetype windowOption = windowOptionLength(arguments, i); windowOption > 0) {
            i += windowOption - 1;
            continue;
        }
        // "-" is a name; anything else with a dash the window does not take.
        if (argument.startsWith(u'-') && argument != u"-")
            foreignOption = true;
    }
    return foreignOption;
}

bool IsRunnerCommandLine(int argc, const char *const *argv)
{
    return IsRunnerCommandLine(argumentsOf(argc, argv));
}

bool NeedsDevices(const QStringList &arguments)
{
    // --reset-emergency-stop need not be listed: interpret refuses it without --serve, which is.
    const QString names[] = {Outputs, Serve, ServeHost, Mqtt, commandOf(TCommandKind::CheckOutputs).Name};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        for (const QString &name : names) {
            const QString option = u"--"_s + name;
            if (arguments[i] == option || arguments[i].startsWith(option + u'='))
                return true;
        }
    }
    return false;
}

bool NeedsDevices(int argc, const char *const *argv)
{
    return NeedsDevices(argumentsOf(argc, argv));
}

TParsedCommandLine ParseCommandLine(const QStringList &arguments)
{
    // parse() is used below rather than process(), which would end the program itself on an error;
    // here the caller gets the error back.
    QCommandLineParser parser;
    // "-check" is no spelling of "--check": single dashes stay short options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Lets modifiers follow a file name, as in "--run show.lpt --cycle".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // A value name that is not empty is what makes QCommandLineOption expect a value, so the texts
    // here and below must not be emptied.
    for (const CommandOption &command : Commands)
        parser.addOption(command.TakesFile ? QCommandLineOption(command.Name, QString(), u"ФАЙЛ"_s)
                                           : QCommandLineOption(command.Name));
    for (const Modifier &modifier : Modifiers)
        parser.addOption(modifier.TakesValue ? QCommandLineOption(modifier.Name, QString(),
                             modifier.Name == Serve       ? u"ПОРТ"_s
                                 : modifier.Name == Retry ? u"СЕКУНДЫ"_s
                                                          : u"ВИД"_s)
                                             : QCommandLineOption(modifier.Name));

    TParsedCommandLine parsed;
    // The parser's own texts are English; ours name the same faults in Russian.
    if (!parser.parse(arguments)) {
        // Unknown names go first, as they are the one fault the parser names directly. "-check" is
        // split into single letters, so the error shows "-c" with one dash.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString &name = unknown.front();
            parsed.Error = u"неизвестный параметр "_s + quoted((name.size() == 1 ? u"-"_s : u"--"_s) + name);
            return parsed;
        }
        // The other faults are a value that is missing or one too many, and the parser reports
        // them just as text. Both tables are therefore searched again for the option at fault.
        QStringList withValue;
        QStringList withoutValue;
        for (const CommandOption &command : Commands)
            (command.TakesFile ? withValue : withoutValue).append(command.Name);
        for (const Modifier &modifier : Modifiers)
            (modifier.TakesValue ? withValue : withoutValue).append(modifier.Name);
        for (const QString &option : withValue) {
            // singleValue is called for the error it writes; the value itself is dropped.
            if (parser.isSet(option) && !singleValue(parser, option, parsed.Error))
                return parsed;
        }
        // A value given to an option that takes none ("--cycle=yes").
        for (const QString &flag : withoutValue) {
            for (const QString &argument : arguments) {
                if (argument.startsWith(u"--"_s + flag + u'=')) {
                    parsed.Error = quoted(u"--"_s + flag) + u" пишется без значения"_s;
                    return parsed;
                }
            }
        }
        parsed.Error = u"неверный параметр"_s;
        return parsed;
    }
    // Command stays empty when interpret refuses, and Error then holds the reason.
    parsed.Command = interpret(parser, parsed.Error);
    return parsed;
}

} // namespace cli
