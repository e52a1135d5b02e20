#pragma once
// The clients of the event stream. A message goes to every client at once,
// into its socket's buffer; a client whose buffer has grown past a bound is
// not keeping up and is dropped, so that no client is ever waited for.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace remote {

class TRemoteEvents : public QObject {
public:
    static constexpr qint64 MostUnsentBytes = 64 * 1024;
    static constexpr int MostClients = 100;
    static constexpr int KernelSendBuffer = 16 * 1024;

    using QObject::QObject;
    ~TRemoteEvents() override;

    // `first` is the client's snapshot.
    void Add(std::unique_ptr<QWebSocket> client, QTcpSocket *socket, const QString &first);
    void Broadcast(const QString &message);
    int Count() const { return static_cast<int>(m_clients.size()); }

private:
    struct Client {
        std::unique_ptr<QWebSocket> WebSocket;
        QPointer<QTcpSocket> Socket;
    };
    bool Send(Client &client, const QString &message);
    void Remove(QWebSocket *webSocket);

    std::vector<Client> m_clients;
};

} // namespace remote
