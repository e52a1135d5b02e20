/*
 * Asks a running runner to reset its emergency stop and turns the answer into an exit status.
 * ResetEmergencyStop finds the address and the token, post() makes one HTTP request over a plain
 * TCP socket, and the status code picks what is said and returned. It all runs in blocking waits
 * and needs no event loop.
 */
#include "cli/devices/ResetEmergencyStop.h"

#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTokens.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Bounds the connecting and the wait for the answer separately, so the two together can take about
// 6 s.
constexpr int AnswerBoundMs = 3000;

// The runner's answer: its status code and the body, or nothing in time.
std::optional<std::pair<int, QByteArray>> post(
    const QHostAddress &address, quint16 port, const QByteArray &token, QString &failure)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(AnswerBoundMs)) {
        failure = socket.errorString();
        return std::nullopt;
    }
    // An IPv6 address stands in brackets in a Host header, to keep its colons apart from the
    // port's: ::1 with port 8080 gives [::1]:8080.
    const QByteArray host
        = (address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + address.toString().toUtf8() + ']'
                                                               : address.toString().toUtf8())
        + ':' + QByteArray::number(port);
    // "Connection: close" has the server hang up after its answer, which ends the reading loop
    // below without waiting out the whole bound.
    socket.write("POST /api/v1/emergency-stop/reset HTTP/1.1\r\nHost: " + host + "\r\nAuthorization: Bearer " + token
        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < AnswerBoundMs) {
        // Each wait gets only what is left of the bound: after 1200 ms, 1800 ms. It also returns
        // false when the other side closes.
        if (!socket.waitForReadyRead(static_cast<int>(AnswerBoundMs - waited.elapsed())))
            break;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    // "HTTP/1.1 200 OK" splits into three parts, the second being the code. An answer without the
    // blank line after its headers counts as none. A code that is no number becomes 0, which ends
    // as a plain failure.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || statusLine.size() < 2) {
        failure = u"нет ответа за %1 мс"_s.arg(AnswerBoundMs);
        return std::nullopt;
    }
    return std::pair {statusLine[1].toInt(), answer.mid(headEnd + 4)};
}

} // namespace

int ResetEmergencyStop(const TCommand &command, QTextStream &err)
{
    const std::optional<remote::TServeAddress> serve = remote::ParseServeAddress(command.Serve);
    if (!serve) {
        err << remote::ServeAddressError(command.Serve) << Qt::endl;
        return status::Usage;
    }
    // A runner on every interface answers on the loopback too.
    QHostAddress address = serve->Address;
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::Any)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (address == QHostAddress::AnyIPv6)
        address = QHostAddress(QHostAddress::LocalHostIPv6);
    // The token must be the one the runner's page was started with; both take it from
    // TokenFolder().
    const remote::TTokens tokens = remote::LoadOrCreateTokens(remote::TokenFolder());
    if (!tokens.Error.isEmpty()) {
        err << tokens.Error << Qt::endl;
        return status::NoServe;
    }
    QString failure;
    const auto answer = post(address, serve->Port, tokens.Control, failure);
    const QString where = remote::PageAddressOf(address, serve->Port);
    if (!answer) {
        err << u"Прогон на "_s << where << u" не отвечает: "_s << failure << Qt::endl;
        return status::Failure;
    }
    if (answer->first == 200) {
        err << u"Аварийный стоп сброшен."_s << Qt::endl;
        return status::Ok;
    }
    // A body that is not JSON, or has no "error", gives an empty string, and the code itself is
    // said instead.
    const QString message = QJsonDocument::fromJson(answer->second).object().value(u"error"_s).toString();
    err << (message.isEmpty() ? u"Прогон на "_s + where + u" ответил %1."_s.arg(answer->first) : message) << Qt::endl;
    if (answer->first == 409)
        return status::EmergencyStop;
    return answer->first == 401 || answer->first == 403 ? status::NoServe : status::Failure;
}

} // namespace cli
