#pragma once
// The names the server answers to. A page of another site whose name was
// made to point here (DNS rebinding) sends its own name in Host, and with
// it the browser's cookie and a matching Origin: only Host tells it apart.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace remote {

// An address as a URL's host names it: IPv6 in brackets.
QString AddressText(const QHostAddress &address);

// Host's name part as compared: lower case, IPv6 without brackets, no
// final dot; empty for anything that is not a host with an optional port.
QString HostNameOf(const QString &host);

// The listening address, localhost and the loopback addresses; the
// machine's name and addresses when it listens beyond loopback; `extra`
// (those of "--serve-host") last.
QStringList ServeHostNames(const QHostAddress &listening, const QStringList &extra);

bool HostAllowed(const QByteArray &hostHeader, const QStringList &names);

// The names of "--serve-host", each value a name or a comma list of names;
// nothing, with `error` set, for a value that names no host.
std::optional<QStringList> ParseServeHosts(const QStringList &values, QString &error);

} // namespace remote
