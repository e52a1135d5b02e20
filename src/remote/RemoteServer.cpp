/*
 * Turns each HTTP request into an answer and each change of the run into an event for the
 * connected WebSockets. Requests enter at Answer, which checks sizes and Host, then sends "/api/"
 * paths to Api and looks the others up among the page's files. Api settles the role and passes on
 * to Login, a read-only answer or Command. Commands are checked at once but carried out in a Later
 * callback, which builds its own response. Publish numbers changes with m_seq, and a new WebSocket
 * first gets a snapshot bearing the current number.
 */
#include "remote/RemoteServer.h"

#include "channels/core/ChannelStates.h"
#include "remote/RemoteJson.h"
#include "remote/RemotePage.h"
#include "remote/ServeHosts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace remote {

namespace {

constexpr QByteArrayView JsonType = "application/json; charset=utf-8";

THttpAnswer json(int status, const QByteArray &body)
{
    THttpAnswer answer;
    answer.Response = {status, JsonType.toByteArray(), body, {{"Cache-Control", "no-store"}}};
    return answer;
}

THttpAnswer error(int status, const QString &message)
{
    return json(status, ErrorJson(message));
}

THttpAnswer notFound()
{
    return error(404, u"Нет такого адреса."_s);
}

THttpAnswer unauthorized()
{
    THttpAnswer answer = error(401, u"Нужен ключ доступа."_s);
    answer.Response.Headers.push_back({"WWW-Authenticate", "Bearer"});
    return answer;
}

// A wrong token: the answer waits, longer for each one from that address.
THttpAnswer wrongToken(std::chrono::milliseconds wait)
{
    THttpAnswer answer = error(401, u"Неверный ключ доступа."_s);
    // Only noted in the answer: nothing sleeps here, as that would hold up the run on the same
    // thread.
    answer.Delay = wait;
    return answer;
}

// The same headers on everything: no other site may frame, sniff or script
// the page, and it loads nothing from anywhere else.
void secure(THttpResponse &response)
{
    // Inline scripts and styles are blocked too, so the page's code and styling have to stay in
    // files of their own, served from here.
    response.Headers.push_back({"Content-Security-Policy",
        "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
        "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"});
    response.Headers.push_back({"X-Content-Type-Options", "nosniff"});
    response.Headers.push_back({"X-Frame-Options", "DENY"});
    response.Headers.push_back({"Referrer-Policy", "no-referrer"});
    response.Headers.push_back({"Cross-Origin-Resource-Policy", "same-origin"});
}

// Reads the login token from a JSON or a form body. `valid` tells whether the body had a form that
// is understood, not whether the token is right: a form without the field is valid and gives an
// empty token.
QByteArray tokenOfBody(const THttpRequest &request, bool &valid)
{
    valid = true;
    // Compared by prefix below, because parameters such as "; charset=utf-8" may follow the type.
    const QByteArray type = request.Header("content-type").toLower();
    if (type.startsWith("application/json")) {
        QJsonParseError parseError {};
        const QJsonDocument document = QJsonDocument::fromJson(request.Body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()
            || !document.object().value(u"token"_s).isString()) {
            valid = false;
            return {};
        }
        return document.object().value(u"token"_s).toString().toUtf8();
    }
    if (type.startsWith("application/x-www-form-urlencoded")) {
        const QUrlQuery form(QString::fromUtf8(request.Body));
        return form.queryItemValue(u"token"_s, QUrl::FullyDecoded).toUtf8();
    }
    valid = false;
    return {};
}

// A command as read from a path, not yet checked against the run. Channel stays 0 for commands
// that address no channel.
struct TOrder {
    TRemoteCommand Command = TRemoteCommand::Stop;
    int Channel = 0;
    int Seconds = 0; // a pulse's; 0 when not given or not a number
};

// A pulse's seconds: "?seconds=S", or {"seconds": S} in a JSON body.
int secondsOf(const THttpRequest &request)
{
    const QUrlQuery query(QString::fromUtf8(request.Query));
    // A "seconds" in the query wins even when it is no number: "?seconds=abc" gives 0 without a
    // look at the body.
    if (query.hasQueryItem(u"seconds"_s))
        return query.queryItemValue(u"seconds"_s).toInt();
    const QJsonDocument document = QJsonDocument::fromJson(request.Body);
    const QJsonValue seconds = document.isObject() ? document.object().value(u"seconds"_s) : QJsonValue();
    // Whole numbers only: 5 and 5.0 give 5. For 2.5 toInt() falls back to 0, the comparison fails
    // and the result is 0.
    return seconds.isDouble() && seconds.toDouble() == static_cast<double>(seconds.toInt()) ? seconds.toInt() : 0;
}

std::optional<TOrder> commandOfPath(const THttpRequest &request)
{
    const QByteArray &path = request.Path;
    if (path == "/api/v1/run/start")
        return TOrder {TRemoteCommand::Start, 0, 0};
    if (path == "/api/v1/run/pause")
        return TOrder {TRemoteCommand::Pause, 0, 0};
    if (path == "/api/v1/run/stop")
        return TOrder {TRemoteCommand::Stop, 0, 0};
    if (path == "/api/v1/outputs/all-off")
        return TOrder {TRemoteCommand::AllOff, 0, 0};
    if (path == "/api/v1/emergency-stop/reset")
        return TOrder {TRemoteCommand::ResetEmergencyStop, 0, 0};
    // Takes 1 to 999 without a leading zero, so "/channels/07/on" is no address; IsChannelNumber
    // then decides which of these numbers exist.
    static const QRegularExpression channelPath(u"^/api/v1/channels/([1-9][0-9]{0,2})/(on|off|pulse)$"_s);
    const QRegularExpressionMatch match = channelPath.match(QString::fromLatin1(path));
    if (!match.hasMatch())
        return std::nullopt;
    const int channel = match.captured(1).toInt();
    if (!IsChannelNumber(channel))
        return std::nullopt;
    if (match.captured(2) == u"pulse"_s)
        return TOrder {TRemoteCommand::ChannelPulse, channel, secondsOf(request)};
    return TOrder {match.captured(2) == u"on"_s ? TRemoteCommand::ChannelOn : TRemoteCommand::ChannelOff, channel, 0};
}

// "/api/v1/groups/NAME/on": the group's name (percent-encoded UTF-8) and On.
std::optional<std::pair<QString, bool>> groupCommandOfPath(const QByteArray &path)
{
    static const QByteArray prefix = "/api/v1/groups/";
    if (!path.startsWith(prefix))
        return std::nullopt;
    const bool on = path.endsWith("/on");
    if (!on && !path.endsWith("/off"))
        return std::nullopt;
    // For "/api/v1/groups/A%20B/on" the length is 23 - 15 - 3 = 5, which leaves "A%20B".
    const QByteArray encoded = path.mid(prefix.size(), path.size() - prefix.size() - (on ? 3 : 4));
    // Looked for before decoding: a further path segment is turned away, while a name may still
    // hold a slash written as %2F.
    if (encoded.isEmpty() || encoded.contains('/'))
        return std::nullopt;
    return std::pair {QString::fromUtf8(QByteArray::fromPercentEncoding(encoded)), on};
}

} // namespace

