/*
 * Decides which Host headers the server accepts. ServeHostNames collects the loopback names, the
 * listening or interface addresses, the machine's name and the extra names, and HostAllowed looks
 * up a request's Host in that list. Computed names and the header both pass through HostNameOf, so
 * an exact string match is enough. The extra names are added as given and must already have that
 * form, which ParseServeHosts gives them.
 */
#include "remote/ServeHosts.h"

#include <QNetworkInterface>
#include <QSysInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace remote {

QString AddressText(const QHostAddress &address)
{
    return address.protocol() == QHostAddress::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
}

QString HostNameOf(const QString &host)
{
    // The leading "//" makes QUrl read the text as a host with an optional port, not as a scheme
    // or path: "Lpt.Example.lan.:8080" gives "lpt.example.lan", while "a/b" has a path and gives
    // an empty name.
    const QUrl url(u"//"_s + host.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return {};
    QString name = url.host(QUrl::FullyEncoded).toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

QStringList ServeHostNames(const QHostAddress &listening, const QStringList &extra)
{
    QStringList names {u"localhost"_s, u"127.0.0.1"_s, u"::1"_s};
    const bool everywhere = listening == QHostAddress(QHostAddress::AnyIPv4)
        || listening == QHostAddress(QHostAddress::AnyIPv6) || listening == QHostAddress(QHostAddress::Any);
    if (!everywhere)
        names << HostNameOf(AddressText(listening));
    if (!listening.isLoopback()) {
        names << HostNameOf(QSysInfo::machineHostName());
        if (everywhere) {
            for (QHostAddress address : QNetworkInterface::allAddresses()) {
                // Drops the interface zone, so that fe80::1%eth0 is listed as plain fe80::1.
                address.setScopeId({});
                names << HostNameOf(AddressText(address));
            }
        }
    }
    names << extra;
    // HostNameOf returns an empty name for what it cannot parse, such as an unusable machine name.
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

bool HostAllowed(const QByteArray &hostHeader, const QStringList &names)
{
    const QString name = HostNameOf(QString::fromLatin1(hostHeader));
    return !name.isEmpty() && names.contains(name);
}

std::optional<QStringList> ParseServeHosts(const QStringList &values, QString &error)
{
    QStringList names;
    for (const QString &value : values) {
        for (const QString &part : value.split(u',')) {
            // Empty parts are kept by split, so "a,,b" or a trailing comma is an error. QUrl
            // reports port -1 for "a:" as well, hence the separate check for a final colon.
            const QString name = HostNameOf(part);
            // A port would be ignored: the name alone is compared.
            if (name.isEmpty() || QUrl(u"//"_s + part.trimmed()).port() != -1 || part.trimmed().endsWith(u':')) {
                error = u"неверное имя для «--serve-host»: «%1»; нужно имя или адрес без порта, например "
                        u"lpt.example.lan"_s.arg(part.trimmed());
                return std::nullopt;
            }
            names << name;
        }
    }
    return names;
}

} // namespace remote
