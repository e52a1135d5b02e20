/*
 * Keeps one slot per device, each served by a thread that runs Run: it sleeps until a wish is owed
 * or a Reach is asked, calls the kind's Attempt, and lets Apply record the outcome and answer
 * whoever waits. Other threads reach the slots through Kick, ReachAnswers, WaitWritten and
 * DueFailures, under m_mutex, and wake the device threads through m_changed. To end, call Stop and
 * then WaitStopped.
 */
#include "outputs/DeviceThreads.h"

#include <algorithm>

namespace outputs {

TDeviceThreads::TDeviceThreads(std::size_t count, const TDeviceTimings &timings)
    : m_timings(timings), m_wishes(count), m_slots(count)
{ }

// Finish is called outside the try, and this function is noexcept, so an exception from Finish
// would end the program.
void TDeviceThreads::Run(std::size_t index) noexcept
{
    std::unique_lock lock(m_mutex);
    TSlot &slot = m_slots[index];
    while (!m_stopping) {
        const bool reach = !slot.ReachWaiters.empty();
        const bool wanted = m_wishes.Wanted(slot.Written);
        // A wish that failed is tried again after RetryInterval; a newer
        // one, or a Reach, at once.
        const bool resting = !slot.Failure.isEmpty() && slot.Tried == m_wishes.Newest() && TClock::now() < slot.NextTry;
        // A device that is owed nothing sleeps until notified; one resting after a failure sleeps
        // until NextTry at the latest. Either way the loop starts over and judges everything
        // afresh, so a spurious wake does no harm.
        if (!reach && (!wanted || resting)) {
            if (wanted)
                m_changed.wait_until(lock, slot.NextTry);
            else
                m_changed.wait(lock);
            continue;
        }
        const std::uint64_t written = slot.Written;
        // Noted before the attempt, so that a wish arriving meanwhile is not mistaken for the one
        // that failed. If 7 was newest here and 8 comes during a failing write, Tried becomes 7,
        // differs from Newest, and the device is tried again without resting.
        const std::uint64_t newest = m_wishes.Newest();
        // Unlocked while the device is spoken to, so that one that hangs holds up neither the
        // callers nor the other devices' threads.
        lock.unlock();
        TTry attempt;
        try {
            attempt = Attempt(index, written);
        } catch (const std::exception &) {
            // No memory for a message: the device counts as not written.
            attempt = {};
            attempt.Failure = NotAnswering();
        }
        lock.lock();
        if (!attempt.Failure.isEmpty())
            slot.Tried = newest;
        Apply(index, attempt);
    }
    // On this thread, before it counts as stopped: an ending that waits for
    // the device leaves the thread to end by itself.
    lock.unlock();
    Finish(index);
    lock.lock();
    slot.Stopped = true;
    lock.unlock();
    m_stopped.notify_all();
}

// Call with m_mutex held. An answer without a write clears the fault just when no wish is owed;
// otherwise the earlier failure stands until a write succeeds. An attempt that neither answered
// nor failed leaves the Reach waiters in place, so Run tries again at once.
void TDeviceThreads::Apply(std::size_t index, const TTry &attempt)
{
    TSlot &slot = m_slots[index];
    if (attempt.Wrote) {
        slot.Written = std::max(slot.Written, attempt.Serial);
        slot.Failure.clear();
        slot.Span.Written(TClock::now(), m_wishes.Wanted(slot.Written));
        m_wishes.SetFailure(index, {});
        // Answers the waiters whose serial is reached and removes them: with Written at 6, those
        // for 5 and 6 are answered and one for 7 stays. remove_if calls the predicate once per
        // entry, so none is answered twice.
        const auto confirmed
            = std::remove_if(slot.ConfirmWaiters.begin(), slot.ConfirmWaiters.end(), [&](const auto &entry) {
                  if (entry.first > slot.Written)
                      return false;
                  entry.second->Answer(index, {});
                  return true;
              });
        slot.ConfirmWaiters.erase(confirmed, slot.ConfirmWaiters.end());
    } else if (!attempt.Failure.isEmpty()) {
        slot.Failure = attempt.Failure;
        slot.NextTry = TClock::now() + m_timings.RetryInterval;
        m_wishes.SetFailure(index, Fault(index, attempt.Failure));
    } else if (attempt.Answered && !m_wishes.Wanted(slot.Written)) {
        // Reached with nothing to write: the device is there again.
        slot.Failure.clear();
        m_wishes.SetFailure(index, {});
    }
    // Last, so that a Reach that wakes finds the fault it answers with
    // among the faults already.
    if (attempt.Answered || !attempt.Failure.isEmpty()) {
        for (const auto &waiter : slot.ReachWaiters)
            waiter->Answer(index, attempt.Failure);
        slot.ReachWaiters.clear();
    }
}

// Does not wait, and a thread inside Attempt sees the flag when that returns. Setting it under the
// lock keeps a thread from missing the notice between its check and its sleep.
void TDeviceThreads::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
}

