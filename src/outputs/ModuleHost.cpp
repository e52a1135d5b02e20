#include "outputs/ModuleHost.h"

#include <QRegularExpression>

#include <arpa/inet.h>

using namespace Qt::StringLiterals;

namespace outputs {

namespace {

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

// What a host:port looks like: a name or IPv4 address, or a bracketed
// IPv6 one, then a colon and digits.
bool carriesPort(const QString &text)
{
    static const QRegularExpression withPort(u"^(\\[[^\\]]*\\]|[^:\\[\\]]+):[0-9]+$"_s);
    return withPort.match(text).hasMatch();
}

} // namespace

bool IsIpv6Literal(const QString &host)
{
    // The zone index names an interface: letters, digits and a few marks.
    static const QRegularExpression zone(u"^[A-Za-z0-9_.-]+$"_s);
    const qsizetype percent = host.indexOf(u'%');
    if (percent >= 0 && !zone.match(host.mid(percent + 1)).hasMatch())
        return false;
    const QByteArray address = host.left(percent).toLatin1();
    in6_addr parsed {};
    return host.left(percent).size() == address.size() && ::inet_pton(AF_INET6, address.constData(), &parsed) == 1;
}

THostParse ParseModuleHost(const QString &text)
{
    static const QRegularExpression blank(u"\\s"_s);
    if (text.contains(blank))
        return {{}, u"неверный адрес "_s + quoted(text)};
    if (text.startsWith(u'[') && text.endsWith(u']') && IsIpv6Literal(text.mid(1, text.size() - 2)))
        return {text.mid(1, text.size() - 2), {}};
    if (IsIpv6Literal(text))
        return {text, {}};
    if (carriesPort(text))
        return {{}, u"порт указывается ключом «Port», а не в адресе "_s + quoted(text)};
    // Anything else with a colon or a bracket is no name and no address.
    if (text.contains(u':') || text.contains(u'[') || text.contains(u']'))
        return {{}, u"неверный адрес "_s + quoted(text)};
    return {text, {}};
}

QString HostBeforePort(const QString &host)
{
    return IsIpv6Literal(host) ? u'[' + host + u']' : host;
}

} // namespace outputs
