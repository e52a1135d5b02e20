// The devices' threads every threaded kind shares, on a kind whose one
// device the test plays: a Reach that a device's thread answers finds the
// device's fault among the faults already, so that NoBoardMessage right
// after Reach names the device.
#include "outputs/DeviceThreads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One device that is never there. Naming its fault takes until the caller
// has looked at the faults, or a bound: a Reach answered before the fault
// is stored lets the caller look first, and finds it missing.
class TMissingDevice final : public outputs::TDeviceThreads {
public:
    TMissingDevice() : TDeviceThreads(1, TDeviceTimings {}) { }

    void Looked()
    {
        {
            const std::lock_guard lock(m_lookMutex);
            m_looked = true;
        }
        m_lookedChanged.notify_all();
    }

private:
    TTry Attempt(std::size_t /*index*/, std::uint64_t /*written*/) override
    {
        TTry attempt;
        attempt.Failure = u"не подключено"_s;
        return attempt;
    }
    void Finish(std::size_t /*index*/) noexcept override { }
    QString Fault(std::size_t /*index*/, const QString &failure) const override
    {
        std::unique_lock lock(m_lookMutex);
        m_lookedChanged.wait_for(lock, 100ms, [this] { return m_looked; });
        return u"Устройство 1: "_s + failure;
    }
    QString FailedMessage(std::size_t /*index*/, const QString &failure) const override { return failure; }
    QString NotAnswering() const override { return u"не отвечает"_s; }

    mutable std::mutex m_lookMutex;
    mutable std::condition_variable m_lookedChanged;
    bool m_looked = false;
};

} // namespace

TEST(DeviceThreads, AReachAnsweredFindsTheDevicesFaultStoredAlready)
{
    auto device = std::make_shared<TMissingDevice>();
    std::thread thread([device] { device->Run(0); });
    const auto answers = device->ReachAnswers(TMissingDevice::TClock::now() + 2s);
    const std::vector<QString> faults = device->Wishes().Failures();
    device->Looked();
    device->Stop();
    thread.join();
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0], std::optional<QString>(u"не подключено"_s));
    EXPECT_EQ(faults, std::vector<QString> {u"Устройство 1: не подключено"_s});
}
