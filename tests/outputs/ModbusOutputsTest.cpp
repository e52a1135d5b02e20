// The Modbus outputs against real Modbus TCP servers on 127.0.0.1 (Debian's
// pymodbus, one process per module), their coils read back from the servers
// and, as an independent client, through mbpoll. The faults are real ones:
// a port nobody listens on, a server killed and started again, one that
// answers too late, one that refuses the addresses, one that never answers.
// Timings are shortened where a fault would otherwise take seconds to show.
#include "outputs/modbus/ModbusOutputs.h"
#include "app/OutputsTexts.h"
#include "outputs/ModbusServer.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using modbustest::Bits;
using modbustest::TModbusServer;
using modbustest::TServerOptions;
using modbustest::WaitFor;
using outputstest::ImageOf;
using outputstest::TFailureLog;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

struct ModuleAt {
    int Port;
    int FirstCoil;
    QString Channels;
    QByteArray Host = "127.0.0.1";
};

std::vector<outputs::TOutputModule> modulesAt(const std::vector<ModuleAt> &modules)
{
    QByteArray bytes;
    int number = 0;
    for (const ModuleAt &m : modules)
        bytes += "[Module " + QByteArray::number(++number) + "]\nKind=modbus-tcp\nHost=" + m.Host
            + "\nPort=" + QByteArray::number(m.Port) + "\nFirstCoil=" + QByteArray::number(m.FirstCoil)
            + "\nChannels=" + m.Channels.toUtf8() + "\n";
    const outputs::TOutputsFile file = outputs::ReadOutputsBytes(u"modules.ini"_s, bytes);
    EXPECT_EQ(file.Outcome, outputs::TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    return file.Modules;
}

bool coilsBecome(TModbusServer &server, int first, const QString &bits, std::chrono::milliseconds bound = 2000ms)
{
    return WaitFor([&] { return server.Coils(first, static_cast<int>(bits.size())) == bits; }, bound);
}

TEST(ModbusOutputs, EveryFollowWritesEveryModulesWholeBankInOneRequest)
{
    TModbusServer a, b, c;
    ASSERT_TRUE(a.Ready() && b.Ready() && c.Ready());
    // A bank of one coil too: it must still go as Write Multiple Coils.
    TModbusOutputs outputs(modulesAt({{a.Port(), 0, u"1-8"_s}, {b.Port(), 4, u"9-16"_s}, {c.Port(), 10, u"17"_s}}),
        modbustest::ShortTimings());
    TFailureLog failures(outputs);
    EXPECT_EQ(outputs.Reach(), QString());

    outputs.BeginFollowing(ImageOf({1, 3, 9, 16, 17}));
    EXPECT_TRUE(coilsBecome(a, 0, Bits(8, {0, 2})));
    EXPECT_TRUE(coilsBecome(b, 0, Bits(12, {4, 11})));
    EXPECT_TRUE(coilsBecome(c, 9, Bits(3, {1})));
    // mbpoll, another client altogether, reads the same coils.
    EXPECT_EQ(modbustest::MbpollCoils(b.Port(), 4, 8), Bits(8, {0, 7}));

    // Changed or not, each second writes every bank again.
    const auto before = c.Writes();
    outputs.Follow(ImageOf({1, 3, 9, 16, 17}));
    EXPECT_TRUE(WaitFor([&] { return c.Writes().first > before.first; }, 2000ms));
    outputs.Follow(ImageOf({2}));
    EXPECT_TRUE(coilsBecome(a, 0, Bits(8, {1})));
    EXPECT_TRUE(coilsBecome(b, 4, Bits(8, {})));
    EXPECT_TRUE(coilsBecome(c, 10, Bits(1, {})));
    for (TModbusServer *server : {&a, &b, &c})
        EXPECT_EQ(server->Writes().second, 0) << "only Write Multiple Coils";

    // After the run's end nothing of it is written any more.
    outputs.EndFollowing();
    const auto ended = a.Writes();
    outputs.Follow(ImageOf({5}));
    EXPECT_TRUE(outputs.SwitchOffAndWait(2000ms));
    EXPECT_EQ(a.Writes().first, ended.first + 1) << "only the switch-off";
    EXPECT_EQ(a.Coils(0, 8), Bits(8, {}));
    EXPECT_TRUE(failures.Messages().isEmpty()) << failures.Messages().join(u'\n').toStdString();
}

TEST(ModbusOutputs, SwitchingByHandWritesAtOnceAndDescribesTheModules)
{
    TModbusServer a, b;
    ASSERT_TRUE(a.Ready() && b.Ready());
    TModbusOutputs outputs(modulesAt({{a.Port(), 0, u"1-4"_s}, {b.Port(), 0, u"5-8"_s}}), modbustest::ShortTimings());
    outputs.SwitchChannel(2, true);
    outputs.SwitchChannel(6, true);
    EXPECT_TRUE(coilsBecome(a, 0, Bits(4, {1})));
    EXPECT_TRUE(coilsBecome(b, 0, Bits(4, {1})));
    outputs.SwitchChannel(6, false);
    EXPECT_TRUE(coilsBecome(b, 0, Bits(4, {})));
    outputs.AllOff();
    EXPECT_TRUE(coilsBecome(a, 0, Bits(4, {})));
    // A channel no module maps goes nowhere, and nothing fails for it.
    outputs.SwitchChannel(50, true);
    EXPECT_TRUE(outputs.SwitchOffAndWait(2000ms));

    const TOutputsDescription description = outputs.Description();
    EXPECT_EQ(description.Kind, u"Modbus TCP"_s);
    EXPECT_EQ(windowtext::RunPanelText(description), u"Modbus: 2 модуля"_s);
    EXPECT_FALSE(description.Simulated);
    const QString first = u"Module 1 (127.0.0.1:%1)"_s.arg(a.Port());
    const QString second = u"Module 2 (127.0.0.1:%1)"_s.arg(b.Port());
    EXPECT_EQ(
        windowtext::OutputsAboutText(description), u"Выходы: Modbus TCP, 2 модуля: "_s + first + u", "_s + second);
    EXPECT_EQ(outputs.NoBoardMessage(), QString());
}

TEST(ModbusOutputs, AModuleThatRefusesTheConnectionIsNamedByReach)
{
    TModbusServer a;
    int closedPort = 0;
    {
        TModbusServer gone;
        closedPort = gone.Port();
    }
    ASSERT_TRUE(a.Ready() && closedPort > 0);
    TModbusOutputs outputs(
        modulesAt({{a.Port(), 0, u"1-8"_s}, {closedPort, 0, u"9-16"_s}}), modbustest::ShortTimings());
    const std::vector<QString> reasons = outputs.ReachEach();
    ASSERT_EQ(reasons.size(), 2U);
    EXPECT_EQ(reasons[0], QString());
    EXPECT_TRUE(reasons[1].startsWith(u"нет соединения"_s)) << reasons[1].toStdString();
    const QString reach = outputs.Reach();
    EXPECT_TRUE(reach.startsWith(u"Модуль «Module 2» (127.0.0.1:%1): нет соединения"_s.arg(closedPort)))
        << reach.toStdString();
    EXPECT_FALSE(reach.contains(u"Module 1"_s));
}

TEST(ModbusOutputs, AServerKilledAndRestartedIsWrittenAgainAtOnce)
{
    TModbusServer a, b;
    ASSERT_TRUE(a.Ready() && b.Ready());
    TModbusTimings timings = modbustest::ShortTimings();
    timings.FailureSpan = 3000ms; // the program's own: a restart within it is no failure
    TModbusOutputs outputs(modulesAt({{a.Port(), 0, u"1-8"_s}, {b.Port(), 0, u"9-16"_s}}), timings);
    TFailureLog failures(outputs);
    ASSERT_EQ(outputs.Reach(), QString());
    const TOutputImage lamps = ImageOf({2, 4, 10});
    outputs.BeginFollowing(lamps);
    ASSERT_TRUE(coilsBecome(b, 0, Bits(8, {1})));

    b.Kill();
    outputs.Follow(lamps); // a second of the run while the module is gone
    ASSERT_TRUE(b.Restart());
    outputs.Follow(lamps);
    EXPECT_TRUE(coilsBecome(b, 0, Bits(8, {1}), 1000ms)) << "back within a second of the run";
    EXPECT_EQ(a.Coils(0, 8), Bits(8, {1, 3}));
    EXPECT_TRUE(failures.Messages().isEmpty()) << failures.Messages().join(u'\n').toStdString();

    // Lost and found between seconds: written again without waiting for one.
    b.Kill();
    ASSERT_TRUE(b.Restart());
    EXPECT_TRUE(coilsBecome(b, 0, Bits(8, {1}), 1000ms));
    EXPECT_TRUE(outputs.SwitchOffAndWait(2000ms));
    EXPECT_EQ(b.Coils(0, 8), Bits(8, {}));
}

// A module told while no run followed (the run interrupted, its switch-off
// waiting on the module) is told again when a run follows once more: the
// session heard nothing of it then.
TEST(ModbusOutputs, AModuleToldBetweenRunsIsToldAgainWhenARunFollows)
{
    TModbusServer a, b;
    ASSERT_TRUE(a.Ready() && b.Ready());
    TModbusOutputs outputs(modulesAt({{a.Port(), 0, u"1-8"_s}, {b.Port(), 0, u"9-16"_s}}), modbustest::ShortTimings());
    TFailureLog failures(outputs);
    outputs.BeginFollowing(ImageOf({1, 9}));
    ASSERT_TRUE(coilsBecome(b, 0, Bits(8, {0})));
    b.Kill();
    outputs.EndFollowing();
    EXPECT_FALSE(outputs.SwitchOffAndWait(500ms));
    ASSERT_TRUE(WaitFor([&] { return failures.Messages().size() == 1; }, 2000ms));

    outputs.BeginFollowing(ImageOf({1, 9}));
    ASSERT_TRUE(WaitFor([&] { return failures.Messages().size() == 2; }, 2000ms));
    outputs.EndFollowing();
    EXPECT_FALSE(outputs.SwitchOffAndWait(500ms));
}

// A module that closes the connection after every answer: each request
// makes a connection of its own, a write it confirmed counts, and nothing
// is a fault; nor is it written over and over.
TEST(ModbusOutputs, AModuleThatClosesAfterEveryAnswerIsNoFault)
{
    TServerOptions closing;
    closing.CloseAfterAnswer = true;
    TModbusServer a(closing);
    ASSERT_TRUE(a.Ready());
    TModbusOutputs outputs(modulesAt({{a.Port(), 0, u"1-8"_s}}), modbustest::ShortTimings());
    TFailureLog failures(outputs);
    // As a live run starts: All off, then Reach, then the faults so far.
    outputs.AllOff();
    EXPECT_EQ(outputs.Reach(), QString());
    EXPECT_EQ(outputs.NoBoardMessage(), QString());

    outputs.BeginFollowing(ImageOf({1}));
    for (int second = 2; second <= 8; ++second) {
        outputs.Follow(ImageOf({second}));
        ASSERT_TRUE(outputs.WaitWritten(2000ms)) << second;
        EXPECT_EQ(a.Coils(0, 8), Bits(8, {second - 1})) << second;
        // The close that follows the answer, and the write again it brings.
        QThread::msleep(100);
        EXPECT_EQ(outputs.NoBoardMessage(), QString()) << second;
    }
    outputs.EndFollowing();
    EXPECT_TRUE(outputs.SwitchOffAndWait(2000ms));
    EXPECT_EQ(a.Coils(0, 8), Bits(8, {}));
    QThread::msleep(300);
    // Nine wishes and All off, each written at most twice: once, and once more after the close.
    const auto writes = a.Writes();
    EXPECT_GE(writes.first, 9);
    EXPECT_LE(writes.first, 18);
    EXPECT_TRUE(failures.Messages().isEmpty()) << failures.Messages().join(u'\n').toStdString();
}

// Host=::1 as written, no brackets: the module on IPv6 loopback is reached
// and written, not some other address made of the host and the port.
TEST(ModbusOutputs, AModuleOnAnIpv6AddressWithoutBracketsIsReached)
{
    TServerOptions ipv6;
    ipv6.Host = u"::1"_s;
    TModbusServer a(ipv6);
    ASSERT_TRUE(a.Ready());
    TModbusOutputs outputs(modulesAt({{a.Port(), 0, u"1-8"_s, "::1"}}), modbustest::ShortTimings());
    EXPECT_EQ(outputs.Reach(), QString());
    outputs.SwitchChannel(3, true);
    EXPECT_TRUE(coilsBecome(a, 0, Bits(8, {2})));
    EXPECT_TRUE(outputs.SwitchOffAndWait(2000ms));
    EXPECT_EQ(a.Coils(0, 8), Bits(8, {}));
}

struct FaultCase {
    const char *Name;
    TServerOptions Server;
    int FirstCoil;
    QString Reason; // what Reach and Failed say of the module
};

class ModuleFaults : public testing::TestWithParam<FaultCase> { };

// A module that answers too late, or refuses the addresses, fails Reach
// with the reason, and in a run reports Failed once, naming it.
TEST_P(ModuleFaults, AreToldAndEndTheRun)
{
    const FaultCase &c = GetParam();
    TModbusServer good;
    TModbusServer bad(c.Server);
    ASSERT_TRUE(good.Ready() && bad.Ready());
    const TModbusTimings timings = modbustest::ShortTimings();
    TModbusOutputs outputs(modulesAt({{good.Port(), 0, u"1-8"_s}, {bad.Port(), c.FirstCoil, u"9-16"_s}}), timings);
    TFailureLog failures(outputs);
    const QString module = u"Модуль «Module 2» (127.0.0.1:%1)"_s.arg(bad.Port());
    EXPECT_EQ(outputs.Reach(), module + u": "_s + c.Reason);

    outputs.BeginFollowing(ImageOf({1, 9}));
    EXPECT_TRUE(coilsBecome(good, 0, Bits(8, {0})));
    ASSERT_TRUE(WaitFor([&] { return !failures.Messages().isEmpty(); }, 3000ms));
    outputs.Follow(ImageOf({1, 9}));
    QThread::msleep(static_cast<unsigned long>(2 * timings.FailureSpan.count()));
    const QStringList messages = failures.Messages();
    ASSERT_EQ(messages.size(), 1) << "once, not every second";
    EXPECT_EQ(messages.front(), module + u" не принимает записи уже 0.6 с: "_s + c.Reason + u"."_s);
    EXPECT_EQ(outputs.NoBoardMessage(), module + u": "_s + c.Reason);
    outputs.EndFollowing();
    EXPECT_FALSE(outputs.SwitchOffAndWait(500ms));
    EXPECT_EQ(good.Coils(0, 8), Bits(8, {})) << "the others are off all the same";
}

INSTANTIATE_TEST_SUITE_P(Modbus, ModuleFaults,
    testing::Values(FaultCase {"SlowServer", {0, 64, 700, false}, 0, u"не ответил за 300 мс"_s},
        FaultCase {"IllegalDataAddress", {0, 12, 0, false}, 8, u"ответил ошибкой 2: нет катушек с такими адресами"_s}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.Name); });

