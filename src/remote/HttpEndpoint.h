#pragma once
// The one place that knows Qt HttpServer (a preview module whose API changes
// from one Qt to the next): it turns each request into a THttpRequest of our
// own, writes our THttpResponse back, hands accepted WebSocket upgrades on,
// and keeps every connection within bounds (bytes held, time, count), so
// that nothing a client sends can hold memory or the thread.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace remote {

struct THttpRequest {
    QByteArray Method; // "GET", "POST", "HEAD"; empty for any other
    QByteArray Path; // as sent: percent-encoding kept, no query
    QByteArray Query; // after the '?', as sent
    QHash<QByteArray, QByteArray> Headers; // names in lower case
    qsizetype HeaderBytes = 0; // names and values, all together
    QByteArray Body;
    QString Peer; // the client's address
    bool WebSocket = false; // asks to upgrade to a WebSocket
    QByteArray Header(const QByteArray &name) const { return Headers.value(name); }
};

struct THttpResponse {
    int Status = 200;
    QByteArray ContentType;
    QByteArray Body;
    std::vector<std::pair<QByteArray, QByteArray>> Headers;
};

struct THttpAnswer {
    THttpResponse Response;
    // Held back this long (the thread goes on), then written and the
    // connection closed.
    std::chrono::milliseconds Delay {0};
    // Set: the response is made by this, called later from the event loop
    // itself rather than from inside the server's reading of the request
    // (a command that opens a dialog runs no nested loop in there); Response
    // and Delay are not used, and the connection is closed after it.
    std::function<THttpResponse()> Later;
    bool AcceptWebSocket = false; // the upgrade goes ahead; Response is not sent
    int Tag = 0; // handed on with the WebSocket
};

class THttpEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 ReadBufferBytes = 32 * 1024; // a request larger than this is refused
    static constexpr int MostConnections = 160; // from all addresses together
    static constexpr qsizetype MostHeadFields = 100;
    static constexpr qsizetype MostHeadBytes = 24 * 1024; // the request line and the fields
    static constexpr auto IdleLimit = std::chrono::seconds(5); // to finish a request, or between two

    using THandler = std::function<THttpAnswer(const THttpRequest &)>;
    // The socket is the WebSocket's own, for its send buffer.
    using TWebSocketTaker = std::function<void(std::unique_ptr<QWebSocket>, QTcpSocket *, int tag)>;

    THttpEndpoint(THandler handler, TWebSocketTaker taker, QObject *parent = nullptr);
    ~THttpEndpoint() override;

    // Empty when listening, else why not.
    QString Listen(const QHostAddress &address, quint16 port);
    quint16 Port() const;

private:
    class Server;
    class Listener;
    std::unique_ptr<Server> m_server;
};

// The text of a response as it goes on the wire.
QByteArray ResponseBytes(const THttpResponse &response, bool withBody, bool close);

} // namespace remote
