#pragma once
// Who is asking: the token a request carries (a bearer header from a script,
// or the session cookie the login form set), whether its Origin may send
// commands, and how long a client that keeps giving wrong tokens must wait.
// Plain rules over plain values, so that each is tested without a socket.
#include "remote/RemoteTokens.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace remote {

enum class TRole { None, View, Control };

using TClock = std::chrono::steady_clock;

// The name of the session cookie; its value is a random id, never a token.
inline constexpr char SessionCookie[] = "lpt_session";

// Which token `given` is; None for neither.
TRole RoleOfToken(const TTokens &tokens, const QByteArray &given);

// The token of an "Authorization: Bearer ..." value; empty when it is none.
QByteArray BearerToken(const QByteArray &authorization);

// The value of the cookie `name` in a Cookie header.
QByteArray CookieValue(const QByteArray &cookieHeader, const QByteArray &name);

// A command or an event stream is sent from a page of this server, or by a
// script: the Origin (scheme aside) names the Host it was sent to, or there
// is none and the request carries a bearer token. Anything else is another
// site's page using the browser's cookie.
bool OriginAllowed(const QByteArray &origin, const QByteArray &host, bool bearer);

// Sessions of the login form: a random id per login, held in memory only,
// for a bounded time and number.
class TSessions {
public:
    static constexpr auto Lifetime = std::chrono::hours(12);
    static constexpr int MostSessions = 64;

    QByteArray Open(TRole role, TClock::time_point now); // the new id
    TRole RoleOf(const QByteArray &id, TClock::time_point now);
    void Close(const QByteArray &id);

private:
    struct Session {
        TRole Role = TRole::None;
        TClock::time_point Opened;
    };
    // Keyed by the id's digest: a lookup tells nothing of the ids held.
    QHash<QByteArray, Session> m_sessions;
};

// Wrong tokens from one address are answered later, longer each time, so
// that noise costs its sender time and not the run. Only wrong ones wait: a
// right token is tried and answered at once whatever came before it (the
// tokens are 256 bits; no wait is needed against guessing them).
class TLoginThrottle {
public:
    static constexpr auto FirstWait = std::chrono::milliseconds(250);
    static constexpr auto LongestWait = std::chrono::milliseconds(8000);
    static constexpr auto Forget = std::chrono::minutes(15);
    static constexpr int MostAddresses = 4096;

    // A wrong token: the wait it earned (the answer is held that long).
    std::chrono::milliseconds Failed(const QString &address, TClock::time_point now);
    void Succeeded(const QString &address);

private:
    struct Record {
        int Failures = 0;
        TClock::time_point Last;
    };
    void Prune(TClock::time_point now);
    QHash<QString, Record> m_records;
};

} // namespace remote
