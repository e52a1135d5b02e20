/*
 * Stands in for an RS-485 bus with two child processes: socat joins two pseudo-terminals under
 * fixed names in a temporary directory, and a Python server answers on one of them. Plug starts
 * the two in that order and Unplug ends them, so a bus plugged back has the same device name. The
 * queries and setters go through Ask, one command line out and one answer line back. When no
 * proper answer comes, Ask returns an empty string, which its callers pass on as empty text, false
 * or -1.
 */
#include "outputs/RtuLine.h"

#include <QFileInfo>
#include <QThread>

using namespace Qt::StringLiterals;

namespace modbustest {

namespace {

constexpr int StartBoundMs = 10000; // a loaded machine starts Python slowly
constexpr int AnswerBoundMs = 3000;

} // namespace

TRtuLine::TRtuLine(const TLineOptions &options) : m_options(options)
{
    m_ready = Plug();
}

TRtuLine::~TRtuLine()
{
    Unplug();
}

QString TRtuLine::Device() const
{
    return m_dir.filePath(u"B"_s);
}

bool TRtuLine::Plug()
{
    if (!m_dir.isValid())
        return false;
    const QString serverEnd = m_dir.filePath(u"A"_s);
    m_socat = std::make_unique<TProgram>(QString::fromUtf8(LPT_SOCAT),
        QStringList {u"pty,raw,echo=0,link="_s + serverEnd, u"pty,raw,echo=0,link="_s + Device()});
    // The server opens its end by name, so both links must exist before it is started.
    const bool linked = WaitFor([&] { return QFileInfo::exists(serverEnd) && QFileInfo::exists(Device()); },
        std::chrono::milliseconds(StartBoundMs));
    if (!linked)
        return false;
    // --commands: answers on standard input, and ends with the test that started it.
    QStringList arguments {QString::fromUtf8(LPT_RTU_SERVER), u"--commands"_s, u"--device"_s, serverEnd, u"--baud"_s,
        QString::number(m_options.Baud)};
    for (const QString &unit : m_options.Units)
        arguments << u"--unit"_s << unit;
    m_server = std::make_unique<TProgram>(QString::fromUtf8(LPT_MODBUS_PYTHON), arguments);
    const std::optional<QString> line = m_server->ReadLine(StartBoundMs);
    // The first line is consumed here, so the first Ask reads its own answer and not this
    // greeting.
    m_ready = line && *line == u"ready"_s;
    return m_ready;
}

void TRtuLine::Unplug()
{
    m_server.reset();
    m_socat.reset();
    m_ready = false;
    // socat takes its links away as it ends; a SIGKILL leaves them.
    QFile::remove(m_dir.filePath(u"A"_s));
    QFile::remove(Device());
}

QString TRtuLine::Ask(const QString &command)
{
    if (!m_server)
        return {};
    m_server->WriteLine(command);
    const std::optional<QString> line = m_server->ReadLine(AnswerBoundMs);
    // The server repeats the command before its answer: "coils 3 0100" gives "0100" for "coils 3".
    // A late answer to some other command is therefore turned down, not taken for this one's.
    if (!line || !line->startsWith(command + u' '))
        return {};
    return line->mid(command.size() + 1);
}

QString TRtuLine::Coils(int unit, int count)
{
    return Ask(u"coils "_s + QString::number(unit)).left(count);
}

QString TRtuLine::Registers(int unit, int count)
{
    return Ask(u"registers "_s + QString::number(unit)).left(count);
}

bool TRtuLine::SetInput(int unit, int address, bool high)
{
    return Ask(u"input %1 %2 %3"_s.arg(unit).arg(address).arg(high ? 1 : 0)) == u"ok"_s;
}

bool TRtuLine::SetCoil(int unit, int address, bool high)
{
    return Ask(u"coil %1 %2 %3"_s.arg(unit).arg(address).arg(high ? 1 : 0)) == u"ok"_s;
}

int TRtuLine::Writes(int unit)
{
    const QString count = Ask(u"writes "_s + QString::number(unit));
    bool ok = false;
    const int n = count.toInt(&ok);
    // An empty answer does not parse as a number, so 0 means the server counted no writes.
    return ok ? n : -1;
}

std::optional<QString> MbpollRtuCoils(const QString &device, int unit, int count)
{
    // mbpoll takes even parity unless told; -0: addresses from 0; -1: one poll.
    const TProgramOutcome mbpoll = RunProgram(QString::fromUtf8(LPT_MBPOLL),
        {u"-m"_s, u"rtu"_s, u"-a"_s, QString::number(unit), u"-b"_s, u"9600"_s, u"-P"_s, u"none"_s, u"-t"_s, u"0"_s,
            u"-0"_s, u"-r"_s, u"0"_s, u"-c"_s, QString::number(count), u"-1"_s, device},
        AnswerBoundMs);
    if (mbpoll.Status != 0)
        return std::nullopt;
    return MbpollBits(mbpoll.Out, count);
}

} // namespace modbustest
