#pragma once
// The remote page and API over one run: who may ask what (the tokens, the
// session cookie, the Origin), what each path answers, and the event stream.
// Everything runs on the thread of the run, from its event loop, as a button
// press does; no answer ever waits for a client.
#include "remote/HttpEndpoint.h"
#include "remote/RemoteAccess.h"
#include "remote/RemoteEvents.h"
#include "remote/RemoteRun.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace remote {

struct TServeAddress {
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = 0;
    QStringList Hosts; // more names it answers to ("--serve-host"), for a reverse proxy
};

// "[ADDRESS:]PORT": an IPv4 address, a bracketed IPv6 one, localhost, or
// none for 127.0.0.1. Port 0 takes any free port. Nothing for anything else.
std::optional<TServeAddress> ParseServeAddress(const QString &text);
// Why "--serve TEXT" names no address: for the runner and the window alike.
QString ServeAddressError(const QString &text);
// The page's address on the address it listens on, as given.
QString PageAddressOf(const QHostAddress &address, quint16 port);
// Said when it listens on every interface; empty otherwise.
QString ServeWarning(const QHostAddress &address, quint16 port);

class TRemoteServer : public QObject {
public:
    static constexpr qsizetype MostHeaderBytes = 16 * 1024;
    static constexpr qsizetype MostHeaders = 100;
    static constexpr qsizetype MostBodyBytes = 4 * 1024;
    static constexpr qsizetype MostPathBytes = 1024;

    TRemoteServer(TRemoteRun &run, TTokens tokens, QObject *parent = nullptr);
    ~TRemoteServer() override;

    QString Listen(const TServeAddress &address); // empty when listening
    quint16 Port() const { return m_endpoint.Port(); }
    // The page's address, for the window to show and copy.
    QString PageAddress() const;
    // Said when it listens on every interface; empty otherwise.
    QString Warning() const;
    int EventClients() const { return m_events.Count(); }

private:
    THttpAnswer Answer(const THttpRequest &request);
    THttpAnswer Api(const THttpRequest &request);
    THttpAnswer Login(const THttpRequest &request);
    THttpAnswer Command(const THttpRequest &request, TRole role);
    THttpAnswer GroupCommand(const QString &group, bool on, TRole role);
    void Publish(const TRemoteChange &change);

    TRemoteRun &m_run;
    TTokens m_tokens;
    TSessions m_sessions;
    TLoginThrottle m_throttle;
    std::uint64_t m_seq = 0;
    TServeAddress m_address;
    QStringList m_hostNames;
    THttpEndpoint m_endpoint;
    TRemoteEvents m_events; // after the endpoint: its WebSockets go first
};

} // namespace remote
