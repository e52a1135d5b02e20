#include "outputs/usbhid/HidRelayBoards.h"

#include "outputs/usbhid/HidBoardSearch.h"
#include "outputs/usbhid/HidRelayTexts.h"
#include "outputs/usbhid/RelayPlan.h"

#include <algorithm>

using usbhid::THidBoard;

// What one try of a board's thread came to, applied under the lock.
struct THidRelayBoards::TAttempt {
    QString Failure; // empty: nothing failed
    bool Answered = false; // the board was found and read: Reach is answered
    bool Wrote = false;
    std::uint64_t Serial = 0; // the wish written
    bool Found = false; // found by this try
    QString Path;
    int Relays = 0;
    bool Lost = false; // the handle was given up
    bool TooManyChannels = false;
};

THidRelayBoards::THidRelayBoards(std::vector<outputs::TOutputModule> boards, QString fileName,
    std::shared_ptr<usbhid::THidDevices> devices, const THidRelayTimings &timings)
    : m_config(std::move(boards)),
      m_fileName(std::move(fileName)),
      m_devices(std::move(devices)),
      m_timings(timings),
      m_wishes(m_config.size()),
      m_slots(m_config.size())
{ }

void THidRelayBoards::Run(std::size_t index) noexcept
{
    std::unique_ptr<THidBoard> board;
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
            attempt = Attempt(index, board, written);
        } catch (const std::exception &) {
            // No memory for a message: the board counts as not written.
            attempt = {};
            attempt.Failure = hidtext::NotAnswering();
        }
        lock.lock();
        if (!attempt.Failure.isEmpty())
            slot.Tried = newest;
        Apply(index, attempt);
    }
    // Closed on this thread, before it counts as stopped: a close that
    // waits for the device leaves the thread to end by itself.
    lock.unlock();
    board.reset();
    lock.lock();
    slot.Stopped = true;
    lock.unlock();
    m_stopped.notify_all();
}

THidRelayBoards::TAttempt THidRelayBoards::Attempt(
    std::size_t index, std::unique_ptr<THidBoard> &board, std::uint64_t written)
{
    const outputs::TOutputModule &module = m_config[index];
    const QString &serial = std::get<outputs::TUsbHidRelaySettings>(module.Settings).Serial;
    TAttempt attempt;
    std::uint8_t state = 0;
    if (!board) {
        usbhid::TFoundBoard found
            = usbhid::FindBoard(*m_devices, serial, [&](const QString &path) { return PathTaken(index, path); });
        if (!found.Board) {
            attempt.Failure = found.Reason;
            return attempt;
        }
        if (module.Channels.Count() > found.Relays) {
            attempt.TooManyChannels = true;
            attempt.Relays = found.Relays;
            attempt.Path = found.Path;
            attempt.Failure = hidtext::TooManyChannels(m_fileName, module, found.Relays);
            return attempt;
        }
        board = std::move(found.Board);
        attempt.Found = true;
        attempt.Path = found.Path;
        attempt.Relays = found.Relays;
        state = found.State.Relays;
    } else {
        // Each try reads the board back: what it holds now, whoever switched it.
        usbhid::TStateReport report {};
        const usbhid::THidError error = board->Read(report);
        const usbhid::TBoardState read = usbhid::DecodeState(report);
        if (error || read.Serial != serial) {
            attempt.Failure = error ? hidtext::DeviceFailure(error) : hidtext::NotPlugged();
            LetGoIfGone(board, error, attempt);
            return attempt;
        }
        state = read.Relays;
    }
    attempt.Answered = true;
    if (const usbhid::THidError error = Write(index, *board, state, written, attempt); error) {
        attempt.Answered = false;
        attempt.Failure = hidtext::DeviceFailure(error);
        LetGoIfGone(board, error, attempt);
    }
    return attempt;
}

// A handle whose board is gone (unplugged: the node answers ENODEV) is of
// no more use: the board is looked for again by its serial. One that did
// not take a request is kept and tried again.
void THidRelayBoards::LetGoIfGone(std::unique_ptr<THidBoard> &board, const usbhid::THidError &error, TAttempt &attempt)
{
    if (error && error.Fault == usbhid::THidFault::Io)
        return;
    board.reset();
    attempt.Lost = true;
}

