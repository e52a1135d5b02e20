/*
 * Decides what role a request has, whether its Origin is acceptable, and how long a wrong token is
 * held up. Tokens are compared directly, while a session id is looked up by its SHA-256 digest, so
 * the table never holds the id itself. Sessions and failure records are both kept in hashes with a
 * size limit, and old entries are removed during ordinary calls, with no timer. The caller passes
 * in the time, which must come from the same steady clock throughout.
 */
#include "remote/RemoteAccess.h"

#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace remote {

namespace {

QByteArray digest(const QByteArray &id)
{
    return QCryptographicHash::hash(id, QCryptographicHash::Sha256);
}

} // namespace

TRole RoleOfToken(const TTokens &tokens, const QByteArray &given)
{
    // Both are compared, whichever matches, so the time says nothing.
    const bool control = SameSecret(given, tokens.Control);
    const bool view = SameSecret(given, tokens.View);
    // Control is tested first, so if both tokens were equal the wider role would win.
    if (control)
        return TRole::Control;
    return view ? TRole::View : TRole::None;
}

QByteArray BearerToken(const QByteArray &authorization)
{
    // Trimming first means a bare "Bearer " shrinks to 6 bytes, fails the size test against the 7
    // of the scheme, and gives an empty token.
    const QByteArray value = authorization.trimmed();
    constexpr QByteArrayView scheme = "bearer ";
    if (value.size() <= scheme.size() || !value.first(scheme.size()).toLower().startsWith(scheme))
        return {};
    return value.mid(scheme.size()).trimmed();
}

QByteArray CookieValue(const QByteArray &cookieHeader, const QByteArray &name)
{
    for (const QByteArray &part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype equals = pair.indexOf('=');
        // Only the first '=' splits the pair, so a value may contain more of them. A part with no
        // name is skipped, and the first of several cookies with the same name wins.
        if (equals > 0 && pair.first(equals).trimmed() == name)
            return pair.mid(equals + 1).trimmed();
    }
    return {};
}

bool OriginAllowed(const QByteArray &origin, const QByteArray &host, bool bearer)
{
    if (origin.isEmpty())
        return bearer;
    const QUrl url(QString::fromLatin1(origin), QUrl::StrictMode);
    // An Origin of "null" has no scheme and is refused here, as is one with even a trailing slash.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty()
        || !url.path().isEmpty())
        return false;
    // Origin leaves out a default port; Host may too.
    const QUrl sentTo(u"//"_s + QString::fromLatin1(host.trimmed()), QUrl::StrictMode);
    if (!sentTo.isValid() || sentTo.host().isEmpty() || !sentTo.path().isEmpty())
        return false;
    const int defaultPort = url.scheme() == u"https"_s ? 443 : 80;
    return url.host().compare(sentTo.host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort) == sentTo.port(defaultPort);
}

QByteArray TSessions::Open(TRole role, TClock::time_point now)
{
    if (m_sessions.size() >= MostSessions) {
        // The oldest login gives way before the new one goes in, so the count never passes
        // MostSessions.
        auto oldest = std::min_element(m_sessions.begin(), m_sessions.end(),
            [](const Session &a, const Session &b) { return a.Opened < b.Opened; });
        m_sessions.erase(oldest);
    }
    QByteArray id = RandomHex(32);
    m_sessions.insert(digest(id), Session {role, now});
    return id;
}

TRole TSessions::RoleOf(const QByteArray &id, TClock::time_point now)
{
    if (id.isEmpty())
        return TRole::None;
    const auto found = m_sessions.find(digest(id));
    if (found == m_sessions.end())
        return TRole::None;
    // Age counts from the login and use does not extend it. An expired session is removed only
    // when its id is presented or when it is evicted as the oldest.
    if (now - found->Opened > Lifetime) {
        m_sessions.erase(found);
        return TRole::None;
    }
    return found->Role;
}

void TSessions::Close(const QByteArray &id)
{
    m_sessions.remove(digest(id));
}

std::chrono::milliseconds TLoginThrottle::Failed(const QString &address, TClock::time_point now)
{
    // Must come before the reference below is taken, since erasing from the hash could invalidate
    // it.
    Prune(now);
    Record &record = m_records[address];
    record.Failures = std::min(record.Failures + 1, 30);
    auto wait = FirstWait;
    // Doubles once per earlier failure: 250 ms, then 500, 1000, 2000, 4000, and 8000 from the
    // sixth on.
    for (int i = 1; i < record.Failures && wait < LongestWait; ++i)
        wait *= 2;
    wait = std::min(wait, std::chrono::milliseconds(LongestWait));
    record.Last = now;
    return wait;
}

void TLoginThrottle::Succeeded(const QString &address)
{
    m_records.remove(address);
}

void TLoginThrottle::Prune(TClock::time_point now)
{
    // Erasing returns the next entry, so the loop advances exactly once either way.
    for (auto it = m_records.begin(); it != m_records.end();)
        it = now - it->Last > Forget ? m_records.erase(it) : std::next(it);
    if (m_records.size() >= MostAddresses)
        m_records.erase(std::min_element(
            m_records.begin(), m_records.end(), [](const Record &a, const Record &b) { return a.Last < b.Last; }));
}

} // namespace remote
