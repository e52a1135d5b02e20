#include "remote/HttpEndpoint.h"

#include "remote/RequestHead.h"
#include "remote/ServeHosts.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <deque>
#include <vector>

using namespace Qt::StringLiterals;

namespace remote {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 421:
        return "Misdirected Request";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    default:
        return {};
    }
}

// In the program's words: Qt's own are English in the runner, and
// translated in the window.
QString listenError(const QTcpServer &listener, const QHostAddress &address, quint16 port)
{
    const QString host = AddressText(address);
    const QString at = host + u':' + QString::number(port);
    QString why;
    switch (listener.serverError()) {
    case QAbstractSocket::AddressInUseError:
        why = u"адрес уже занят другой программой; укажите другой порт, например «--serve %1:%2»"_s.arg(
            host, QString::number(port < 65535 ? port + 1 : 8080));
        break;
    case QAbstractSocket::SocketAccessError:
        why = u"нет прав (порты ниже 1024 открывает только root); укажите порт от 1024, например «--serve %1:8080»"_s
                  .arg(host);
        break;
    case QAbstractSocket::SocketAddressNotAvailableError:
        why = u"у этой машины нет такого адреса"_s;
        break;
    default:
        why = listener.errorString();
        break;
    }
    return u"Не могу открыть страницу управления на %1: %2."_s.arg(at, why);
}

// What each connection is allowed: bytes received since the last answer, and
// time. A request larger than the socket's read buffer would stall there;
// it is refused as soon as the buffer is full, and a head with too many
// fields or bytes as soon as they have come.
class Guard : public QObject {
public:
    static constexpr QLatin1StringView Name {"lpt-connection-guard"};

    explicit Guard(QTcpSocket *socket) : QObject(socket), Peer(socket->peerAddress().toString()), m_socket(socket)
    {
        setObjectName(Name);
        m_deadline.setSingleShot(true);
        m_deadline.callOnTimeout(this, [this] { Close(); });
        Restart();
    }
    void Restart()
    {
        m_deadline.start(THttpEndpoint::IdleLimit);
        Since = std::chrono::steady_clock::now();
    }
    void Upgraded() { m_deadline.stop(); }
    // Also a connection whose request the server gave up parsing: it keeps
    // no signal of its own then, so it is ended here.
    void Close()
    {
        Closed = true;
        m_socket->abort();
        m_socket->deleteLater();
    }
    // Waiting for its client, or holding back the answer to a wrong token:
    // it may give way to a new connection.
    bool Idle() const { return !Closed && !Kept; }

    bool Held = false; // an answer is held back; later requests are ignored
    bool Kept = false; // a WebSocket, or a command being given
    bool Closed = false;
    const QString Peer;
    std::chrono::steady_clock::time_point Since; // connected, or answered last
    TRequestHead Head {THttpEndpoint::MostHeadFields, THttpEndpoint::MostHeadBytes};

private:
    QTcpSocket *m_socket;
    QTimer m_deadline;
};

Guard *guardOf(QTcpSocket *socket)
{
    // By name: Guard has no meta-object of its own to be found by.
    return socket ? static_cast<Guard *>(socket->findChild<QObject *>(Guard::Name, Qt::FindDirectChildrenOnly))
                  : nullptr;
}

void writeAndMaybeClose(QTcpSocket *socket, const THttpResponse &response, bool withBody, bool close)
{
    socket->write(ResponseBytes(response, withBody, close));
    // Into the kernel now, without waiting: an answer to Stop in the runner
    // is out before the program ends.
    socket->flush();
    if (close)
        socket->disconnectFromHost();
    else if (Guard *guard = guardOf(socket))
        guard->Restart();
}

// Qt HttpServer's own debug output prints whole requests, Authorization and
// Cookie headers with them: it stays off whatever QT_LOGGING_RULES says, so
// that no token reaches a log. Its warnings too: the only one a client can
// bring about is the one Qt says of every WebSocket upgrade we refuse
// ("WebSocket received but no slots connected…"), a line for each request
// of anyone without a token.
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void withoutServerDebug(QLoggingCategory *category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0
        || qstrncmp(category->categoryName(), "qt.websockets", 13) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
    if (qstrcmp(category->categoryName(), "qt.httpserver") == 0)
        category->setEnabled(QtWarningMsg, false);
}