// The newest wish, command by command; each command is checked against the
// wishes first, under their lock, so that none of a wish dropped (the end of
// a run) or overtaken starts. A command that passed the check is the write
// under way: it goes whole, an 8-byte report in one request, and what comes
// after it is the newer wish's.
usbhid::THidError THidRelayBoards::Write(
    std::size_t index, THidBoard &board, std::uint8_t state, std::uint64_t written, TAttempt &attempt)
{
    const outputs::TOutputModule &module = m_config[index];
    int relays = 0;
    {
        const std::lock_guard lock(m_mutex);
        relays = attempt.Found ? attempt.Relays : m_slots[index].Relays;
    }
    std::uint64_t claimed = 0;
    usbhid::TRelayTarget target;
    target.Mapped = module.Channels.Count();
    target.Relays = relays;
    const bool stood = m_wishes.SendNewest(written, [&](const TOutputImage &image, std::uint64_t serial) {
        claimed = serial;
        for (int relay = 1; relay <= target.Mapped; ++relay)
            if (image.test(static_cast<std::size_t>(module.Channels.First - 1 + relay - 1)))
                target.Wanted = static_cast<std::uint8_t>(target.Wanted | (1U << (relay - 1)));
        return true;
    });
    if (!stood)
        return {}; // nothing to write: the board was only read
    for (const usbhid::TRelayCommand &command : usbhid::PlanCommands(state, target)) {
        const bool current = m_wishes.SendNewest(
            written, [&](const TOutputImage &, std::uint64_t serial) { return serial == claimed; });
        if (!current)
            return {}; // overtaken: the loop goes on at once with the newer wish
        if (usbhid::THidError error = board.Send(usbhid::EncodeCommand(command)); error)
            return error;
    }
    attempt.Wrote = true;
    attempt.Serial = claimed;
    return {};
}

void THidRelayBoards::Apply(std::size_t index, const TAttempt &attempt)
{
    TSlot &slot = m_slots[index];
    if (attempt.Found) {
        slot.Path = attempt.Path;
        slot.SeenAt = attempt.Path;
        slot.Relays = attempt.Relays;
    }
    if (attempt.Lost)
        slot.Path.clear();
    slot.TooManyChannels = attempt.TooManyChannels;
    if (attempt.TooManyChannels) {
        slot.SeenAt = attempt.Path;
        slot.Relays = attempt.Relays;
    }
    if (attempt.Answered || !attempt.Failure.isEmpty()) {
        for (const auto &waiter : slot.ReachWaiters)
            waiter->Answer(index, attempt.Failure);
        slot.ReachWaiters.clear();
    }
    if (attempt.Wrote) {
        slot.Written = std::max(slot.Written, attempt.Serial);
        NoteWritten(slot);
        m_wishes.SetFailure(index, {});
    } else if (!attempt.Failure.isEmpty()) {
        slot.Failure = attempt.Failure;
        slot.NextTry = TClock::now() + m_timings.RetryInterval;
        // The range's fault names the file, the section and the key itself.
        m_wishes.SetFailure(
            index, attempt.TooManyChannels ? attempt.Failure : hidtext::BoardFault(m_config[index], attempt.Failure));
    } else if (attempt.Answered && !m_wishes.Wanted(slot.Written)) {
        // Read back with nothing to write: the board is there again.
        slot.Failure.clear();
        m_wishes.SetFailure(index, {});
    }
}

void THidRelayBoards::NoteWritten(TSlot &slot)
{
    slot.Failure.clear();
    slot.Span.Written(TClock::now(), m_wishes.Wanted(slot.Written));
    const auto confirmed
        = std::remove_if(slot.ConfirmWaiters.begin(), slot.ConfirmWaiters.end(), [&](const auto &entry) {
              if (entry.first > slot.Written)
                  return false;
              entry.second->Answer(static_cast<std::size_t>(&slot - m_slots.data()), {});
              return true;
          });
    slot.ConfirmWaiters.erase(confirmed, slot.ConfirmWaiters.end());
}

bool THidRelayBoards::PathTaken(std::size_t index, const QString &path)
{
    const std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (i != index && m_slots[i].Path == path)
            return true;
    return false;
}

void THidRelayBoards::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
}

std::vector<bool> THidRelayBoards::WaitStopped(TClock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_stopped.wait_until(lock, deadline,
        [this] { return std::all_of(m_slots.begin(), m_slots.end(), [](const TSlot &slot) { return slot.Stopped; }); });
    std::vector<bool> stopped;
    for (const TSlot &slot : m_slots)
        stopped.push_back(slot.Stopped);
    return stopped;
}

void THidRelayBoards::Kick()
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

void THidRelayBoards::TellFailuresAgain()
{
    const std::lock_guard lock(m_mutex);
    for (TSlot &slot : m_slots)
        slot.Span.TellAgain();
}

std::vector<THidBoardReach> THidRelayBoards::ReachEach(TClock::time_point deadline)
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
    std::vector<THidBoardReach> reaches(m_slots.size());
    const std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        reaches[i].Reason = answers[i] ? *answers[i] : hidtext::NotAnsweredWithin(m_timings.ReachBound);
        if (m_slots[i].TooManyChannels || (answers[i] && answers[i]->isEmpty())) {
            reaches[i].Path = m_slots[i].SeenAt;
            reaches[i].Relays = m_slots[i].Relays;
        }
        reaches[i].TooManyChannels = m_slots[i].TooManyChannels;
    }
    return reaches;
}

bool THidRelayBoards::WaitWritten(TClock::time_point deadline)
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

std::vector<QString> THidRelayBoards::DueFailures()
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
        const QString reason = slot.Failure.isEmpty() ? hidtext::NotAnswering() : slot.Failure;
        messages.push_back(hidtext::FailedMessage(m_config[i], m_timings.FailureSpan, reason));
    }
    return messages;
}
