// The emergency stop on Modbus TCP: how long from an emergency-stop input's
// change (its coil cleared in the buttons module's own store, a normally
// closed contact opening) until the session issues the first All off write
// of the live run going, and until the relay module has confirmed it, on
// loopback against two pymodbus servers (buttons, relays):
//
//   bench_emergency_stop [stops=100]
//
// The input is read every 100 ms as the program reads it; each change comes
// at a time of its own against that period. The clock starts before the
// command that sets the coil is sent, so the figures hold its round trip too.
// Prints median, p99 and max. Nothing is asserted.
#include "outputs/ModbusServer.h"
#include "outputs/open/OpenOutputs.h"
#include "run/core/InputCommands.h"
#include "timer/LatenessStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

using namespace Qt::StringLiterals;
using TClock = std::chrono::steady_clock;

namespace {

// The outputs as the session drives them, with the moment its ending's All
// off begins and the moment every device confirmed it.
class TimedOutputs final : public TChannelOutputs {
public:
    explicit TimedOutputs(TChannelOutputs &inner) : m_inner(inner)
    {
        connect(&m_inner, &TChannelOutputs::Failed, this, &TChannelOutputs::Failed);
    }
    TOutputsDescription Description() const override { return m_inner.Description(); }
    QString Reach() override { return m_inner.Reach(); }
    QString NoBoardMessage() override { return m_inner.NoBoardMessage(); }
    void SwitchChannel(int channel, bool on) override { m_inner.SwitchChannel(channel, on); }
    void AllOff() override { m_inner.AllOff(); }
    void BeginFollowing(const TOutputImage &image) override { m_inner.BeginFollowing(image); }
    void Follow(const TOutputImage &image) override { m_inner.Follow(image); }
    void EndFollowing() override { m_inner.EndFollowing(); }
    bool SwitchOffAndWait(std::chrono::milliseconds bound) override
    {
        offBegun = TClock::now();
        const bool confirmed = m_inner.SwitchOffAndWait(bound);
        offConfirmed = TClock::now();
        return confirmed;
    }
    QString UnconfirmedMessage() override { return m_inner.UnconfirmedMessage(); }

    TClock::time_point offBegun {};
    TClock::time_point offConfirmed {};

private:
    TChannelOutputs &m_inner;
};

bool waitFor(const std::function<bool()> &condition, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(200);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int stops = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
    modbustest::TModbusServer relays;
    modbustest::TModbusServer buttons;
    if (!relays.Ready() || !buttons.Ready() || !buttons.SetCoil(5, true)) {
        std::fprintf(stderr, "bench_emergency_stop: a pymodbus server did not start\n");
        return 1;
    }
    const QString file
        = QDir::temp().filePath(u"bench-emergency-stop-%1.ini"_s.arg(QCoreApplication::applicationPid()));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write("[Relays]\nKind=modbus-tcp\nHost=127.0.0.1\nChannels=1-2\nPort=" + QByteArray::number(relays.Port())
            + "\n[Грибок]\nKind=modbus-tcp-input\nHost=127.0.0.1\nRegister=coil\nInput=5\nActiveLow=1\n"
              "Action=emergency-stop\nPort="
            + QByteArray::number(buttons.Port()) + "\n");
    }
    outputs::TOpenedOutputs opened = outputs::OpenOutputsFile(file);
    QFile::remove(file);
    if (!opened.Outputs || !opened.Inputs) {
        std::fprintf(stderr, "bench_emergency_stop: %s\n", qPrintable(opened.Message));
        return 1;
    }
    TimedOutputs timed(*opened.Outputs);
    TRunSession session(timed);
    TInputCommands commands(session, *opened.Inputs);
    session.SetChannelCount(2);
    session.SetLamp(1, csOff);
    session.SetLamp(2, csOff);
    session.SetTimetable({{1, 0, 3600, 3600}, {2, 0, 3600, 3600}}, true);
    session.SetLive(true);
    if (!waitFor([&] { return commands.AllRead(); }, 3000)) {
        std::fprintf(stderr, "bench_emergency_stop: the input was not read\n");
        return 1;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, 100);
    std::vector<std::int64_t> toFirstWrite;
    std::vector<std::int64_t> toConfirmed;
    int failures = 0;
    for (int i = 0; i < stops; ++i) {
        if (!session.Perform(TRunCommand::Start).Allowed()
            || !waitFor([&] { return relays.Coils(0, 2) == u"11"_s; }, 3000)) {
            ++failures;
            break;
        }
        // Anywhere in the reading period.
        QThread::msleep(static_cast<unsigned long>(phase(random)));
        timed.offBegun = {};
        const auto changed = TClock::now();
        buttons.SetCoil(5, false);
        if (!waitFor([&] { return timed.offBegun != TClock::time_point {}; }, 3000)) {
            ++failures;
            continue;
        }
        toFirstWrite.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(timed.offBegun - changed).count());
        toConfirmed.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(timed.offConfirmed - changed).count());
        buttons.SetCoil(5, true);
        waitFor([&] { return !session.Emergency().InputActive; }, 3000);
        session.Perform(TRunCommand::ResetEmergencyStop);
    }
    std::printf(
        "Emergency-stop input (Modbus TCP coil, read every 100 ms) to the live run's All off, loopback, pymodbus\n");
    std::printf("%-34s %6s %12s %12s %12s\n", "to", "stops", "median ms", "p99 ms", "max ms");
    for (const auto &[name, samples] : {std::pair {"the first All off write", &toFirstWrite},
             std::pair {"the relay module's confirmation", &toConfirmed}}) {
        const timerbench::Summary s = timerbench::summarize(*samples);
        std::printf("%-34s %6zu %12.2f %12.2f %12.2f\n", name, s.count, s.medianUs / 1000.0, s.p99Us / 1000.0,
            s.maxUs / 1000.0);
    }
    if (failures)
        std::printf("(%d stops failed)\n", failures);
    session.Stop();
    return 0;
}