std::optional<TServeAddress> ParseServeAddress(const QString &text)
{
    // Captures the host, which may be missing, and the port: "[::1]:8080" gives "[::1]" and
    // "8080". An IPv6 address needs its brackets, since its colons could not be told from the one
    // before the port.
    static const QRegularExpression form(u"^(?:(\\[[0-9A-Fa-f:.]+\\]|[0-9.]+|localhost):)?([0-9]{1,5})$"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    TServeAddress serve;
    bool ok = false;
    const uint port = match.captured(2).toUInt(&ok);
    // Five digits reach 99999, so the limit is checked before the cast: 70000 gives nothing
    // instead of wrapping to 4464.
    if (!ok || port > 65535)
        return std::nullopt;
    serve.Port = static_cast<quint16>(port);
    QString host = match.captured(1);
    if (host == u"localhost"_s)
        return serve; // loopback only, as without an address
    if (!host.isEmpty()) {
        const bool bracketed = host.startsWith(u'[');
        if (bracketed)
            host = host.mid(1, host.size() - 2);
        QHostAddress address;
        const auto expected = bracketed ? QHostAddress::IPv6Protocol : QHostAddress::IPv4Protocol;
        // Four dotted parts: "10.1" is no shorthand here.
        if (!address.setAddress(host) || address.protocol() != expected || (!bracketed && host.count(u'.') != 3))
            return std::nullopt;
        serve.Address = address;
    }
    return serve;
}

QString ServeAddressError(const QString &text)
{
    return u"неверный адрес для «--serve»: «%1»; нужен [АДРЕС:]ПОРТ, например 8080 или 0.0.0.0:8080"_s.arg(text);
}

QString PageAddressOf(const QHostAddress &address, quint16 port)
{
    // Both arguments go into one arg() call, so a "%2" inside the address text would not be taken
    // for the port's place.
    return u"http://%1:%2/"_s.arg(AddressText(address), QString::number(port));
}

QString ServeWarning(const QHostAddress &address, quint16 port)
{
    if (address != QHostAddress(QHostAddress::AnyIPv4) && address != QHostAddress(QHostAddress::AnyIPv6))
        return {};
    return u"Внимание: страница управления открыта на всех сетевых интерфейсах этой машины: её адрес может "
           u"открыть любой, кто достаёт до порта %1 по сети (ключ доступа по-прежнему нужен). Только для этой "
           u"машины: --serve localhost:%1."_s.arg(port);
}

// Keeps a reference to the run, so the run must outlive the server. The endpoint gets two
// callbacks: one answers requests, the other takes over a WebSocket once it is open.
TRemoteServer::TRemoteServer(TRemoteRun &run, TTokens tokens, QObject *parent)
    : QObject(parent),
      m_run(run),
      m_tokens(std::move(tokens)),
      m_endpoint([this](const THttpRequest &request) { return Answer(request); },
          [this](std::unique_ptr<QWebSocket> webSocket, QTcpSocket *socket, int) {
              // The snapshot carries the number of the last change it includes. After 7 changes a
              // new client starts with seq 7, and the next event is built with 8, so a client can
              // notice a gap.
              QJsonObject snapshot = StatusJson(m_run);
              snapshot.insert(u"seq"_s, static_cast<qint64>(m_seq));
              m_events.Add(std::move(webSocket), socket, QString::fromUtf8(Compact(snapshot)));
          })
{
    // Both signals share Publish and so one sequence of numbers. With `this` as context the
    // connections end with the server.
    connect(&m_run, &TRemoteRun::SecondPlayed, this, [this](const TRemoteChange &change) { Publish(change); });
    connect(&m_run, &TRemoteRun::Changed, this, [this](const TRemoteChange &change) { Publish(change); });
}

TRemoteServer::~TRemoteServer() = default;

// Opens the port only when both tokens are there. An empty result means success, so empty tokens
// have to come with an Error; LoadOrCreateTokens sets them together.
QString TRemoteServer::Listen(const TServeAddress &address)
{
    if (m_tokens.Control.isEmpty() || m_tokens.View.isEmpty())
        return m_tokens.Error;
    // Stored before the endpoint opens, because Answer checks the Host of the first request
    // against m_hostNames.
    m_address = address;
    m_hostNames = ServeHostNames(address.Address, address.Hosts);
    return m_endpoint.Listen(address.Address, address.Port);
}

QString TRemoteServer::PageAddress() const
{
    // The port is asked of the endpoint, as m_address.Port may be the 0 that stands for any free
    // one.
    return PageAddressOf(m_address.Address, Port());
}

QString TRemoteServer::Warning() const
{
    return ServeWarning(m_address.Address, Port());
}

void TRemoteServer::Publish(const TRemoteChange &change)
{
    // Counted even with no client connected, so the number tells how many changes there were, not
    // how many events were sent. The JSON is built only when someone will get it.
    ++m_seq;
    if (m_events.Count() > 0)
        m_events.Broadcast(QString::fromUtf8(Compact(EventJson(m_run, change, m_seq))));
}

// The first test that fails decides the answer. Host is checked before the path is looked at, so a
// request under a foreign name reaches neither the page nor the API.
THttpAnswer TRemoteServer::Answer(const THttpRequest &request)
{
    THttpAnswer answer;
    if (request.HeaderBytes > MostHeaderBytes || request.Headers.size() > MostHeaders)
        answer = error(431, u"Заголовки запроса слишком велики."_s);
    else if (request.Body.size() > MostBodyBytes)
        answer = error(413, u"Тело запроса слишком велико."_s);
    else if (!request.Headers.contains("host"))
        answer = error(400, u"Неверный запрос: нет заголовка Host."_s);
    else if (!HostAllowed(request.Header("host"), m_hostNames))
        answer = error(421,
            u"Имя в заголовке Host не принадлежит этой странице управления; другое имя (например, обратного "
            u"прокси) добавляет «--serve-host ИМЯ»."_s);
    else if (request.Path.size() > MostPathBytes)
        answer = error(414, u"Адрес слишком длинный."_s);
    else if (request.Path.startsWith("/api/"))
        answer = Api(request);
    else if (request.Method == "GET" || request.Method == "HEAD") {
        // These files need no token, unlike everything in Api but the login. A WebSocket is
        // refused here, since a page file cannot answer it.
        const std::optional<TPageFile> file = PageFile(request.Path);
        if (file && !request.WebSocket)
            answer.Response = {200, file->ContentType, file->Body, {{"Cache-Control", "no-cache"}}};
        else
            answer = notFound();
    } else
        answer = notFound();
    // Covers the answers that are ready now. A Later callback makes its response after this has
    // run and must call secure itself.
    secure(answer.Response);
    return answer;
}

// Finds out who asks before saying whether a path exists. A bearer token takes precedence: when
// one is sent, the session cookie is not consulted.
THttpAnswer TRemoteServer::Api(const THttpRequest &request)
{
    const bool post = request.Method == "POST";
    const QByteArray bearer = BearerToken(request.Header("authorization"));
    const QByteArray session = CookieValue(request.Header("cookie"), SessionCookie);
    const bool login = post && request.Path == "/api/v1/login";
    if (bearer.isEmpty() && session.isEmpty() && !login)
        return unauthorized();
    // Another site's page may send a form or open a WebSocket here with the
    // browser's cookie; the Origin tells it apart.
    if ((post || request.WebSocket)
        && !OriginAllowed(request.Header("origin"), request.Header("host"), !bearer.isEmpty()))
        return error(403, u"Запрос с чужой страницы отклонён."_s);
    // Comes after the Origin check, so a login is held to it like any other POST, but before the
    // role is determined, as a login has none yet.
    if (login)
        return Login(request);

    const auto now = TClock::now();
    TRole role = TRole::None;
    if (!bearer.isEmpty()) {
        role = RoleOfToken(m_tokens, bearer);
        if (role == TRole::None)
            return wrongToken(m_throttle.Failed(request.Peer, now));
        m_throttle.Succeeded(request.Peer);
    } else {
        // An unknown session id is not reported to the throttle; only wrong tokens are.
        role = m_sessions.RoleOf(session, now);
        // Handled before the role is tested, so logging out with a session that has already ended
        // still answers 200 and clears the cookie. With a bearer token this path ends in 404.
        if (post && request.Path == "/api/v1/logout") {
            m_sessions.Close(session);
            THttpAnswer answer = json(200, Compact({{u"role"_s, u"none"_s}}));
            // Max-Age=0 makes the browser drop the cookie; the Path must be the one given at
            // login, or the cookie would stay.
            answer.Response.Headers.push_back(
                {"Set-Cookie", QByteArray(SessionCookie) + "=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0"});
            return answer;
        }
    }
    if (role == TRole::None)
        return unauthorized();

    // Either role may listen. This is the only path that accepts a WebSocket; the constructor's
    // second callback then sends the snapshot.
    if (request.Method == "GET" && request.Path == "/api/v1/events") {
        if (!request.WebSocket)
            return error(400, u"Поток событий открывается как WebSocket."_s);
        THttpAnswer answer;
        answer.AcceptWebSocket = true;
        answer.Tag = static_cast<int>(role);
        return answer;
    }
    if (request.WebSocket)
        return notFound();
    if (request.Method == "GET" && request.Path == "/api/v1/status")
        return json(200, Compact(StatusJson(m_run)));
    if (request.Method == "GET" && request.Path == "/api/v1/timetable")
        return json(200, TimetableJson(m_run.Timetable(), m_run.Status().Names));
    if (request.Method == "GET" && request.Path == "/api/v1/session")
        return json(200, Compact({{u"role"_s, role == TRole::Control ? u"control"_s : u"view"_s}}));
    // Commands are reached by POST alone, so following a link cannot switch anything.
    if (post)
        return Command(request, role);
    return notFound();
}

// Trades a token for a session. A malformed body gives 400 and does not count as a failed try; a
// wrong token gives 401 and does.
THttpAnswer TRemoteServer::Login(const THttpRequest &request)
{
    const auto now = TClock::now();
    bool valid = false;
    const QByteArray token = tokenOfBody(request, valid);
    if (!valid)
        return error(400, u"Неверный запрос: ожидается ключ доступа."_s);
    const TRole role = RoleOfToken(m_tokens, token);
    if (role == TRole::None)
        return wrongToken(m_throttle.Failed(request.Peer, now));
    m_throttle.Succeeded(request.Peer);
    const QByteArray id = m_sessions.Open(role, now);
    THttpAnswer answer = json(200, Compact({{u"role"_s, role == TRole::Control ? u"control"_s : u"view"_s}}));
    // The cookie holds the session's id, not the token, and HttpOnly hides it from scripts.
    // Max-Age is taken from TSessions::Lifetime, so that the two are changed together.
    answer.Response.Headers.push_back({"Set-Cookie",
        QByteArray(SessionCookie) + '=' + id + "; HttpOnly; SameSite=Strict; Path=/; Max-Age="
            + QByteArray::number(std::chrono::seconds(TSessions::Lifetime).count())});
    return answer;
}

THttpAnswer TRemoteServer::GroupCommand(const QString &group, bool on, TRole role)
{
    // Tested before the group is looked up, so a view token cannot find out by 404 or 409 which
    // groups exist.
    if (role != TRole::Control)
        return error(403, u"Ключ просмотра не даёт управлять."_s);
    if (const TWhyNot why = m_run.GroupRefusal(group, on); !why.Allowed())
        return error(why.Code == TRunRefusal::NoGroup ? 404 : 409, why.Text);
    THttpAnswer answer;
    // Runs after this function has returned, hence the copies of group and on. The run may have
    // changed since GroupRefusal, so PerformGroup's own result decides between the new status and
    // an error.
    answer.Later = [this, group, on] {
        const TWhyNot why = m_run.PerformGroup(group, on);
        THttpResponse response = (why.Allowed() ? json(200, Compact(StatusJson(m_run)))
                                                : error(why.Code == TRunRefusal::NoGroup ? 404 : 409, why.Text))
                                     .Response;
        secure(response);
        return response;
    };
    return answer;
}

THttpAnswer TRemoteServer::Command(const THttpRequest &request, TRole role)
{
    // Group and channel addresses have different prefixes, so trying the group first takes nothing
    // from commandOfPath.
    if (const auto group = groupCommandOfPath(request.Path))
        return GroupCommand(group->first, group->second, role);
    const auto command = commandOfPath(request);
    if (!command)
        return notFound();
    if (role != TRole::Control)
        return error(403, u"Ключ просмотра не даёт управлять."_s);
    // Asked now so that a command that cannot be given is answered without being queued; Perform
    // may still fail later, and that gives 409 as well.
    if (const QString refusal = m_run.Refusal(command->Command, command->Channel, command->Seconds); !refusal.isEmpty())
        return error(409, refusal);
    // Given from the event loop, as a click is; the answer is the status after it.
    THttpAnswer answer;
    // The order is copied out of the optional, which is gone by the time this runs.
    answer.Later = [this, command = *command] {
        const QString failure = m_run.Perform(command.Command, command.Channel, command.Seconds);
        THttpResponse response
            = (failure.isEmpty() ? json(200, Compact(StatusJson(m_run))) : error(409, failure)).Response;
        secure(response);
        return response;
    };
    return answer;
}

} // namespace remote
