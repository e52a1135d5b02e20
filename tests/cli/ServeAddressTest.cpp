// What "--serve" and "--serve-host" make of their values: the address
// listened on, the page's address and warning printed for it, the names a
// request's Host may carry, and how a request's head is measured as its
// bytes come.
#include "remote/RemoteServer.h"
#include "remote/RequestHead.h"
#include "remote/ServeHosts.h"

#include <QSysInfo>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Runs tables of values through the remote functions behind the serve options; no test opens a
// socket. ParseServeAddress, PageAddressOf and ServeWarning cover the address listened on and what
// is printed for it. ServeHostNames builds the list of names that HostAllowed then checks a Host
// value against, so those two are tested together. TRequestHead keeps its counts between calls of
// Feed, so it is fed each head both whole and byte by byte.
TEST(ServeAddress, LocalhostIsLoopbackAndAnyOtherNameIsRefused)
{
    // (given, the address listened on; empty for refused)
    const std::pair<QString, QString> cases[] = {
        {u"8080"_s, u"127.0.0.1"_s},
        {u"localhost:8081"_s, u"127.0.0.1"_s},
        {u"0.0.0.0:8080"_s, u"0.0.0.0"_s},
        {u"[::1]:8080"_s, u"::1"_s},
        {u"relay.example.lan:8080"_s, QString()},
        {u"localhost.example.lan:8080"_s, QString()},
        {u"localhost"_s, QString()},
    };
    for (const auto &[given, listened] : cases) {
        SCOPED_TRACE(given.toStdString());
        const auto address = remote::ParseServeAddress(given);
        // A refusal is turned into an empty string so that one column serves both outcomes. A port
        // alone is enough, as in 8080, but a name alone is not: localhost without a port is
        // refused.
        EXPECT_EQ(address ? address->Address.toString() : QString(), listened);
    }
}

