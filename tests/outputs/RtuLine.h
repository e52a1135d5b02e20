#pragma once
// Relay boards on an RS-485 bus for the tests and benchmarks: a pair of
// pseudo-terminals made by socat, Debian's pymodbus serial server
// (rtu_server.py) on one end with several units, the program's Device the
// other end. The bus can be unplugged (both gone, the device's name with
// them) and plugged back. Every wait here is bounded.
#include "outputs/ModbusServer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace modbustest {

struct TLineOptions {
    QStringList Units {QStringLiteral("1")}; // rtu_server.py's --unit specs: "3", "3:slow=150", "3:small"
    int Baud = 9600;
};

class TRtuLine {
public:
    explicit TRtuLine(const TLineOptions &options = {});
    ~TRtuLine();
    TRtuLine(const TRtuLine &) = delete;
    TRtuLine &operator=(const TRtuLine &) = delete;

    bool Ready() const { return m_ready; }
    // The program's end, for Device=.
    QString Device() const;
    // A unit's first `count` coils (or holding registers) as '0'/'1'; empty when the server did not say.
    QString Coils(int unit, int count);
    QString Registers(int unit, int count);
    // A unit's discrete input (or coil) set in the server's store, as a button wired to it; true once done.
    bool SetInput(int unit, int address, bool high);
    bool SetCoil(int unit, int address, bool high);
    // Write requests the unit served; -1 when unknown.
    int Writes(int unit);
    // The adapter pulled out: the pair and the server gone, the device's name with them.
    void Unplug();
    // Plugged back: a new pair under the same names, the boards all off as after power came back.
    bool Plug();

private:
    QString Ask(const QString &command);

    TLineOptions m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<TProgram> m_socat;
    std::unique_ptr<TProgram> m_server;
    bool m_ready = false;
};

// The coils of `unit` on `device` as mbpoll, an independent Modbus RTU
// client, reads them: `count` from address 0; nullopt when mbpoll failed.
std::optional<QString> MbpollRtuCoils(const QString &device, int unit, int count);

} // namespace modbustest
