#include "outputs/gpio/GpioSections.h"

#include "outputs/gpio/GpioLines.h"
#include "outputs/gpio/GpioTexts.h"

#include <algorithm>

// What one try of a section's thread came to, applied under the lock.
struct TGpioSections::TAttempt {
    QString Failure; // empty: nothing failed
    bool Answered = false; // the lines are held: Reach is answered
    bool Found = false; // requested by this try
    gpio::TGpioChipInfo Chip;
    bool Wrote = false;
    std::uint64_t Serial = 0; // the wish set
};

TGpioSections::TGpioSections(
    std::vector<outputs::TOutputModule> sections, std::shared_ptr<gpio::TGpioChips> chips, const TGpioTimings &timings)
    : m_config(std::move(sections)),
      m_chips(std::move(chips)),
      m_timings(timings),
      m_wishes(m_config.size()),
      m_slots(m_config.size())
{ }

void TGpioSections::Run(std::size_t index) noexcept
{
    std::unique_ptr<gpio::TGpioLines> lines;
    std::unique_lock lock(m_mutex);
    TSlot &slot = m_slots[index];
    while (!m_stopping) {
        const bool reach = !slot.ReachWaiters.empty();
        const bool wanted = m_wishes.Wanted(slot.Written);
        // A wish that failed is tried again after RetryInterval; a newer
        // one, or a Reach, at once.
        const bool resting = !slot.Failure.isEmpty() && slot.Tried == m_wishes.Newest() && TClock::now() < slot.NextTry;
        if (!reach && (!wanted || resting)) {
            if (wanted)
                m_changed.wait_until(lock, slot.NextTry);
            else
                m_changed.wait(lock);
            continue;
        }
        const std::uint64_t written = slot.Written;
        const std::uint64_t newest = m_wishes.Newest();
        lock.unlock();
        TAttempt attempt;
        try {
            attempt = Attempt(index, lines, written);
        } catch (const std::exception &) {
            // No memory for a message: the section counts as not set.
            attempt = {};
            attempt.Failure = gpiotext::NotAnswering();
        }
        lock.lock();
        if (!attempt.Failure.isEmpty())
            slot.Tried = newest;
        Apply(index, attempt);
    }
    lock.unlock();
    // A line the kernel lets go keeps its last value on many chips: every
    // line is set inactive before the request is released, whatever the
    // ending, on this thread, before it counts as stopped.
    if (lines) {
        const gpio::TLineValues all = gpio::LineValuesOf({}, m_config[index]);
        (void)lines->SetValues(all.Active, all.Mask);
        lines.reset();
    }
    lock.lock();
    slot.Stopped = true;
    lock.unlock();
    m_stopped.notify_all();
}

TGpioSections::TAttempt TGpioSections::Attempt(
    std::size_t index, std::unique_ptr<gpio::TGpioLines> &lines, std::uint64_t written)
{
    const outputs::TOutputModule &section = m_config[index];
    const auto &settings = std::get<outputs::TGpioSettings>(section.Settings);
    TAttempt attempt;
    if (!lines) {
        gpio::TGpioChipInfo chip;
        gpio::TGpioError error = m_chips->Find(settings.Chip, chip);
        if (!error) {
            gpio::TLineRequest request;
            request.Lines = settings.Lines;
            request.ActiveLow = settings.ActiveLow;
            request.Consumer = QString::fromUtf16(gpiotext::Consumer);
            error = m_chips->Request(chip, request, lines);
        }
        if (error) {
            lines.reset();
            attempt.Failure = gpiotext::Failure(section, error);
            return attempt;
        }
        attempt.Found = true;
        attempt.Chip = chip;
    }
    attempt.Answered = true;
    // The values are taken under the wishes' lock, so that no wish dropped
    // (the end of a run) is set once DropPending has returned; the one
    // SET_VALUES that follows is the write under way, all lines at once.
    std::uint64_t claimed = 0;
    gpio::TLineValues values;
    const bool stood = m_wishes.SendNewest(written, [&](const TOutputImage &image, std::uint64_t serial) {
        claimed = serial;
        values = gpio::LineValuesOf(image, section);
        return true;
    });
    if (!stood)
        return attempt; // nothing to set: the lines were only requested
    if (const gpio::TGpioError error = lines->SetValues(values.Active, values.Mask)) {
        attempt.Answered = false;
        attempt.Failure = gpiotext::Failure(section, error);
        // A chip that is gone (a USB bridge unplugged) is looked for again.
        if (error.Fault == gpio::TGpioFault::NoChip)
            lines.reset();
        return attempt;
    }
    attempt.Wrote = true;
    attempt.Serial = claimed;
    return attempt;
}

