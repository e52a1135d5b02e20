#include "cli/CommandLine.h"

#include "BuildSettings.h"

#include <QCommandLineParser>

#include <array>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

const QString Check = u"check"_s;
const QString Build = u"build"_s;
const QString Run = u"run"_s;
const QString AllOff = u"all-off"_s;
const QString Help = u"help"_s;
const QString Version = u"version"_s;
const QString Format = u"format"_s;
const QString Cycle = u"cycle"_s;
const QString Live = u"live"_s;

const std::array<QString, 6> Commands {Check, Build, Run, AllOff, Help, Version};
const std::array<QString, 3> FileCommands {Check, Build, Run};

bool namesCommand(QStringView argument)
{
    if (!argument.startsWith(u"--"))
        return false;
    const QStringView name = argument.mid(2);
    for (const QString &command : Commands) {
        if (name == command)
            return true;
        // "--build=FILE"
        if (name.startsWith(command) && name.size() > command.size() && name[command.size()] == u'=')
            return true;
    }
    return false;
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
            error = u"после «--format» нужен вид: text, csv или json"_s;
        else
            error = u"после "_s + quoted(u"--"_s + option) + u" нужно имя файла"_s;
        return std::nullopt;
    }
    return values.front();
}

std::optional<TCommand> interpret(const QCommandLineParser &parser, QString &error)
{
    if (parser.isSet(Help)) {
        TCommand help;
        help.Kind = TCommandKind::Help;
        return help;
    }
    if (parser.isSet(Version)) {
        TCommand version;
        version.Kind = TCommandKind::Version;
        return version;
    }

    QStringList given;
    for (const QString &command : Commands)
        if (parser.isSet(command))
            given.append(u"--"_s + command);
    if (given.isEmpty()) {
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

    TCommand command;
    const QString name = given.front().mid(2);
    if (name == AllOff)
        command.Kind = TCommandKind::AllOff;
    else
        command.Kind = name == Check ? TCommandKind::Check : name == Build ? TCommandKind::Build : TCommandKind::Run;
    for (const QString &fileCommand : FileCommands) {
        if (name != fileCommand)
            continue;
        const std::optional<QString> file = singleValue(parser, fileCommand, error);
        if (!file)
            return std::nullopt;
        command.File = *file;
    }

    const auto onlyWith = [&](const QString &modifier, TCommandKind kind, const QString &owner) {
        if (!parser.isSet(modifier) || command.Kind == kind)
            return true;
        error = quoted(u"--"_s + modifier) + u" бывает только с "_s + quoted(u"--"_s + owner);
        return false;
    };
    if (!onlyWith(Format, TCommandKind::Build, Build) || !onlyWith(Cycle, TCommandKind::Run, Run)
        || !onlyWith(Live, TCommandKind::Run, Run))
        return std::nullopt;

    if (parser.isSet(Format)) {
        const std::optional<QString> format = singleValue(parser, Format, error);
        if (!format)
            return std::nullopt;
        if (*format == u"text")
            command.Format = TTableFormat::Text;
        else if (*format == u"csv")
            command.Format = TTableFormat::Csv;
        else if (*format == u"json")
            command.Format = TTableFormat::Json;
        else {
            error = u"неизвестный вид таблицы "_s + quoted(*format) + u": нужен text, csv или json"_s;
            return std::nullopt;
        }
    }
    command.Cycle = parser.isSet(Cycle);
    command.Live = parser.isSet(Live);
    return command;
}

} // namespace

bool IsRunnerCommandLine(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--")
            return false;
        if (namesCommand(arguments[i]))
            return true;
    }
    return false;
}

bool IsRunnerCommandLine(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return IsRunnerCommandLine(arguments);
}

TParsedCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-check" is no spelling of "--check": single dashes stay short options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QString file = u"ФАЙЛ"_s;
    parser.addOptions({
        QCommandLineOption(Check, QString(), file),
        QCommandLineOption(Build, QString(), file),
        QCommandLineOption(Run, QString(), file),
        QCommandLineOption(AllOff),
        QCommandLineOption(Help),
        QCommandLineOption(Version),
        QCommandLineOption(Format, QString(), u"ВИД"_s),
        QCommandLineOption(Cycle),
        QCommandLineOption(Live),
    });

    TParsedCommandLine parsed;
    // The parser's own texts are English; ours name the same faults in Russian.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString &name = unknown.front();
            parsed.Error = u"неизвестный параметр "_s + quoted((name.size() == 1 ? u"-"_s : u"--"_s) + name);
            return parsed;
        }
        for (const QString &option : {Check, Build, Run, Format}) {
            if (parser.isSet(option) && !singleValue(parser, option, parsed.Error))
                return parsed;
        }
        // A value given to an option that takes none ("--cycle=yes").
        for (const QString &flag : {AllOff, Help, Version, Cycle, Live}) {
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
          u"  lpt-channels [ФАЙЛ]\n"
          u"  lpt-channels --check ФАЙЛ\n"
          u"  lpt-channels --build ФАЙЛ [--format text|csv|json]\n"
          u"  lpt-channels --run ФАЙЛ [--cycle] [--live]\n"
          u"  lpt-channels --all-off\n"
          u"Подробнее: lpt-channels --help\n"_s;
}

QString HelpText()
{
    return u"Использование:\n"
           u"  lpt-channels [ФАЙЛ]\n"
           u"  lpt-channels --check ФАЙЛ\n"
           u"  lpt-channels --build ФАЙЛ [--format text|csv|json]\n"
           u"  lpt-channels --run ФАЙЛ [--cycle] [--live]\n"
           u"  lpt-channels --all-off\n"
           u"\n"
           u"Управление каналами релейной платы на параллельном порту. Без команды\n"
           u"открывается окно программы (с проектом ФАЙЛ, если он указан). Команды\n"
           u"работают без окна и без дисплея.\n"
           u"\n"
           u"Команды:\n"
           u"  --check ФАЙЛ    проверить файл проекта по тем же правилам, что и «Открыть»\n"
           u"  --build ФАЙЛ    построить расписание и вывести его: Канал, Старт, Финиш,\n"
           u"                  Длительность, в порядке построения\n"
           u"  --run ФАЙЛ      построить расписание и проиграть его по секундам\n"
           u"  --all-off       выключить все выходы платы\n"
           u"  --help          показать эту справку\n"
           u"  --version       показать версию\n"
           u"\n"
           u"Уточнения:\n"
           u"  --format ВИД    вид таблицы для --build: text (столбцы, по умолчанию),\n"
           u"                  csv (строка заголовка и строки через запятую) или json\n"
           u"                  (массив объектов с числами channel, start, finish, duration)\n"
           u"  --cycle         для --run: повторять проход, пока прогон не остановят\n"
           u"  --live          для --run: плата следует за лампами, как в прогоне на плате\n"
           u"\n"
           u"Прогон печатает строку в секунду: «Секунда N» — секунда расписания, за ней\n"
           u"через двоеточие «вкл» и «выкл» со списками каналов и «новый проход», если\n"
           u"проход начался заново; в конце «Стоп» (с каналами, которые выключил Стоп).\n"
           u"Прогон заканчивается как по команде «Стоп»: все выходы выключаются. SIGINT,\n"
           u"SIGTERM и SIGHUP останавливают прогон так же.\n"
           u"\n"
           u"Коды выхода:\n"
           u"  0      успешно\n"
           u"  1      иной сбой\n"
           u"  2      неверный вызов\n"
           u"  3      файл не читается (нет файла, это каталог, нет доступа)\n"
           u"  4      нет сведений о количестве каналов\n"
           u"  5      отсутствуют каналы\n"
           u"  6      файл повреждён\n"
           u"  7      все каналы выключены\n"
           u"  8      ни один канал не запускается после 0 канала\n"
           u"  9      не загружается библиотека порта\n"
           u"  10     в библиотеке порта нет функции записи\n"
           u"  128+N  остановлено сигналом N (129 SIGHUP, 130 SIGINT, 143 SIGTERM)\n"
           u"\n"
           u"Подробнее: man lpt-channels\n"_s;
}

QString VersionText()
{
    return u"lpt-channels "_s + QString::fromUtf8(LPT_VERSION) + u"\n"_s;
}

} // namespace cli
