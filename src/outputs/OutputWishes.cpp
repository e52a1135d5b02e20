/*
 * Holds the newest output image under a growing serial, and gathers one answer from each device
 * for a waiting caller. A device compares the serial it last wrote with the newest, so wishes in
 * between are skipped, not queued.
 */
#include "outputs/OutputWishes.h"

namespace outputs {

void TOutputWishes::Set(const TOutputImage &image)
{
    const std::lock_guard lock(m_mutex);
    m_image = image;
    ++m_serial;
}

void TOutputWishes::SwitchChannel(int channel, bool on)
{
    const std::lock_guard lock(m_mutex);
    // Channel 1 is bit 0, so the channel must be at least 1.
    m_image.set(static_cast<std::size_t>(channel - 1), on);
    ++m_serial;
}

bool TOutputWishes::Follow(const TOutputImage &image)
{
    const std::lock_guard lock(m_mutex);
    if (!m_following)
        return false;
    m_image = image;
    ++m_serial;
    return true;
}

void TOutputWishes::SetFollowing(bool following)
{
    const std::lock_guard lock(m_mutex);
    m_following = following;
}

void TOutputWishes::DropPending()
{
    const std::lock_guard lock(m_mutex);
    m_following = false;
    // With the serial at 7, a device that wrote 5 finds nothing wanted any more; the next Set
    // makes 8, which is wanted again.
    m_dropped = m_serial;
}

std::uint64_t TOutputWishes::Newest() const
{
    const std::lock_guard lock(m_mutex);
    return m_serial;
}

bool TOutputWishes::Wanted(std::uint64_t written) const
{
    const std::lock_guard lock(m_mutex);
    return m_serial > written && m_serial > m_dropped;
}

void TOutputWishes::SetFailure(std::size_t device, const QString &reason)
{
    const std::lock_guard lock(m_mutex);
    m_failures[device] = reason;
}

std::vector<QString> TOutputWishes::Failures() const
{
    const std::lock_guard lock(m_mutex);
    return m_failures;
}

void TOutputWaiter::Answer(std::size_t device, const QString &reason)
{
    const std::lock_guard lock(m_mutex);
    // A second answer must not be counted, or the wait would end before every device had answered.
    if (m_answers[device])
        return;
    m_answers[device] = reason;
    if (++m_count == m_answers.size())
        m_answered.notify_all();
}

bool TOutputWaiter::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    return m_answered.wait_until(lock, deadline, [this] { return m_count == m_answers.size(); });
}

std::vector<std::optional<QString>> TOutputWaiter::Answers() const
{
    const std::lock_guard lock(m_mutex);
    return m_answers;
}

} // namespace outputs