// Every ending is bounded: a module that never answers holds up neither the
// switch-off of the others nor the caller for longer than the bound.
TEST(ModbusOutputs, AModuleThatNeverAnswersDoesNotHoldUpTheSwitchOff)
{
    TModbusServer a, b;
    TModbusServer hung(TServerOptions {0, 64, 0, true});
    ASSERT_TRUE(a.Ready() && b.Ready() && hung.Ready());
    TModbusOutputs outputs(modulesAt({{a.Port(), 0, u"1-8"_s}, {hung.Port(), 0, u"9-16"_s}, {b.Port(), 0, u"17-24"_s}}),
        modbustest::ShortTimings());
    outputs.BeginFollowing(ImageOf({1, 2, 9, 17, 24}));
    ASSERT_TRUE(coilsBecome(a, 0, Bits(8, {0, 1})));
    ASSERT_TRUE(coilsBecome(b, 0, Bits(8, {0, 7})));
    outputs.EndFollowing();

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(outputs.SwitchOffAndWait(800ms));
    EXPECT_LT(elapsed.elapsed(), 800 + 700) << "bounded";
    EXPECT_EQ(a.Coils(0, 8), Bits(8, {}));
    EXPECT_EQ(b.Coils(0, 8), Bits(8, {}));
    EXPECT_TRUE(outputs.NoBoardMessage().contains(u"Module 2"_s)) << outputs.NoBoardMessage().toStdString();
}

} // namespace
