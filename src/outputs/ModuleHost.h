#pragma once
// A module's Host as the outputs file gives it: a name, an IPv4 address or
// an IPv6 one, with or without brackets and with a zone index
// (fe80::1%eth0). The port has a key of its own: a host that carries one is
// refused, for "10.0.0.2:99" would otherwise be read as a name and "::1"
// followed by a port as another IPv6 address altogether.
#include <QString>

namespace outputs {

struct THostParse {
    QString Host; // without brackets; empty when refused
    QString Fault; // why refused, the value quoted; empty when taken
};

THostParse ParseModuleHost(const QString &text);

// An IPv6 literal, zone index and all (no brackets).
bool IsIpv6Literal(const QString &host);

// The host where a port follows it: an IPv6 literal in brackets.
QString HostBeforePort(const QString &host);

} // namespace outputs
