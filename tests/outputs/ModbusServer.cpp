#include "outputs/ModbusServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace modbustest {

namespace {

constexpr int StartBoundMs = 10000; // a loaded machine starts Python slowly
constexpr int AnswerBoundMs = 3000;

// The next whole line of the process's output, waiting at most `boundMs`.
std::optional<QString> readLine(QProcess &process, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine()) {
        const int left = boundMs - static_cast<int>(timer.elapsed());
        if (left <= 0 || process.state() != QProcess::Running || !process.waitForReadyRead(left))
            if (!process.canReadLine())
                return std::nullopt;
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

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
    m_process = std::make_unique<QProcess>();
    m_process->setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments {QString::fromUtf8(LPT_MODBUS_SERVER), u"--port"_s, QString::number(m_options.Port),
        u"--coils"_s, QString::number(m_options.Coils), u"--delay-ms"_s, QString::number(m_options.DelayMs)};
    if (m_options.Silent)
        arguments.append(u"--silent"_s);
    m_process->start(QString::fromUtf8(LPT_MODBUS_PYTHON), arguments);
    if (!m_process->waitForStarted(StartBoundMs))
        return false;
    // Lines before "ready" (an answer to nothing) are skipped.
    for (;;) {
        const std::optional<QString> line = readLine(*m_process, StartBoundMs);
        if (!line)
            return false;
        if (line->startsWith(u"ready "_s)) {
            m_port = line->mid(6).toInt();
            m_options.Port = m_port;
            return m_port > 0;
        }
    }
}

QString TModbusServer::Ask(const QString &command)
{
    if (!m_process || m_process->state() != QProcess::Running)
        return {};
    m_process->write((command + u'\n').toUtf8());
    m_process->waitForBytesWritten(AnswerBoundMs);
    const std::optional<QString> line = readLine(*m_process, AnswerBoundMs);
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
    return all.size() >= first + count ? all.mid(first, count) : QString();
}

std::pair<int, int> TModbusServer::Writes()
{
    const QStringList parts = Ask(u"writes"_s).split(u' ');
    if (parts.size() != 2)
        return {-1, -1};
    return {parts[0].toInt(), parts[1].toInt()};
}

void TModbusServer::Kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(AnswerBoundMs);
    m_process.reset();
}

bool TModbusServer::Restart()
{
    Kill();
    const int port = m_port;
    m_port = 0;
    m_options.Port = port;
    // The port may take a moment to be free again; a few tries, bounded.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Start())
            return true;
        if (m_process)
            m_process->kill(), m_process->waitForFinished(AnswerBoundMs);
        QThread::msleep(50);
    }
    return false;
}

bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        if (timer.elapsed() >= bound.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

std::optional<QString> MbpollCoils(int port, int first, int count)
{
    QProcess mbpoll;
    // -0: addresses from 0; -1: one poll; -t 0: coils.
    mbpoll.start(QString::fromUtf8(LPT_MBPOLL),
        {u"-m"_s, u"tcp"_s, u"-p"_s, QString::number(port), u"-t"_s, u"0"_s, u"-0"_s, u"-r"_s, QString::number(first),
            u"-c"_s, QString::number(count), u"-1"_s, u"-o"_s, u"1"_s, u"127.0.0.1"_s});
    if (!mbpoll.waitForFinished(AnswerBoundMs) || mbpoll.exitCode() != 0)
        return std::nullopt;
    // Lines "[N]: \tV", one per coil.
    QString bits;
    for (const QString &line : QString::fromUtf8(mbpoll.readAllStandardOutput()).split(u'\n')) {
        const QString trimmed = line.trimmed();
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
    for (const int i : on)
        bits[i] = u'1';
    return bits;
}

} // namespace modbustest
