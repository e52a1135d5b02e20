#pragma once
// The runner's parts that reach beyond the board on the port: the modules
// and boards an outputs file names (Qt SerialBus, hidapi), the page of
// --serve (Qt Network, HttpServer, WebSockets) and the broker of --mqtt
// (libmosquitto). The lpt-channels command
// links none of them: it hands every command line that names them to the
// devices' program (cli/PrivateProgram.h), which fills them in first
// (cli/devices/Devices.h). In the command they stay empty, never reached.
#include "channels/core/ChannelNames.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTextStream;
class TChannelOutputs;
class TRunInputs;
class TRunSession;

namespace cli {

struct TCommand;

// The page of one run, its access keys read.
class TRunPage {
public:
    virtual ~TRunPage() = default;
    // Serves `session` on the command's address and says where on `err`;
    // false when it cannot, with why on `err`.
    virtual bool Serve(TRunSession &session, QTextStream &err) = 0;
};

// The MQTT broker of one run, its options file read.
class TRunBroker {
public:
    virtual ~TRunBroker() = default;
    // Tells the broker about `session` from now on; what becomes of the
    // connection is said on `err` as it comes.
    virtual void Follow(TRunSession &session, QTextStream &err) = 0;
};

struct TDeviceParts {
    // The values of --serve and --serve-host: why they name no address and
    // names (empty when they do), the names in `hosts`.
    QString (*ReadServe)(const QString &serve, const QStringList &hostValues, QStringList &hosts) = nullptr;
    // The modules and boards of an outputs file, or nothing with the fault
    // said on `err` and its status in `status`.
    std::optional<std::unique_ptr<TChannelOutputs>> (*OpenOutputs)(const QString &file, QTextStream &err, int &status)
        = nullptr;
    // cli/CheckOutputs.h
    int (*CheckOutputs)(const QString &file, const TChannelNames &names, QTextStream &out, QTextStream &err) = nullptr;
    // The inputs of an outputs file that OpenOutputs took, being read; null when it has none.
    std::unique_ptr<TRunInputs> (*OpenInputs)(const QString &file) = nullptr;
    // --reset-emergency-stop: the reset through the API of the runner that serves `command.Serve`.
    int (*ResetEmergencyStop)(const TCommand &command, QTextStream &err) = nullptr;
    // The page of a run of `command`, or null when its keys cannot be
    // trusted (said on `err`): nothing is served, nothing played.
    std::unique_ptr<TRunPage> (*Page)(const TCommand &command, QTextStream &err) = nullptr;
    // The broker of --mqtt, or null when its options file cannot be used
    // (said on `err`, its status in `status`): nothing is played.
    std::unique_ptr<TRunBroker> (*Broker)(const TCommand &command, QTextStream &err, int &status) = nullptr;
};

const TDeviceParts &DeviceParts();
// Set once, before anything is run.
void SetDeviceParts(const TDeviceParts &parts);

} // namespace cli