// Gives one flag per device, false for a thread still busy at the deadline; it joins none.
std::vector<bool> TDeviceThreads::WaitStopped(TClock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_stopped.wait_until(lock, deadline,
        [this] { return std::all_of(m_slots.begin(), m_slots.end(), [](const TSlot &slot) { return slot.Stopped; }); });
    std::vector<bool> stopped;
    for (const TSlot &slot : m_slots)
        stopped.push_back(slot.Stopped);
    return stopped;
}

// Change the wishes before calling this. All are notified because the devices' threads share one
// condition, and a single notice could wake one with nothing to do.
void TDeviceThreads::Kick()
{
    {
        const std::lock_guard lock(m_mutex);
        const auto now = TClock::now();
        for (TSlot &slot : m_slots)
            if (m_wishes.Wanted(slot.Written))
                slot.Span.Start(now);
    }
    m_changed.notify_all();
}

void TDeviceThreads::TellFailuresAgain()
{
    const std::lock_guard lock(m_mutex);
    for (TSlot &slot : m_slots)
        slot.Span.TellAgain();
}

std::vector<std::optional<QString>> TDeviceThreads::ReachAnswers(TClock::time_point deadline)
{
    // Shared, because a device may answer after the deadline, when this caller has gone and the
    // slot still holds the waiter.
    auto waiter = std::make_shared<TOutputWaiter>(m_slots.size());
    {
        const std::lock_guard lock(m_mutex);
        for (TSlot &slot : m_slots)
            slot.ReachWaiters.push_back(waiter);
    }
    m_changed.notify_all();
    waiter->WaitUntil(deadline);
    return waiter->Answers();
}

// Waits for the wish that is newest now; later ones do not prolong it. With Newest at 9, a device
// at 9 is answered at once, as is one at 7 that is owed nothing; one at 7 that is owed something
// must reach 9. A failed write answers nobody here, so retries go on until the deadline.
bool TDeviceThreads::WaitWritten(TClock::time_point deadline)
{
    auto waiter = std::make_shared<TOutputWaiter>(m_slots.size());
    {
        const std::lock_guard lock(m_mutex);
        const std::uint64_t newest = m_wishes.Newest();
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].Written >= newest || !m_wishes.Wanted(m_slots[i].Written))
                waiter->Answer(i, {});
            else
                m_slots[i].ConfirmWaiters.emplace_back(newest, waiter);
        }
    }
    m_changed.notify_all();
    return waiter->WaitUntil(deadline);
}

std::vector<QString> TDeviceThreads::DueFailures()
{
    std::vector<QString> messages;
    const std::lock_guard lock(m_mutex);
    const auto now = TClock::now();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        TSlot &slot = m_slots[i];
        // A fault that no wish waits on any more (the run ended, all off was
        // written since) is nobody's concern.
        if (!m_wishes.Wanted(slot.Written)) {
            slot.Span.Drop();
            continue;
        }
        slot.Span.Start(now);
        if (!slot.Span.Due(now, m_timings.FailureSpan))
            continue;
        slot.Span.Tell();
        // A wish may be overdue with no failure recorded, as when an attempt has not returned yet;
        // the device is then told as not answering.
        messages.push_back(FailedMessage(i, slot.Failure.isEmpty() ? NotAnswering() : slot.Failure));
    }
    return messages;
}

} // namespace outputs