void silenceServerDebug()
{
    static const bool installed = [] {
        previousFilter = QLoggingCategory::installFilter(&withoutServerDebug);
        return true;
    }();
    (void)installed;
}

} // namespace

QByteArray ResponseBytes(const THttpResponse &response, bool withBody, bool close)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + reasonPhrase(response.Status) + "\r\n";
    if (!response.ContentType.isEmpty())
        bytes += "Content-Type: " + response.ContentType + "\r\n";
    for (const auto &[name, value] : response.Headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(response.Body.size()) + "\r\n";
    if (close)
        bytes += "Connection: close\r\n";
    bytes += "\r\n";
    if (withBody)
        bytes += response.Body;
    return bytes;
}

class THttpEndpoint::Listener : public QTcpServer {
public:
    explicit Listener(QObject *parent) : QTcpServer(parent) { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (!MakeRoom()) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        socket->setReadBufferSize(ReadBufferBytes);
        new Guard(socket);
        // Before the server's own reader, so that a full buffer or a head
        // too large is seen first. The server takes all it is given but a
        // complete request's following bytes, and hands those on again
        // once that request is answered: the head sees each byte once.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            Guard *guard = guardOf(socket);
            const bool full = socket->bytesAvailable() >= ReadBufferBytes;
            // A WebSocket's frames are no head (the server also takes this
            // slot off an upgraded socket).
            const bool headTooLarge = guard && !guard->Kept
                && guard->Head.Feed(socket->peek(socket->bytesAvailable())) == TRequestHead::TProgress::TooLarge;
            if (!full && !headTooLarge)
                return;
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            THttpResponse tooLarge {
                431, "application/json; charset=utf-8", u"{\"error\":\"Запрос слишком велик.\"}"_s.toUtf8(), {}};
            writeAndMaybeClose(socket, tooLarge, true, true);
        });
        addPendingConnection(socket);
    }

private:
    // At the bound, the address that holds the most connections gives up the
    // one it left idle longest, so that one client's crowd of idle
    // connections cannot keep anyone else out; false when none is idle.
    bool MakeRoom()
    {
        std::vector<Guard *> open;
        for (QTcpSocket *socket : findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly))
            if (Guard *guard = guardOf(socket); guard && !guard->Closed)
                open.push_back(guard);
        if (open.size() < static_cast<std::size_t>(MostConnections))
            return true;
        QHash<QString, int> held;
        for (const Guard *guard : open)
            ++held[guard->Peer];
        Guard *given = nullptr;
        for (Guard *guard : open) {
            if (!guard->Idle())
                continue;
            const int holds = held.value(guard->Peer);
            if (!given || holds > held.value(given->Peer)
                || (holds == held.value(given->Peer) && guard->Since < given->Since))
                given = guard;
        }
        if (!given)
            return false;
        given->Close();
        return true;
    }
};

class THttpEndpoint::Server : public QAbstractHttpServer {
public:
    Server(THandler handler, TWebSocketTaker taker) : m_handler(std::move(handler)), m_taker(std::move(taker))
    {
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] { TakeWebSockets(); });
    }

    QString Listen(const QHostAddress &address, quint16 port)
    {
        auto *listener = new Listener(this);
        if (!listener->listen(address, port)) {
            QString error = listenError(*listener, address, port);
            delete listener;
            return error;
        }
        bind(listener);
        m_listener = listener;
        return {};
    }
    quint16 Port() const { return m_listener ? m_listener->serverPort() : 0; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        Guard *guard = guardOf(socket);
        const bool http10 = guard && guard->Head.Http10();
        if (guard)
            guard->Head.Reset();
        if (guard && guard->Held)
            return true;
        const THttpRequest ours = Convert(request, socket);
        THttpAnswer answer;
        try {
            answer = m_handler(ours);
        } catch (const std::exception &) {
            answer.Response = {
                503, "application/json; charset=utf-8", u"{\"error\":\"Внутренняя ошибка сервера.\"}"_s.toUtf8(), {}};
        }
        if (ours.WebSocket && answer.AcceptWebSocket) {
            if (guard) {
                guard->Upgraded();
                guard->Kept = true;
            }
            std::erase_if(m_upgrades, [](const Upgrade &upgrade) { return upgrade.Socket.isNull(); });
            m_upgrades.push_back({QPointer<QTcpSocket>(socket), answer.Tag});
            return true; // the server goes on with the handshake
        }
        if (ours.WebSocket) {
            m_refusal = answer.Response;
            return false; // the server refuses the upgrade through missingHandler
        }
        // HTTP/1.0 closes unless keep-alive was asked; HTTP/1.1 when close was.
        const QByteArray connection = ours.Header("connection").toLower();
        const bool close = connection.contains("close") || (http10 && !connection.contains("keep-alive"));
        Answer(socket, answer, ours.Method != "HEAD", close);
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        writeAndMaybeClose(socket, m_refusal, true, true);
    }

