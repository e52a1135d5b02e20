#include "outputs/usbhid/HidRelayBoards.h"

#include "outputs/usbhid/HidBoardSearch.h"
#include "outputs/usbhid/HidRelayTexts.h"
#include "outputs/usbhid/RelayPlan.h"

using usbhid::THidBoard;

THidRelayBoards::THidRelayBoards(std::vector<outputs::TOutputModule> boards, QString fileName,
    std::shared_ptr<usbhid::THidDevices> devices, const THidRelayTimings &timings)
    : TDeviceThreads(boards.size(), timings),
      m_config(std::move(boards)),
      m_fileName(std::move(fileName)),
      m_devices(std::move(devices)),
      m_handles(m_config.size()),
      m_seen(m_config.size())
{ }

// What the board's thread knows of its board changes once a try, as the
// try ends: Reach, answered after it, reads what this try found.
THidRelayBoards::TTry THidRelayBoards::Attempt(std::size_t index, std::uint64_t written)
{
    TSeen seen;
    {
        const std::lock_guard lock(m_seenMutex);
        seen = m_seen[index];
    }
    seen.TooManyChannels = false;
    TTry attempt;
    try {
        attempt = Try(index, written, seen);
    } catch (...) {
        // The handle may be open or closed by now: what is known of it stays true.
        const std::lock_guard lock(m_seenMutex);
        m_seen[index] = seen;
        throw;
    }
    const std::lock_guard lock(m_seenMutex);
    m_seen[index] = seen;
    return attempt;
}

THidRelayBoards::TTry THidRelayBoards::Try(std::size_t index, std::uint64_t written, TSeen &seen)
{
    const outputs::TOutputModule &module = m_config[index];
    const QString &serial = std::get<outputs::TUsbHidRelaySettings>(module.Settings).Serial;
    std::unique_ptr<THidBoard> &board = m_handles[index];
    TTry attempt;
    std::uint8_t state = 0;
    if (!board) {
        usbhid::TFoundBoard found
            = usbhid::FindBoard(*m_devices, serial, [&](const QString &path) { return PathTaken(index, path); });
        if (!found.Board) {
            attempt.Failure = found.Reason;
            return attempt;
        }
        seen.SeenAt = found.Path;
        seen.Relays = found.Relays;
        if (module.Channels.Count() > found.Relays) {
            seen.TooManyChannels = true;
            attempt.Failure = hidtext::TooManyChannels(m_fileName, module, found.Relays);
            return attempt;
        }
        board = std::move(found.Board);
        seen.Path = found.Path;
        state = found.State.Relays;
    } else {
        // Each try reads the board back: what it holds now, whoever switched it.
        usbhid::TStateReport report {};
        const usbhid::THidError error = board->Read(report);
        const usbhid::TBoardState read = usbhid::DecodeState(report);
        if (error || read.Serial != serial) {
            attempt.Failure = error ? hidtext::DeviceFailure(error) : hidtext::NotPlugged();
            LetGoIfGone(index, error, seen);
            return attempt;
        }
        state = read.Relays;
    }
    attempt.Answered = true;
    if (const usbhid::THidError error = Write(index, *board, state, seen.Relays, written, attempt); error) {
        attempt.Answered = false;
        attempt.Failure = hidtext::DeviceFailure(error);
        LetGoIfGone(index, error, seen);
    }
    return attempt;
}

// A handle whose board is gone (unplugged: the node answers ENODEV) is of
// no more use: the board is looked for again by its serial. One that did
// not take a request is kept and tried again.
void THidRelayBoards::LetGoIfGone(std::size_t index, const usbhid::THidError &error, TSeen &seen)
{
    if (error && error.Fault == usbhid::THidFault::Io)
        return;
    m_handles[index].reset();
    seen.Path.clear();
}

// The newest wish, command by command; each command is checked against the
// wishes first, under their lock, so that none of a wish dropped (the end of
// a run) or overtaken starts. A command that passed the check is the write
// under way: it goes whole, an 8-byte report in one request, and what comes
// after it is the newer wish's.
usbhid::THidError THidRelayBoards::Write(
    std::size_t index, THidBoard &board, std::uint8_t state, int relays, std::uint64_t written, TTry &attempt)
{
    const outputs::TOutputModule &module = m_config[index];
    std::uint64_t claimed = 0;
    usbhid::TRelayTarget target;
    target.Mapped = module.Channels.Count();
    target.Relays = relays;
    const bool stood = Wishes().SendNewest(written, [&](const TOutputImage &image, std::uint64_t serial) {
        claimed = serial;
        for (int relay = 1; relay <= target.Mapped; ++relay)
            if (image.test(static_cast<std::size_t>(module.Channels.First - 1 + relay - 1)))
                target.Wanted = static_cast<std::uint8_t>(target.Wanted | (1U << (relay - 1)));
        return true;
    });
    if (!stood)
        return {}; // nothing to write: the board was only read
    for (const usbhid::TRelayCommand &command : usbhid::PlanCommands(state, target)) {
        const bool current = Wishes().SendNewest(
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

bool THidRelayBoards::PathTaken(std::size_t index, const QString &path) const
{
    const std::lock_guard lock(m_seenMutex);
    for (std::size_t i = 0; i < m_seen.size(); ++i)
        if (i != index && m_seen[i].Path == path)
            return true;
    return false;
}

// Closed on the board's thread: a close that waits for the device leaves
// the thread to end by itself.
void THidRelayBoards::Finish(std::size_t index) noexcept
{
    m_handles[index].reset();
}

QString THidRelayBoards::Fault(std::size_t index, const QString &failure) const
{
    const std::lock_guard lock(m_seenMutex);
    // The range's fault names the file, the section and the key itself.
    return m_seen[index].TooManyChannels ? failure : hidtext::BoardFault(m_config[index], failure);
}

QString THidRelayBoards::FailedMessage(std::size_t index, const QString &failure) const
{
    return hidtext::FailedMessage(m_config[index], m_timings.FailureSpan, failure);
}

QString THidRelayBoards::NotAnswering() const
{
    return hidtext::NotAnswering();
}

std::vector<THidBoardReach> THidRelayBoards::ReachEach(TClock::time_point deadline)
{
    const std::vector<std::optional<QString>> answers = ReachAnswers(deadline);
    std::vector<THidBoardReach> reaches(answers.size());
    const std::lock_guard lock(m_seenMutex);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        reaches[i].Reason = answers[i] ? *answers[i] : hidtext::NotAnsweredWithin(m_timings.ReachBound);
        if (m_seen[i].TooManyChannels || (answers[i] && answers[i]->isEmpty())) {
            reaches[i].Path = m_seen[i].SeenAt;
            reaches[i].Relays = m_seen[i].Relays;
        }
        reaches[i].TooManyChannels = m_seen[i].TooManyChannels;
    }
    return reaches;
}
