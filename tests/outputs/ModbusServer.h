#pragma once
// A real Modbus TCP server on 127.0.0.1 for the tests and benchmarks:
// Debian's pymodbus, run by modbus_server.py as a child process on a free port (or a port
// given, to restart a server where it was). Its coils are read back from the
// server's own store, and, as an independent client, through mbpoll. Every
// wait here is bounded.
#include "outputs/OutputsTestSupport.h"
#include "outputs/modbus/ModbusTimings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace modbustest {

class TChild;

struct TServerOptions {
    int Port = 0; // 0: a free one
    int Coils = 64;
    int DelayMs = 0; // answers that come this much later
    bool Silent = false; // accepts connections, never answers
    bool CloseAfterAnswer = false; // closes the connection after every answer
    QString Host = QStringLiteral("127.0.0.1"); // "::1": on IPv6
    bool CoilsOn = false; // starts with every coil on, as a module that kept its relays
};

class TModbusServer {
public:
    explicit TModbusServer(const TServerOptions &options = {});
    ~TModbusServer();
    TModbusServer(const TModbusServer &) = delete;
    TModbusServer &operator=(const TModbusServer &) = delete;

    bool Ready() const { return m_port > 0; }
    int Port() const { return m_port; }
    // Every coil from address 0 as '0'/'1'; empty when the server did not say.
    QString Coils();
    // The coils from `first`, `count` of them.
    QString Coils(int first, int count);
    // Write Multiple Coils requests served so far, and other writes; -1 when unknown.
    std::pair<int, int> Writes();
    // A discrete input (or a coil) set in the server's own store, as a
    // button pressed on the module; false when the server did not confirm.
    bool SetInput(int address, bool on);
    bool SetCoil(int address, bool on);
    // Killed at once (SIGKILL): the connection drops as when a module loses power.
    void Kill();
    // Started again on the same port, coils all off as after a restart
    // (all on with `coilsOn`: a module that kept them through a partition).
    bool Restart(bool coilsOn = false);

private:
    bool Start();
    QString Ask(const QString &command);

    TServerOptions m_options;
    std::unique_ptr<TChild> m_process;
    int m_port = 0;
};

struct TProgramOutcome {
    int Status = -1; // the exit status; -1 when it did not end in time
    QByteArray Out;
};
// Runs a program to its end (bounded), its standard output captured, its
// standard error dropped.
TProgramOutcome RunProgram(const QString &program, const QStringList &arguments, int boundMs);

// A program started in the background, killed if it has not ended when this goes.
class TProgram {
public:
    TProgram(const QString &program, const QStringList &arguments);
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;
    // Its next line of output within `boundMs`.
    std::optional<QString> ReadLine(int boundMs);
    // A line to its standard input.
    void WriteLine(const QString &line);
    // Its end within `boundMs`, as RunProgram gives it.
    TProgramOutcome Finish(int boundMs);

private:
    std::unique_ptr<TChild> m_child;
};

// Timings short enough that a fault shows within a second, long enough for
// a loaded machine's loopback: requests 300 ms, connect 500 ms, failure
// after 600 ms, tries 50 ms apart, Reach 1.5 s, an ending's switch-off 500 ms.
TModbusTimings ShortTimings();

using outputstest::WaitFor;

// The coils as mbpoll, an independent Modbus client, reads them: `count`
// coils from `first`, '0'/'1'; nullopt when mbpoll failed.
std::optional<QString> MbpollCoils(int port, int first, int count);
// The coils mbpoll printed, `count` of them; nullopt when it printed other than that.
std::optional<QString> MbpollBits(const QByteArray &out, int count);

// A bank of `count` coils as '0'/'1' with the ones at `on` (0-based) set.
QString Bits(int count, std::initializer_list<int> on);

} // namespace modbustest
