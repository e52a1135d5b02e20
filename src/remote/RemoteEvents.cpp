#include "remote/RemoteEvents.h"

#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>

namespace remote {

TRemoteEvents::~TRemoteEvents()
{
    for (Client &client : m_clients)
        client.WebSocket->disconnect(this);
}

void TRemoteEvents::Add(std::unique_ptr<QWebSocket> client, QTcpSocket *socket, const QString &first)
{
    if (static_cast<int>(m_clients.size()) >= MostClients) {
        client->close(QWebSocketProtocol::CloseCodeTooMuchData);
        client.release()->deleteLater();
        return;
    }
    // A client sends nothing the stream needs: anything long is refused.
    client->setMaxAllowedIncomingFrameSize(1024);
    client->setMaxAllowedIncomingMessageSize(1024);
    // Little in the kernel's buffer, so that a client that does not read
    // shows in ours soon.
    if (socket)
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, KernelSendBuffer);
    QWebSocket *raw = client.get();
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { Remove(raw); });
    m_clients.push_back({std::move(client), socket});
    if (!Send(m_clients.back(), first))
        Remove(raw);
}

void TRemoteEvents::Broadcast(const QString &message)
{
    std::vector<QWebSocket *> dropped;
    for (Client &client : m_clients)
        if (!Send(client, message))
            dropped.push_back(client.WebSocket.get());
    for (QWebSocket *webSocket : dropped)
        Remove(webSocket);
}

bool TRemoteEvents::Send(Client &client, const QString &message)
{
    if (!client.Socket || client.Socket->bytesToWrite() > MostUnsentBytes)
        return false;
    client.WebSocket->sendTextMessage(message);
    return true;
}

void TRemoteEvents::Remove(QWebSocket *webSocket)
{
    const auto found = std::find_if(m_clients.begin(), m_clients.end(),
        [webSocket](const Client &client) { return client.WebSocket.get() == webSocket; });
    if (found == m_clients.end())
        return;
    QWebSocket *gone = found->WebSocket.release();
    m_clients.erase(found);
    gone->disconnect(this);
    // Dropped at once: nothing more is written, nothing waits for a close frame.
    gone->abort();
    gone->deleteLater();
}

} // namespace remote
