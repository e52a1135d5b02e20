#include "outputs/gpio/GpioOutputs.h"

#include "outputs/gpio/GpioTexts.h"

TGpioOutputs::TGpioOutputs(std::vector<outputs::TOutputModule> sections, std::shared_ptr<gpio::TGpioChips> chips,
    const TGpioTimings &timings, QObject *parent)
    : TGpioOutputs(std::make_shared<TGpioSections>(std::move(sections), std::move(chips), timings), timings, parent)
{ }

TGpioOutputs::TGpioOutputs(std::shared_ptr<TGpioSections> sections, const TGpioTimings &timings, QObject *parent)
    : TDeviceOutputs(sections->Wishes(), timings, parent), m_timings(timings), m_sections(std::move(sections))
{
    const std::size_t count = m_sections->Sections().size();
    m_threads.reserve(count);
    try {
        // Each thread keeps the sections' state alive for as long as it runs.
        for (std::size_t i = 0; i < count; ++i)
            m_threads.emplace_back([sections = m_sections, i] { sections->Run(i); });
        m_watch = std::thread([this] { Watch(); });
    } catch (...) {
        m_sections->Stop();
        for (std::thread &thread : m_threads)
            thread.join();
        throw;
    }
}

// Bounded however many chips hang: a thread held in a call past
// ThreadEndBound is let go, and sets its lines inactive and releases them
// by itself once the call comes back.
TGpioOutputs::~TGpioOutputs()
{
    {
        const std::lock_guard lock(m_watchMutex);
        m_watchEnd = true;
    }
    m_watchWake.notify_all();
    m_watch.join();
    m_sections->Stop();
    const std::vector<bool> stopped = m_sections->WaitStopped(TGpioSections::TClock::now() + m_timings.ThreadEndBound);
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        if (stopped[i])
            m_threads[i].join();
        else
            m_threads[i].detach();
    }
}

void TGpioOutputs::Watch() noexcept
{
    const auto interval = std::max(std::chrono::milliseconds(10), m_timings.RetryInterval / 2);
    std::unique_lock lock(m_watchMutex);
    while (!m_watchWake.wait_for(lock, interval, [this] { return m_watchEnd; })) {
        lock.unlock();
        try {
            for (const QString &message : m_sections->DueFailures())
                emit Failed(message);
        } catch (const std::exception &) {
            // No memory for a message: told on the next round.
        }
        lock.lock();
    }
}

TOutputsDescription TGpioOutputs::Description() const
{
    return gpiotext::Describe(m_sections->Sections());
}

std::vector<TGpioSectionReach> TGpioOutputs::ReachEach()
{
    return m_sections->ReachEach(TGpioSections::TClock::now() + m_timings.ReachBound);
}

QString TGpioOutputs::Reach()
{
    const std::vector<TGpioSectionReach> reaches = ReachEach();
    std::vector<QString> faults;
    for (std::size_t i = 0; i < reaches.size(); ++i)
        if (!reaches[i].Reason.isEmpty())
            faults.push_back(gpiotext::SectionFault(Sections()[i], reaches[i].Reason));
    return JoinFaults(faults);
}

void TGpioOutputs::Kick()
{
    m_sections->Kick();
}

void TGpioOutputs::TellFailuresAgain()
{
    m_sections->TellFailuresAgain();
}

// The sections' faults name them: UnconfirmedMessage gives those.
bool TGpioOutputs::WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> * /*unanswered*/)
{
    return m_sections->WaitWritten(deadline);
}
