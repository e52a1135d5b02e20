// A module's Host in the outputs file, every form as a table: names, IPv4
// and IPv6 addresses (brackets or none, a zone index), and what is refused
// naming the key: a port inside the host, brackets round something else.
#include "outputs/OutputsFile.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

struct HostCase {
    const char *Name;
    QByteArray Host;
    QString Taken; // the host the module dials; empty when refused
    QString Address; // as the messages give it, or the refusal's reason
};

class HostForms : public testing::TestWithParam<HostCase> { };

TEST_P(HostForms, AreTakenOrRefusedNamingTheKey)
{
    const HostCase &c = GetParam();
    const outputs::TOutputsFile file = outputs::ReadOutputsBytes(
        u"modules.ini"_s, "[M]\nKind=modbus-tcp\nHost=" + c.Host + "\nPort=1504\nChannels=1-8\n");
    if (c.Taken.isEmpty()) {
        EXPECT_EQ(file.Outcome, outputs::TOutputsReadOutcome::Malformed);
        EXPECT_EQ(file.Message, u"Файл «modules.ini», раздел «M», ключ «Host»: "_s + c.Address + u'.');
        return;
    }
    ASSERT_EQ(file.Outcome, outputs::TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    const auto &settings = std::get<outputs::TModbusTcpSettings>(file.Modules.front().Settings);
    EXPECT_EQ(settings.Host, c.Taken);
    EXPECT_EQ(settings.Port, 1504);
    EXPECT_EQ(file.Modules.front().Address(), c.Address);
}

INSTANTIATE_TEST_SUITE_P(Reader, HostForms,
    testing::Values(HostCase {"Name", "relay1.example.lan", u"relay1.example.lan"_s, u"relay1.example.lan:1504"_s},
        HostCase {"Ipv4", "10.213.0.2", u"10.213.0.2"_s, u"10.213.0.2:1504"_s},
        HostCase {"Ipv6Loopback", "::1", u"::1"_s, u"[::1]:1504"_s},
        HostCase {"Ipv6InBrackets", "[::1]", u"::1"_s, u"[::1]:1504"_s},
        HostCase {"Ipv6LinkLocal", "fe80::1", u"fe80::1"_s, u"[fe80::1]:1504"_s},
        HostCase {"Ipv6WithZone", "fe80::1%eth0", u"fe80::1%eth0"_s, u"[fe80::1%eth0]:1504"_s},
        HostCase {"Ipv6WithZoneInBrackets", "[fe80::1%eth0]", u"fe80::1%eth0"_s, u"[fe80::1%eth0]:1504"_s},
        HostCase {"Ipv6Full", "2001:db8:0:0:0:0:0:7", u"2001:db8:0:0:0:0:0:7"_s, u"[2001:db8:0:0:0:0:0:7]:1504"_s},
        HostCase {
            "Ipv4WithPort", "10.213.0.2:99", {}, u"порт указывается ключом «Port», а не в адресе «10.213.0.2:99»"_s},
        HostCase {"NameWithPort", "relay1:502", {}, u"порт указывается ключом «Port», а не в адресе «relay1:502»"_s},
        HostCase {
            "Ipv6InBracketsWithPort", "[::1]:502", {}, u"порт указывается ключом «Port», а не в адресе «[::1]:502»"_s},
        HostCase {"BracketsRoundAName", "[relay1]", {}, u"неверный адрес «[relay1]»"_s},
        HostCase {"NotIpv6", "1:2:3:4:5:6:7:8:9", {}, u"неверный адрес «1:2:3:4:5:6:7:8:9»"_s},
        HostCase {"EmptyZone", "fe80::1%", {}, u"неверный адрес «fe80::1%»"_s},
        HostCase {"Blank", "10.0.0.1 502", {}, u"неверный адрес «10.0.0.1 502»"_s}),
    [](const testing::TestParamInfo<HostCase> &info) { return std::string(info.param.Name); });

} // namespace
