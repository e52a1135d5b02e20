#include "outputs/usbhid/HidRelayOutputs.h"

#include "outputs/usbhid/HidRelayTexts.h"

using namespace Qt::StringLiterals;

THidRelayOutputs::THidRelayOutputs(std::vector<outputs::TOutputModule> boards, const QString &fileName,
    std::shared_ptr<usbhid::THidDevices> devices, const THidRelayTimings &timings, QObject *parent)
    : TChannelOutputs(parent),
      m_timings(timings),
      m_boards(std::make_shared<THidRelayBoards>(std::move(boards), fileName, std::move(devices), timings))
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
    QStringList faults;
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        if (reaches[i].Reason.isEmpty())
            continue;
        // The range fault names the file, the section and the key itself.
        faults.append(
            reaches[i].TooManyChannels ? reaches[i].Reason : hidtext::BoardFault(Boards()[i], reaches[i].Reason));
    }
    return faults.join(u"; "_s);
}

QString THidRelayOutputs::NoBoardMessage()
{
    QStringList faults;
    for (const QString &fault : m_boards->Wishes().Failures())
        if (!fault.isEmpty())
            faults.append(fault);
    return faults.join(u"; "_s);
}

void THidRelayOutputs::SwitchChannel(int channel, bool on)
{
    if (!IsChannelNumber(channel))
        return;
    m_boards->Wishes().SwitchChannel(channel, on);
    m_boards->Kick();
}

void THidRelayOutputs::AllOff()
{
    m_boards->Wishes().Set({});
    m_boards->Kick();
}

void THidRelayOutputs::BeginFollowing(const TOutputImage &image)
{
    m_boards->Wishes().SetFollowing(true);
    m_boards->Wishes().Set(image);
    m_boards->TellFailuresAgain();
    m_boards->Kick();
}

void THidRelayOutputs::Follow(const TOutputImage &image)
{
    if (m_boards->Wishes().Follow(image))
        m_boards->Kick();
}

void THidRelayOutputs::EndFollowing()
{
    m_boards->Wishes().DropPending();
}

bool THidRelayOutputs::SwitchOffAndWait(std::chrono::milliseconds bound)
{
    const auto deadline = THidRelayBoards::TClock::now() + std::min(bound, m_timings.SwitchOffBound);
    m_boards->Wishes().SetFollowing(false);
    m_boards->Wishes().Set({});
    m_boards->Kick();
    return m_boards->WaitWritten(deadline);
}

bool THidRelayOutputs::WaitWritten(std::chrono::milliseconds bound)
{
    return m_boards->WaitWritten(THidRelayBoards::TClock::now() + bound);
}