private:
    struct Upgrade {
        QPointer<QTcpSocket> Socket;
        int Tag = 0;
    };

    static THttpRequest Convert(const QHttpServerRequest &request, QTcpSocket *socket)
    {
        THttpRequest ours;
        ours.Method = methodName(request.method());
        ours.Path = request.url().path(QUrl::FullyEncoded).toUtf8();
        ours.Query = request.url().query(QUrl::FullyEncoded).toUtf8();
        for (const auto &[name, value] : request.headers()) {
            ours.Headers.insert(name.toLower(), value);
            ours.HeaderBytes += name.size() + value.size();
        }
        ours.Body = request.body();
        ours.Peer = socket->peerAddress().toString();
        ours.WebSocket = ours.Header("upgrade").toLower() == "websocket";
        return ours;
    }

    void Answer(QTcpSocket *socket, const THttpAnswer &answer, bool withBody, bool close)
    {
        if (answer.Later) {
            if (Guard *guard = guardOf(socket)) {
                guard->Held = true;
                guard->Kept = true;
                guard->Upgraded();
            }
            // Queued to the socket: a connection gone by then takes the call with it.
            QMetaObject::invokeMethod(
                socket,
                [socket, later = answer.Later, withBody] {
                    THttpResponse response;
                    try {
                        response = later();
                    } catch (const std::exception &) {
                        response = {503, "application/json; charset=utf-8",
                            u"{\"error\":\"Внутренняя ошибка сервера.\"}"_s.toUtf8(), {}};
                    }
                    writeAndMaybeClose(socket, response, withBody, true);
                },
                Qt::QueuedConnection);
            return;
        }
        if (answer.Delay <= std::chrono::milliseconds::zero()) {
            writeAndMaybeClose(socket, answer.Response, withBody, close);
            return;
        }
        if (Guard *guard = guardOf(socket)) {
            guard->Held = true;
            guard->Upgraded(); // the wait is ours, not the client's
        }
        QTimer::singleShot(answer.Delay, socket,
            [socket, response = answer.Response, withBody] { writeAndMaybeClose(socket, response, withBody, true); });
    }

    void TakeWebSockets()
    {
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> webSocket = nextPendingWebSocketConnection();
            if (!webSocket)
                continue;
            // The handshake of an upgrade we accepted: matched by the peer's port.
            QTcpSocket *socket = nullptr;
            int tag = 0;
            for (auto it = m_upgrades.begin(); it != m_upgrades.end();) {
                if (!it->Socket) {
                    it = m_upgrades.erase(it);
                    continue;
                }
                if (it->Socket->peerPort() == webSocket->peerPort()
                    && it->Socket->peerAddress() == webSocket->peerAddress()) {
                    socket = it->Socket;
                    tag = it->Tag;
                    m_upgrades.erase(it);
                    break;
                }
                ++it;
            }
            if (!socket) {
                webSocket->abort();
                continue;
            }
            m_taker(std::move(webSocket), socket, tag);
        }
    }

    THandler m_handler;
    TWebSocketTaker m_taker;
    QPointer<Listener> m_listener;
    THttpResponse m_refusal;
    std::deque<Upgrade> m_upgrades;
};

THttpEndpoint::THttpEndpoint(THandler handler, TWebSocketTaker taker, QObject *parent) : QObject(parent)
{
    silenceServerDebug();
    m_server = std::make_unique<Server>(std::move(handler), std::move(taker));
}

THttpEndpoint::~THttpEndpoint() = default;

QString THttpEndpoint::Listen(const QHostAddress &address, quint16 port)
{
    return m_server->Listen(address, port);
}

quint16 THttpEndpoint::Port() const
{
    return m_server->Port();
}

} // namespace remote
