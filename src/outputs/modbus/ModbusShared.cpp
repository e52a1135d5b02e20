#include "outputs/modbus/ModbusShared.h"

void TModbusWishes::Set(const TOutputImage &image)
{
    const std::lock_guard lock(m_mutex);
    m_image = image;
    ++m_serial;
}

void TModbusWishes::SwitchChannel(int channel, bool on)
{
    const std::lock_guard lock(m_mutex);
    m_image.set(static_cast<std::size_t>(channel - 1), on);
    ++m_serial;
}

bool TModbusWishes::Follow(const TOutputImage &image)
{
    const std::lock_guard lock(m_mutex);
    if (!m_following)
        return false;
    m_image = image;
    ++m_serial;
    return true;
}

void TModbusWishes::SetFollowing(bool following)
{
    const std::lock_guard lock(m_mutex);
    m_following = following;
}

void TModbusWishes::DropPending()
{
    const std::lock_guard lock(m_mutex);
    m_following = false;
    m_dropped = m_serial;
}

std::uint64_t TModbusWishes::Newest() const
{
    const std::lock_guard lock(m_mutex);
    return m_serial;
}

bool TModbusWishes::Wanted(std::uint64_t written) const
{
    const std::lock_guard lock(m_mutex);
    return m_serial > written && m_serial > m_dropped;
}

void TModbusWishes::SetFailure(std::size_t module, const QString &reason)
{
    const std::lock_guard lock(m_mutex);
    m_failures[module] = reason;
}

std::vector<QString> TModbusWishes::Failures() const
{
    const std::lock_guard lock(m_mutex);
    return m_failures;
}

void TModbusWaiter::Answer(std::size_t module, const QString &reason)
{
    const std::lock_guard lock(m_mutex);
    if (m_answers[module])
        return;
    m_answers[module] = reason;
    if (++m_count == m_answers.size())
        m_answered.notify_all();
}

bool TModbusWaiter::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    return m_answered.wait_until(lock, deadline, [this] { return m_count == m_answers.size(); });
}

std::vector<std::optional<QString>> TModbusWaiter::Answers() const
{
    const std::lock_guard lock(m_mutex);
    return m_answers;
}

void TModbusMailbox::Post(std::function<void()> work)
{
    {
        const std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    emit Posted();
}

void TModbusMailbox::RunPosted()
{
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(m_mutex);
        work.swap(m_work);
    }
    for (const auto &piece : work)
        piece();
}
