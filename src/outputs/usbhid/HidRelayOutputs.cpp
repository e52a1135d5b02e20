#include "outputs/usbhid/HidRelayOutputs.h"

#include "outputs/usbhid/HidRelayTexts.h"

using namespace Qt::StringLiterals;

THidRelayOutputs::THidRelayOutputs(std::vector<outputs::TOutputModule> boards, const QString &fileName,
    std::shared_ptr<usbhid::THidDevices> devices, const THidRelayTimings &timings, QObject *parent)
    : THidRelayOutputs(
        std::make_shared<THidRelayBoards>(std::move(boards), fileName, std::move(devices), timings), timings, parent)
{ }

THidRelayOutputs::THidRelayOutputs(
    std::shared_ptr<THidRelayBoards> boards, const THidRelayTimings &timings, QObject *parent)
    : TDeviceOutputs(boards->Wishes(), timings, parent), m_timings(timings), m_boards(std::move(boards))
{
    const std::size_t count = m_boards->Boards().size();
    m_threads.reserve(count);
    try {
        // Each thread keeps the boards' state alive for as long as it runs.
        for (std::size_t i = 0; i < count; ++i)
            m_threads.emplace_back([boards = m_boards, i] { boards->Run(i); });
        m_watch = std::thread([this] { Watch(); });
    } catch (...) {
        m_boards->Stop();
        for (std::thread &thread : m_threads)
            thread.join();
        throw;
    }
}

// Bounded however many boards hang: a thread held in a call past
// ThreadEndBound is let go, and ends by itself with the state it shares.
THidRelayOutputs::~THidRelayOutputs()
{
    {
        const std::lock_guard lock(m_watchMutex);
        m_watchEnd = true;
    }
    m_watchWake.notify_all();
    m_watch.join();
    m_boards->Stop();
    const std::vector<bool> stopped = m_boards->WaitStopped(THidRelayBoards::TClock::now() + m_timings.ThreadEndBound);
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        if (stopped[i])
            m_threads[i].join();
        else
            m_threads[i].detach();
    }
}

void THidRelayOutputs::Watch() noexcept
{
    const auto interval = std::max(std::chrono::milliseconds(10), m_timings.RetryInterval / 2);
    std::unique_lock lock(m_watchMutex);
    while (!m_watchWake.wait_for(lock, interval, [this] { return m_watchEnd; })) {
        lock.unlock();
        try {
            for (const QString &message : m_boards->DueFailures())
                emit Failed(message);
        } catch (const std::exception &) {
            // No memory for a message: told on the next round.
        }
        lock.lock();
    }
}

TOutputsDescription THidRelayOutputs::Description() const
{
    return hidtext::Describe(m_boards->Boards());
}

std::vector<THidBoardReach> THidRelayOutputs::ReachEach()
{
    return m_boards->ReachEach(THidRelayBoards::TClock::now() + m_timings.ReachBound);
}

QString THidRelayOutputs::Reach()
{
    const std::vector<THidBoardReach> reaches = ReachEach();
    std::vector<QString> faults;
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        if (reaches[i].Reason.isEmpty())
            continue;
        // The range fault names the file, the section and the key itself.
        faults.push_back(
            reaches[i].TooManyChannels ? reaches[i].Reason : hidtext::BoardFault(Boards()[i], reaches[i].Reason));
    }
    return JoinFaults(faults);
}

void THidRelayOutputs::Kick()
{
    m_boards->Kick();
}

void THidRelayOutputs::TellFailuresAgain()
{
    m_boards->TellFailuresAgain();
}

// The boards' faults name them: UnconfirmedMessage gives those.
bool THidRelayOutputs::WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> * /*unanswered*/)
{
    return m_boards->WaitWritten(deadline);
}
