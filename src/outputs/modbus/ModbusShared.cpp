/*
 * Queues work under a lock and runs it in batches, in the order posted.
 */
#include "outputs/modbus/ModbusShared.h"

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
    // Swapped out so that the work runs unlocked and may itself Post; a later signal may then find
    // nothing left.
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(m_mutex);
        work.swap(m_work);
    }
    for (const auto &piece : work)
        piece();
}
