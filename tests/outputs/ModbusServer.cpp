/*
 * Starts child processes on pipes and talks to them line by line: a Modbus server run by Python
 * that the tests drive and query, and programs run to their end, such as mbpoll. TChild owns the
 * process and both pipe ends, and the server and program classes hand it their reads, writes and
 * kills. A server counts as up once its "ready" line has given a port; after that each question is
 * one line written and one line read back. Reads are given a bound in milliseconds, and failures
 * come back as empty values, false or -1.
 */
#include "outputs/ModbusServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace modbustest {

namespace {

constexpr int StartBoundMs = 10000; // a loaded machine starts Python slowly
// For one answer of the server, and for mbpoll.
constexpr int AnswerBoundMs = 3000;

} // namespace

// The servers and mbpoll are started with fork and exec of our own rather
// than QProcess: Qt's process start runs the child on the parent's memory
// until exec, and the thread checker's state for the starting thread comes
// out of it broken, so every later lock of that thread would go unseen.
class TChild {
public:
    TChild(const QString &program, const QStringList &arguments)
    {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        // O_CLOEXEC keeps these descriptors out of children started later: one of them holding a
        // copy of a write end would keep the reader from ever seeing the end of output. The copies
        // dup2 makes in the child lack the flag, so its standard streams survive exec.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        // All allocation is done before fork: in the child of a threaded process a lock may be
        // held by a thread that no longer exists there, so the child makes plain system calls
        // only.
        std::vector<QByteArray> strings {program.toLocal8Bit()};
        for (const QString &argument : arguments)
            strings.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &s : strings)
            argv.push_back(s.data());
        // execv needs the closing null, and searches no PATH, so `program` has to be a path.
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends are closed here by now; with our own copy of its output's write end
        // open, ReadSome would never see the output end.
        m_in = in[1];
        m_out = out[0];
    }
    ~TChild()
    {
        Kill();
        if (m_in >= 0)
            ::close(m_in);
        if (m_out >= 0)
            ::close(m_out);
    }
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;

    bool Started() const { return m_pid > 0; }

    void Write(const QByteArray &bytes)
    {
        if (m_in >= 0) [[maybe_unused]]
            const ssize_t written = ::write(m_in, bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    // The next whole line of output within `boundMs`.
    std::optional<QString> ReadLine(int boundMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // The buffer is looked at before the pipe: if one read brought "a\nb\n", this call
            // returns "a" and the next returns "b" without polling.
            if (const qsizetype end = m_buffer.indexOf('\n'); end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return QString::fromUtf8(line).trimmed();
            }
            // The bound covers the whole line, not each read: of 3000 ms with 2990 gone, the next
            // poll gets 10.
            const int left = boundMs - static_cast<int>(timer.elapsed());
            if (left <= 0 || !ReadSome(left))
                return std::nullopt;
        }
    }

    // Everything until the child closes its output, within `boundMs`.
    std::optional<QByteArray> ReadAll(int boundMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const int left = boundMs - static_cast<int>(timer.elapsed());
            if (left <= 0)
                return std::nullopt;
            // ReadSome fails both on a timeout and at the end of output; m_closed tells them
            // apart, so partial output is never returned as whole.
            if (!ReadSome(left))
                return m_closed ? std::optional<QByteArray>(m_buffer) : std::nullopt;
        }
    }

    // The exit status, waiting at most `boundMs`; -1 when it did not end.
    int Wait(int boundMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_pid > 0) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                // A child ended by a signal has no exit status and gives -1 too. The status is not
                // kept: once reaped, a second Wait also returns -1.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (timer.elapsed() >= boundMs)
                return -1;
            QThread::msleep(5);
        }
        return -1;
    }

    void Kill()
    {
        // Must come before the signal: kill with a pid of -1 would go to every process we may
        // signal.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // Once reaped, the pid may be given to another process, so it is forgotten at once.
        m_pid = -1;
    }

