/*
 * Supplies the functions through which the runner reaches devices and the network: the serve
 * address, the outputs file, the control page and the broker. UseDevices registers them in one
 * call, and the runner then calls them by pointer. The opened file leaves its inputs in a global
 * that openInputs hands on, so openOutputs has to run first. The page and the broker keep a
 * reference to the command, which must outlive them.
 */
#include "cli/devices/Devices.h"

#include "cli/CheckOutputs.h"
#include "cli/CommandLine.h"
#include "cli/DeviceParts.h"
#include "cli/ExitStatus.h"
#include "cli/devices/ResetEmergencyStop.h"
#include "mqtt/SessionMqtt.h"
#include "mqtt/core/MqttOptions.h"
#include "outputs/open/OpenOutputs.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTokens.h"
#include "remote/ServeHosts.h"
#include "remote/SessionRemote.h"
#include "run/core/RunSession.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// The address is judged first, so a bad one is reported before any fault in the host names. hosts
// is written only when the names parse; the result is the error's text, empty if ParseServeHosts
// sets none.
QString readServe(const QString &serve, const QStringList &hostValues, QStringList &hosts)
{
    if (!remote::ParseServeAddress(serve))
        return remote::ServeAddressError(serve);
    QString error;
    if (const std::optional<QStringList> names = remote::ParseServeHosts(hostValues, error))
        hosts = *names;
    return error;
}

// The inputs the file of the latest openOutputs named, until the run takes them:
// the file is read once for both.
std::unique_ptr<TRunInputs> g_openedInputs;

std::optional<std::unique_ptr<TChannelOutputs>> openOutputs(const QString &file, QTextStream &err, int &status)
{
    outputs::TOpenedOutputs opened = outputs::OpenOutputsFile(file);
    if (!opened.Outputs) {
        err << opened.Message << Qt::endl;
        // The status tells a file that could not be read from one that was read but not accepted.
        status = status::OutputsFileFault(opened.Outcome == outputs::TOutputsReadOutcome::Unreadable);
        return std::nullopt;
    }
    g_openedInputs = std::move(opened.Inputs);
    return std::move(opened.Outputs);
}

// The file's name is not needed, since openOutputs has read it already. The move empties the
// global, so a second call without a new openOutputs returns null.
std::unique_ptr<TRunInputs> openInputs(const QString &)
{
    return std::move(g_openedInputs);
}

// A remote Stop ends the run as Stop does; the page has no Start of its own
// unless the runner waits for one (--wait-start).
class TServedPage final : public TRunPage {
public:
    TServedPage(const TCommand &command, remote::TTokens tokens) : m_command(command), m_tokens(std::move(tokens)) { }

    bool Serve(TRunSession &session, QTextStream &err) override
    {
        TRemoteFrontEnd frontEnd;
        // The name is taken now and kept in the lambda: the file's name alone, without its folder.
        frontEnd.Project = [name = QFileInfo(m_command.File).fileName()] { return name; };
        frontEnd.StartsOnlyAtLaunch = !m_command.WaitStart;
        m_remoteRun = std::make_unique<TSessionRemote>(session, std::move(frontEnd));
        // The tokens are given away here, so one page object serves one time.
        m_server = std::make_unique<remote::TRemoteServer>(*m_remoteRun, std::move(m_tokens));
        // Dereferenced without a check: the address must have passed ParseServeAddress before, as
        // readServe has it do.
        remote::TServeAddress address = *remote::ParseServeAddress(m_command.Serve);
        address.Hosts = m_command.ServeHosts;
        // Listen returns the error's text, empty when the server listens. A warning, unlike an
        // error, is printed and the page is still served.
        if (const QString error = m_server->Listen(address); !error.isEmpty()) {
            err << error << Qt::endl;
            return false;
        }
        err << u"Страница управления: "_s << m_server->PageAddress() << Qt::endl;
        if (const QString warning = m_server->Warning(); !warning.isEmpty())
            err << warning << Qt::endl;
        return true;
    }

private:
    const TCommand &m_command;
    remote::TTokens m_tokens;
    // The server goes first: it follows the run through m_remoteRun.
    std::unique_ptr<TSessionRemote> m_remoteRun;
    std::unique_ptr<remote::TRemoteServer> m_server;
};

// The tokens are loaded before any page exists, so a failure there is said on err and ends in
// null, with no server started.
std::unique_ptr<TRunPage> page(const TCommand &command, QTextStream &err)
{
    remote::TTokens tokens = remote::LoadOrCreateTokens(remote::TokenFolder());
    if (!tokens.Error.isEmpty()) {
        err << tokens.Error << Qt::endl;
        return nullptr;
    }
    return std::make_unique<TServedPage>(command, std::move(tokens));
}

// The runner's broker: a run begins with the program, never from the broker.
class TFollowedBroker final : public TRunBroker {
public:
    TFollowedBroker(const TCommand &command, mqtt::TMqttOptions options)
        : m_command(command), m_options(std::move(options))
    { }

    void Follow(TRunSession &session, QTextStream &err) override
    {
        TRemoteFrontEnd frontEnd;
        frontEnd.Project = [name = QFileInfo(m_command.File).fileName()] { return name; };
        frontEnd.StartsOnlyAtLaunch = true;
        // The lambda keeps a reference to err, so the stream must live as long as m_followed,
        // which may speak at any time during the run.
        m_followed = std::make_unique<TSessionMqtt>(
            session, std::move(frontEnd), m_options, [&err](const QString &message) { err << message << Qt::endl; });
    }

private:
    const TCommand &m_command;
    mqtt::TMqttOptions m_options;
    std::unique_ptr<TSessionMqtt> m_followed;
};

std::unique_ptr<TRunBroker> broker(const TCommand &command, QTextStream &err, int &status)
{
    mqtt::TMqttOptionsRead read = mqtt::ReadMqttOptions(command.MqttFile, QSysInfo::machineHostName());
    if (!read.Options) {
        err << read.Message << Qt::endl;
        // Asks again whether the file can be read, to tell an unreadable file from one with wrong
        // contents.
        status = status::OutputsFileFault(!QFileInfo(command.MqttFile).isReadable());
        return nullptr;
    }
    return std::make_unique<TFollowedBroker>(command, std::move(*read.Options));
}

} // namespace

void UseDevices()
{
    // The parts are matched by position, so this order must follow the fields that SetDeviceParts
    // takes.
    SetDeviceParts({&readServe, &openOutputs, &CheckOutputs, &openInputs, &ResetEmergencyStop, &page, &broker});
}

} // namespace cli
