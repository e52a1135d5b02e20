#include "cli/CommandLine.h"

#include "BuildSettings.h"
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
    bool TakesFile;
};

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

const CommandOption &commandOf(TCommandKind kind)
{
    for (const CommandOption &command : Commands)
        if (command.Kind == kind)
            return command;
    return Commands.front();
}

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
        if (name == option)
            return at + 1 < arguments.size() ? 2 : 0;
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
    const QStringList values = parser.values(option);
    if (values.size() > 1) {
        error = quoted(u"--"_s + option) + u" указан больше одного раза"_s;
        return std::nullopt;
    }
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
    QStringList owners;
    for (const TCommandKind owner : modifier.Owners)
        owners.append(quoted(u"--"_s + commandOf(owner).Name));
    return quoted(u"--"_s + modifier.Name) + u" бывает только с "_s + owners.join(u" или "_s);
}

std::optional<TCommand> interpret(const QCommandLineParser &parser, QString &error)
{
    TCommand command;
    // --help and --version answer whatever else is given.
    for (const TCommandKind kind : {TCommandKind::Help, TCommandKind::Version}) {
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
        command.Kind = option.Kind;
    }
    if (given.isEmpty()) {
        // "--cycle show.lpt": a modifier that came without its command.
        for (const Modifier &modifier : Modifiers) {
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
        if (argument == name)
            return i + 1 < arguments.size() ? 2 : 1;
        if (argument.startsWith(name + u'='))
            return 1;
    }
    return 0;
}

// main()'s arguments, before any application object exists.
QStringList argumentsOf(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

bool IsRunnerCommandLine(const QStringList &arguments)
{
    bool foreignOption = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--")
            break;
        if (namesCommand(argument))
            return true;
        if (const qsizetype qtOption = qtOptionLength(arguments, i); qtOption > 0) {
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
    QCommandLineParser parser;
    // "-check" is no spelling of "--check": single dashes stay short options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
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
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString &name = unknown.front();
            parsed.Error = u"неизвестный параметр "_s + quoted((name.size() == 1 ? u"-"_s : u"--"_s) + name);
            return parsed;
        }
        QStringList withValue;
        QStringList withoutValue;
        for (const CommandOption &command : Commands)
            (command.TakesFile ? withValue : withoutValue).append(command.Name);
        for (const Modifier &modifier : Modifiers)
            (modifier.TakesValue ? withValue : withoutValue).append(modifier.Name);
        for (const QString &option : withValue) {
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
    parsed.Command = interpret(parser, parsed.Error);
    return parsed;
}

QString UsageText(const QString &error)
{
    return u"lpt-channels: "_s + error
        + u"\n"
          u"Использование:\n"
          u"  lpt-channels [--live] [--outputs ФАЙЛ] [--serve [АДРЕС:]ПОРТ] [--mqtt ФАЙЛ] [ФАЙЛ]\n"
          u"  lpt-channels --check ФАЙЛ\n"
          u"  lpt-channels --build ФАЙЛ [--format text|csv|json]\n"
          u"  lpt-channels --run ФАЙЛ [--cycle] [--live] [--quiet] [--format text|jsonl] [--outputs ФАЙЛ]\n"
          u"                     [--serve [АДРЕС:]ПОРТ] [--mqtt ФАЙЛ] [--start-at ВРЕМЯ]\n"
          u"  lpt-channels --all-off [--outputs ФАЙЛ]\n"
          u"  lpt-channels --check-outputs ФАЙЛ\n"
          u"Подробнее: lpt-channels --help\n"_s;
}

QString HelpText()
{
    return u"Использование:\n"
           u"  lpt-channels [--live] [--outputs ФАЙЛ] [--serve [АДРЕС:]ПОРТ] [--mqtt ФАЙЛ] [ФАЙЛ]\n"
           u"  lpt-channels --check ФАЙЛ\n"
           u"  lpt-channels --build ФАЙЛ [--format text|csv|json]\n"
           u"  lpt-channels --run ФАЙЛ [--cycle] [--live] [--quiet] [--format text|jsonl] [--outputs ФАЙЛ]\n"
           u"                     [--serve [АДРЕС:]ПОРТ] [--wait-start] [--mqtt ФАЙЛ] [--start-at ВРЕМЯ]\n"
           u"  lpt-channels --all-off [--outputs ФАЙЛ] [--retry СЕКУНДЫ]\n"
           u"  lpt-channels --check-outputs ФАЙЛ [--project ФАЙЛ]\n"
           u"  lpt-channels --reset-emergency-stop --serve [АДРЕС:]ПОРТ\n"
           u"\n"
           u"Управление каналами релейной платы на параллельном порту. Без команды\n"
           u"открывается окно программы (с проектом ФАЙЛ, если он указан; с --live\n"
           u"в нём отмечен «Прогон на плате»). Имя файла, начинающееся с дефиса, пишите\n"
           u"как ./-ФАЙЛ или после «--». Команды работают без окна и без дисплея.\n"
           u"\n"
           u"Команды:\n"
           u"  --check ФАЙЛ    проверить, что прогон начнётся: файл проекта по правилам\n"
           u"                  «Открыть», расписание по правилам «Построить»; о похожем на\n"
           u"                  опечатку (неизвестный ключ, нет раздела канала) предупредить\n"
           u"  --build ФАЙЛ    построить расписание и вывести его: Канал, Старт, Финиш,\n"
           u"                  Длительность (и Имя, если у каналов есть имена), в порядке\n"
           u"                  построения\n"
           u"  --run ФАЙЛ      построить расписание и проиграть его по секундам\n"
           u"  --all-off       выключить все выходы платы\n"
           u"  --check-outputs ФАЙЛ\n"
           u"                  прочитать файл выходов и связаться с каждым модулем и платой\n"
           u"                  в нём, ничего не записывая: по строке на каждый (вид, адрес,\n"
           u"                  каналы, доступен или почему нет) и каждый вход (где, что\n"
           u"                  делает, «не нажата», «нажата» или «недоступна»)\n"
           u"  --reset-emergency-stop\n"
           u"                  сбросить аварийный стоп прогона, запущенного с --serve на\n"
           u"                  том же АДРЕС:ПОРТ (через его API, с ключом управления)\n"
           u"  --help          показать эту справку\n"
           u"  --version       показать версию\n"
           u"ФАЙЛ «-» — проект читается со стандартного ввода.\n"
           u"\n"
           u"Уточнения:\n"
           u"  --format ВИД    для --build: text (столбцы, по умолчанию), csv (строка\n"
           u"                  заголовка и строки через запятую) или json (объект: rows —\n"
           u"                  строки с числами channel, start, finish, duration;\n"
           u"                  left_out — каналы вне расписания с причиной inactive или\n"
           u"                  unreachable; length — длина расписания в секундах; с именами\n"
           u"                  каналов — name в строках и groups — группы проекта);\n"
           u"                  для --run: text (по умолчанию) или jsonl (объект JSON\n"
           u"                  в строке: second, switched_on, switched_off, new_pass, on;\n"
           u"                  в конце end, reason; первой строкой names и groups, если\n"
           u"                  у каналов есть имена или в проекте есть группы)\n"
           u"  --cycle         для --run: повторять проход, пока прогон не остановят\n"
           u"  --live          для --run: плата следует за лампами, как в прогоне на плате\n"
           u"  --quiet         для --run: печатать только секунды, в которые что-то\n"
           u"                  изменилось, и конец\n"
           u"  --outputs ФАЙЛ  для --run и --all-off (и для окна): выходы не на плате порта,\n"
           u"                  а на релейных модулях и платах из файла выходов (Modbus TCP,\n"
           u"                  USB HID, RS-485 Modbus RTU, GPIO)\n"
           u"  --retry СЕКУНДЫ для --all-off: модули и платы, не подтвердившие выключение,\n"
           u"                  пробовать снова каждую секунду, пока не подтвердят или не\n"
           u"                  выйдет время (по умолчанию 0: не пробовать)\n"
           u"  --project ФАЙЛ  для --check-outputs: рядом с каналами каждого модуля\n"
           u"                  назвать каналы проекта, у которых есть имя\n"
           u"  --serve [АДРЕС:]ПОРТ\n"
           u"                  для окна и для --run: страница и API управления прогоном на\n"
           u"                  http://АДРЕС:ПОРТ/ (по умолчанию и для localhost адрес\n"
           u"                  127.0.0.1); доступ только с ключом из\n"
           u"                  ~/.config/lpt-channels/remote-*.token; запрос с чужим именем\n"
           u"                  в заголовке Host отклоняется (421)\n"
           u"  --wait-start    для --run: ждать, все выходы выключены, пуска от входа\n"
           u"                  Action=start или со страницы; после прогона ждать снова\n"
           u"  --serve-host ИМЯ\n"
           u"                  с --serve: ещё имя, на которое отвечает страница (например,\n"
           u"                  обратного прокси); можно повторить или дать список через запятую\n"
           u"  --mqtt ФАЙЛ     для окна и для --run: сообщать о прогоне брокеру MQTT из файла\n"
           u"                  (раздел [MQTT]: Host, Port, TLS, CAFile, ClientId, Prefix,\n"
           u"                  Username, PasswordFile, Discovery=homeassistant; Control=1 —\n"
           u"                  принимать от него команды)\n"
           u"  --start-at ВРЕМЯ\n"
           u"                  для --run: начать прогон в эту секунду системных часов:\n"
           u"                  ГГГГ-ММ-ДДTЧЧ:ММ:СС (можно с Z или +03:00) или +СЕКУНДЫ\n"
           u"                  (с начала целой секунды); время, прошедшее больше чем на\n"
           u"                  секунду, не ждут: прогон не начинается\n"
           u"\n"
           u"Прогон печатает строку в секунду: «Секунда N» — секунда расписания, за ней\n"
           u"через двоеточие «вкл» и «выкл» со списками каналов и «новый проход», если\n"
           u"проход начался заново; в конце «Стоп» (с каналами, которые выключил Стоп).\n"
           u"У канала с именем оно стоит после номера: «вкл 5 «Насос 2», 6».\n"
           u"Если вывод не успевает их забирать, лишние строки пропускаются и вместо них\n"
           u"выводится «Пропущено строк: N»; прогон от этого не задерживается.\n"
           u"Если стандартный вывод закрыт или переполнен (читатель ушёл, диск полон),\n"
           u"прогон всё равно идёт до конца и плата следует расписанию; строки теряются,\n"
           u"в конце все выходы выключаются, и прогон, закончившийся сам, выходит с\n"
           u"кодом 1 и сообщением на стандартной ошибке.\n"
           u"Сообщения на стандартной ошибке (и сообщения Qt) тоже идут через очередь:\n"
           u"её читателя никто не ждёт, лишние пропускаются; одно и то же сообщение Qt\n"
           u"выводится один раз, а через 10 с — «… ещё N раз: СООБЩЕНИЕ».\n"
           u"Прогон заканчивается как по команде «Стоп»: все выходы выключаются. SIGINT,\n"
           u"SIGTERM, SIGHUP и SIGQUIT останавливают прогон так же. Под systemd\n"
           u"(Type=notify) прогон сообщает READY=1 после выключения всех выходов при\n"
           u"запуске и WATCHDOG=1 каждую секунду.\n"
           u"\n"
           u"Коды выхода:\n"
           u"  0      успешно\n"
           u"  1      иной сбой: не удалось записать в стандартный вывод\n"
           u"  2      неверный вызов\n"
           u"  3      файл не читается (нет файла, это каталог, нет доступа)\n"
           u"  4      нет сведений о количестве каналов\n"
           u"  5      отсутствуют каналы\n"
           u"  6      файл повреждён; для --check-outputs: ошибка в файле выходов;\n"
           u"         для --mqtt: ошибка в файле MQTT (3 — файл не читается)\n"
           u"  7      все каналы выключены\n"
           u"  8      ни один канал не запускается после 0 канала\n"
           u"  9      не загружается библиотека порта\n"
           u"  10     в библиотеке порта нет функции записи\n"
           u"  11     --all-off или --run --live без платы: порт не найден или занят, выходы\n"
           u"         только имитируются (имитация по INPOUT32_PORT=sim ошибкой не считается),\n"
           u"         или порт не принял записи; модуль или плата не подтвердили выключение\n"
           u"         (они названы); для --check-outputs: модуль или плата недоступны\n"
           u"  12     --serve: ключи доступа отклонены (файл или папка доступны другим,\n"
           u"         в файле не ровно один ключ) или адрес для страницы не открывается\n"
           u"  13     окно не открывается: нет дисплея\n"
           u"  14     аварийный стоп: вход Action=emergency-stop нажат или недоступен (он\n"
           u"         назван); с --wait-start прогон ждёт сброса; для --reset-emergency-stop:\n"
           u"         вход ещё нажат\n"
           u"  15     --start-at: время старта прошло больше чем на секунду\n"
           u"  128+N  остановлено сигналом N (129 SIGHUP, 130 SIGINT, 131 SIGQUIT,\n"
           u"         143 SIGTERM)\n"
           u"\n"
           u"Подробнее: man lpt-channels\n"_s;
}

QString VersionText()
{
    return u"lpt-channels "_s + QString::fromUtf8(LPT_VERSION) + u"\n"_s;
}

} // namespace cli