private:
    // Appends what one read gives, at most 4096 bytes. False on a timeout, at the end of output or
    // on a read error; the latter two set m_closed for good.
    bool ReadSome(int boundMs)
    {
        if (m_out < 0 || m_closed)
            return false;
        pollfd fd {m_out, POLLIN, 0};
        if (::poll(&fd, 1, boundMs) <= 0)
            return false;
        char chunk[4096];
        const ssize_t got = ::read(m_out, chunk, sizeof chunk);
        if (got <= 0) {
            m_closed = true;
            return false;
        }
        m_buffer.append(chunk, got);
        return true;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_closed = false;
    QByteArray m_buffer;
};

TModbusServer::TModbusServer(const TServerOptions &options) : m_options(options)
{
    Start();
}

TModbusServer::~TModbusServer()
{
    Kill();
}

bool TModbusServer::Start()
{
    // --commands: answers on standard input, and ends with the test that started it.
    QStringList arguments {QString::fromUtf8(LPT_MODBUS_SERVER), u"--commands"_s, u"--port"_s,
        QString::number(m_options.Port), u"--coils"_s, QString::number(m_options.Coils), u"--delay-ms"_s,
        QString::number(m_options.DelayMs)};
    if (m_options.Silent)
        arguments.append(u"--silent"_s);
    if (m_options.CloseAfterAnswer)
        arguments.append(u"--close-after-answer"_s);
    arguments << u"--host"_s << m_options.Host;
    if (m_options.CoilsOn)
        arguments.append(u"--coils-on"_s);
    m_process = std::make_unique<TChild>(QString::fromUtf8(LPT_MODBUS_PYTHON), arguments);
    if (!m_process->Started())
        return false;
    // Lines before "ready" (an answer to nothing) are skipped.
    for (;;) {
        // Each line gets the whole bound anew. A child that exits early closes its output, which
        // ends the wait at once.
        const std::optional<QString> line = m_process->ReadLine(StartBoundMs);
        if (!line)
            return false;
        if (line->startsWith(u"ready "_s)) {
            m_port = line->mid(6).toInt();
            // With port 0 asked for, this is the port the server reported, kept for later starts.
            m_options.Port = m_port;
            return m_port > 0;
        }
    }
}

QString TModbusServer::Ask(const QString &command)
{
    if (!m_process)
        return {};
    m_process->Write((command + u'\n').toUtf8());
    const std::optional<QString> line = m_process->ReadLine(AnswerBoundMs);
    // The answer repeats the command: "set input 3 1" is answered "set input 3 1 ok", and "ok" is
    // returned. A line that answers something else gives an empty string.
    if (!line || !line->startsWith(command + u' '))
        return {};
    return line->mid(command.size() + 1);
}

QString TModbusServer::Coils()
{
    return Ask(u"coils"_s);
}

QString TModbusServer::Coils(int first, int count)
{
    const QString all = Coils();
    // A range past the end gives an empty string, not a shortened one: 8 coils from 60 need 68,
    // more than a bank of 64 has.
    return all.size() >= first + count ? all.mid(first, count) : QString();
}

std::pair<int, int> TModbusServer::Writes()
{
    const QStringList parts = Ask(u"writes"_s).split(u' ');
    // An empty answer splits into one empty part, so it ends here as well.
    if (parts.size() != 2)
        return {-1, -1};
    return {parts[0].toInt(), parts[1].toInt()};
}

bool TModbusServer::SetInput(int address, bool on)
{
    return Ask(u"set input %1 %2"_s.arg(address).arg(on ? 1 : 0)) == u"ok"_s;
}

bool TModbusServer::SetCoil(int address, bool on)
{
    return Ask(u"set coil %1 %2"_s.arg(address).arg(on ? 1 : 0)) == u"ok"_s;
}

void TModbusServer::Kill()
{
    // TChild's destructor kills and reaps. m_port stays, so Port() still names the dead server's
    // address and Restart can take it up.
    m_process.reset();
}