TEST(ServeAddress, ThePageIsShownWhereItListensWithAWarningForEveryInterface)
{
    // (address, the page's address, whether it warns)
    const struct {
        QHostAddress address;
        QString page;
        bool warns;
    } cases[] = {
        {QHostAddress(u"127.0.0.1"_s), u"http://127.0.0.1:8080/"_s, false},
        {QHostAddress(u"192.0.2.7"_s), u"http://192.0.2.7:8080/"_s, false},
        {QHostAddress(QHostAddress::AnyIPv4), u"http://0.0.0.0:8080/"_s, true},
        {QHostAddress(QHostAddress::AnyIPv6), u"http://[::]:8080/"_s, true},
        {QHostAddress(u"::1"_s), u"http://[::1]:8080/"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        EXPECT_EQ(remote::PageAddressOf(c.address, 8080), c.page);
        const QString warning = remote::ServeWarning(c.address, 8080);
        EXPECT_EQ(!warning.isEmpty(), c.warns);
        if (c.warns) {
            EXPECT_TRUE(warning.contains(u"всех сетевых интерфейсах"_s)) << warning.toStdString();
            // The suggested replacement carries the port that was passed in, so the user can keep
            // it.
            EXPECT_TRUE(warning.contains(u"--serve localhost:8080"_s)) << warning.toStdString();
        }
    }
}

// A name has to match as a whole after it is normalised: case is ignored, one trailing dot is
// dropped, and [0:0::1] counts as [::1]. The port may be absent but must be a number if given. Its
// value is not compared with the server's, since neither function is told that port; hence 443
// passes.
TEST(ServeHosts, OnlyTheServersOwnNamesAreAllowed)
{
    const QStringList names = remote::ServeHostNames(QHostAddress(u"127.0.0.1"_s), {u"stand.example.lan"_s});
    // (Host, allowed)
    const std::pair<QByteArray, bool> cases[] = {
        {"127.0.0.1:8080", true},
        {"127.0.0.1", true},
        {"localhost:8080", true},
        {"LOCALHOST:8080", true},
        {"localhost.:8080", true},
        {"[::1]:8080", true},
        {"[0:0::1]:8080", true},
        {"stand.example.lan", true},
        {"Stand.Example.Lan:443", true},
        {"attacker.example:8080", false},
        {"localhost.attacker.example", false},
        {"127.0.0.1.nip.io", false},
        {"user@localhost:8080", false},
        {"localhost:8080/path", false},
        {"localhost:port", false},
        {"::1", false},
        {"", false},
    };
    for (const auto &[host, allowed] : cases) {
        SCOPED_TRACE(host.toStdString());
        EXPECT_EQ(remote::HostAllowed(host, names), allowed);
    }
}

TEST(ServeHosts, TheMachinesNameBeyondLoopbackOnly)
{
    // Brought to the form the list uses, or contains() could miss it over spelling alone.
    const QString machine = remote::HostNameOf(QSysInfo::machineHostName());
    ASSERT_FALSE(machine.isEmpty());
    // On a machine that is itself called localhost the loopback list rightly holds the name, so
    // the check would fail there.
    if (machine != u"localhost"_s) {
        EXPECT_FALSE(remote::ServeHostNames(QHostAddress(u"127.0.0.1"_s), {}).contains(machine));
    }
    const QStringList beyond = remote::ServeHostNames(QHostAddress(u"192.0.2.7"_s), {});
    EXPECT_TRUE(beyond.contains(machine));
    EXPECT_TRUE(beyond.contains(u"192.0.2.7"_s));
    // The wildcard brings in the machine's name but not itself, unlike the specific address above.
    const QStringList everywhere = remote::ServeHostNames(QHostAddress(QHostAddress::AnyIPv4), {});
    EXPECT_TRUE(everywhere.contains(machine));
    EXPECT_FALSE(everywhere.contains(u"0.0.0.0"_s));
}

TEST(RequestHead, FieldsAndBytesAreCountedHoweverTheBytesCome)
{
    // Gives field lines without the blank line that ends a head, so each row adds its own.
    const auto fields = [](int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += "X-" + QByteArray::number(i) + ": 1\r\n";
        return bytes;
    };
    using P = remote::TRequestHead::TProgress;
    // (what, the bytes, progress, HTTP/1.0)
    const struct {
        const char *what;
        QByteArray bytes;
        P progress;
        bool http10;
    } cases[] = {
        {"a head", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", P::Complete, false},
        {"HTTP/1.0", "GET / HTTP/1.0\r\nHost: a\r\n\r\n", P::Complete, true},
        {"no fields", "GET / HTTP/1.0\r\n\r\n", P::Complete, true},
        {"bare line ends", "GET / HTTP/1.0\nHost: a\n\n", P::Complete, true},
        {"blank lines first", "\r\n\r\nGET / HTTP/1.0\r\n\r\n", P::Complete, true},
        {"a long path", "GET /" + QByteArray(5000, 'a') + " HTTP/1.0\r\n\r\n", P::Complete, true},
        {"half a head", "GET / HTTP/1.1\r\nHost: a\r\n", P::More, false},
        {"100 fields", "GET / HTTP/1.1\r\n" + fields(100) + "\r\n", P::Complete, false},
        {"101 fields", "GET / HTTP/1.1\r\n" + fields(101) + "\r\n", P::TooLarge, false},
        {"too many bytes", "GET / HTTP/1.1\r\nX: " + QByteArray(24 * 1024, 'a') + "\r\n\r\n", P::TooLarge, false},
        {"a body after the head", "POST / HTTP/1.1\r\n\r\n" + fields(200), P::Complete, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The limits are 100 fields and 24576 bytes. Exactly 100 fields still pass and 101 do not;
        // the long X field makes a head of 16 + 3 + 24576 + 4 = 24599 bytes, just over.
        remote::TRequestHead whole(100, 24 * 1024);
        EXPECT_EQ(whole.Feed(c.bytes), c.progress);
        EXPECT_EQ(whole.Http10(), c.http10);
        remote::TRequestHead byByte(100, 24 * 1024);
        P progress = P::More;
        // Feeding goes on after the head is decided and only the last answer is kept, so Complete
        // has to hold through the 200 lines of body that follow it.
        for (const char byte : c.bytes)
            progress = byByte.Feed(QByteArrayView(&byte, 1));
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(byByte.Http10(), c.http10);
        // Reset has to work from any state, TooLarge and half a head included. The next head is
        // HTTP/1.1, so a version flag left over from an HTTP/1.0 row would show.
        byByte.Reset();
        EXPECT_EQ(byByte.Feed("GET / HTTP/1.1\r\n\r\n"), P::Complete);
        EXPECT_FALSE(byByte.Http10());
    }
}

} // namespace