void TGpioSections::Apply(std::size_t index, const TAttempt &attempt)
{
    TSlot &slot = m_slots[index];
    if (attempt.Found)
        slot.Chip = attempt.Chip;
    if (attempt.Answered || !attempt.Failure.isEmpty()) {
        for (const auto &waiter : slot.ReachWaiters)
            waiter->Answer(index, attempt.Failure);
        slot.ReachWaiters.clear();
    }
    if (attempt.Wrote) {
        slot.Written = std::max(slot.Written, attempt.Serial);
        slot.Failure.clear();
        slot.Span.Written(TClock::now(), m_wishes.Wanted(slot.Written));
        m_wishes.SetFailure(index, {});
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
        m_wishes.SetFailure(index, gpiotext::SectionFault(m_config[index], attempt.Failure));
    } else if (attempt.Answered && !m_wishes.Wanted(slot.Written)) {
        slot.Failure.clear();
        m_wishes.SetFailure(index, {});
    }
}

void TGpioSections::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
}

std::vector<bool> TGpioSections::WaitStopped(TClock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_stopped.wait_until(lock, deadline,
        [this] { return std::all_of(m_slots.begin(), m_slots.end(), [](const TSlot &slot) { return slot.Stopped; }); });
    std::vector<bool> stopped;
    for (const TSlot &slot : m_slots)
        stopped.push_back(slot.Stopped);
    return stopped;
}

void TGpioSections::Kick()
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

void TGpioSections::TellFailuresAgain()
{
    const std::lock_guard lock(m_mutex);
    for (TSlot &slot : m_slots)
        slot.Span.TellAgain();
}

std::vector<TGpioSectionReach> TGpioSections::ReachEach(TClock::time_point deadline)
{
    auto waiter = std::make_shared<outputs::TOutputWaiter>(m_slots.size());
    {
        const std::lock_guard lock(m_mutex);
        for (TSlot &slot : m_slots)
            slot.ReachWaiters.push_back(waiter);
    }
    m_changed.notify_all();
    waiter->WaitUntil(deadline);
    const auto answers = waiter->Answers();
    std::vector<TGpioSectionReach> reaches(m_slots.size());
    const std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        reaches[i].Reason = answers[i] ? *answers[i] : gpiotext::NotAnsweredWithin(m_timings.ReachBound);
        if (answers[i] && answers[i]->isEmpty())
            reaches[i].Chip = m_slots[i].Chip;
    }
    return reaches;
}

bool TGpioSections::WaitWritten(TClock::time_point deadline)
{
    auto waiter = std::make_shared<outputs::TOutputWaiter>(m_slots.size());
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

std::vector<QString> TGpioSections::DueFailures()
{
    std::vector<QString> messages;
    const std::lock_guard lock(m_mutex);
    const auto now = TClock::now();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        TSlot &slot = m_slots[i];
        if (!m_wishes.Wanted(slot.Written)) {
            slot.Span.Drop();
            continue;
        }
        slot.Span.Start(now);
        if (!slot.Span.Due(now, m_timings.FailureSpan))
            continue;
        slot.Span.Tell();
        const QString reason = slot.Failure.isEmpty() ? gpiotext::NotAnswering() : slot.Failure;
        messages.push_back(gpiotext::FailedMessage(m_config[i], m_timings.FailureSpan, reason));
    }
    return messages;
}