bool TModbusServer::Restart(bool coilsOn)
{
    Kill();
    const int port = m_port;
    // Ready() is false until Start has heard "ready" again.
    m_port = 0;
    m_options.Port = port;
    m_options.CoilsOn = coilsOn;
    // The port may take a moment to be free again; a few tries, bounded.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Start())
            return true;
        Kill();
        QThread::msleep(50);
    }
    return false;
}

TModbusTimings ShortTimings()
{
    using namespace std::chrono_literals;
    TModbusTimings timings;
    // The fault tests expect this value and FailureSpan in the message texts ("300 мс", "0.6 с"),
    // and their slow server answers after 700 ms to overrun it.
    timings.RequestTimeout = 300ms;
    timings.ConnectTimeout = 500ms;
    timings.FailureSpan = 600ms;
    timings.RetryInterval = 50ms;
    timings.ReachBound = 1500ms;
    timings.SwitchOffBound = 500ms;
    return timings;
}

TProgramOutcome RunProgram(const QString &program, const QStringList &arguments, int boundMs)
{
    // The temporary's destructor kills the program if it is still running after Finish.
    return TProgram(program, arguments).Finish(boundMs);
}

TProgram::TProgram(const QString &program, const QStringList &arguments)
    : m_child(std::make_unique<TChild>(program, arguments))
{ }

// Defined here, where TChild is complete; the header only declares it, and unique_ptr could not
// delete it there.
TProgram::~TProgram() = default;

std::optional<QString> TProgram::ReadLine(int boundMs)
{
    return m_child->Started() ? m_child->ReadLine(boundMs) : std::nullopt;
}

void TProgram::WriteLine(const QString &line)
{
    m_child->Write((line + u'\n').toUtf8());
}

TProgramOutcome TProgram::Finish(int boundMs)
{
    TProgramOutcome outcome;
    if (!m_child->Started())
        return outcome;
    // Output is drained before the wait: a child blocked on a full pipe would never exit. If the
    // reading runs out of time, Out stays empty.
    const std::optional<QByteArray> out = m_child->ReadAll(boundMs);
    outcome.Status = m_child->Wait(boundMs);
    if (out)
        outcome.Out = *out;
    return outcome;
}

std::optional<QString> MbpollCoils(int port, int first, int count)
{
    // -0: addresses from 0; -1: one poll; -t 0: coils.
    const TProgramOutcome mbpoll = RunProgram(QString::fromUtf8(LPT_MBPOLL),
        {u"-m"_s, u"tcp"_s, u"-p"_s, QString::number(port), u"-t"_s, u"0"_s, u"-0"_s, u"-r"_s, QString::number(first),
            u"-c"_s, QString::number(count), u"-1"_s, u"-o"_s, u"1"_s, u"127.0.0.1"_s},
        AnswerBoundMs);
    // Covers a run out of time too, as its status is -1.
    if (mbpoll.Status != 0)
        return std::nullopt;
    return MbpollBits(mbpoll.Out, count);
}

std::optional<QString> MbpollBits(const QByteArray &out, int count)
{
    // Lines "[N]: \tV", one per coil.
    QString bits;
    for (const QString &line : QString::fromUtf8(out).split(u'\n')) {
        const QString trimmed = line.trimmed();
        // "[4]: \t1" adds '1' and "[5]: \t0" adds '0'; mbpoll's other lines are passed over.
        if (trimmed.startsWith(u'[') && trimmed.contains(u"]:"_s))
            bits += trimmed.endsWith(u'1') ? u'1' : u'0';
    }
    if (bits.size() != count)
        return std::nullopt;
    return bits;
}

QString Bits(int count, std::initializer_list<int> on)
{
    QString bits(count, u'0');
    // Bits(8, {0, 2}) is "10100000"; each index must be below `count`.
    for (const int i : on)
        bits[i] = u'1';
    return bits;
}

} // namespace modbustest
