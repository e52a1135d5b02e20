/*
 * Keeps simulated relay boards in one mutex-guarded state, shared between the test's controls and
 * the handles that Open gives out. The controls change a board's record under the lock. A handle
 * keeps only a serial and a generation: each Send or Read looks the record up again, waits out a
 * hang and then compares the generation, so a handle from before a replug fails. The handles
 * co-own the state, which therefore outlives the fake while one of them is left, and the fake's
 * destructor wakes the calls still blocked.
 */
#include "outputs/FakeHidBoards.h"

#include <cerrno>

namespace hidtest {

struct TFakeBoard {
    QString Path;
    QString Serial;
    int RelayCount = 8;
    // Bit 0 is relay 1: 0b101 means relays 1 and 3 are on.
    std::uint8_t Relays = 0;
    bool Plugged = true;
    bool Denied = false;
    bool Hanging = false;
    bool FailingIo = false;
    int Generation = 0; // a new one each time it is plugged: old handles fail
    int Reads = 0;
    QStringList Commands;
};

struct TFakeHidBoards::TState {
    mutable std::mutex Mutex;
    std::condition_variable Released;
    // Set once, by the fake's destructor, and not cleared: from then on no call waits for a
    // hanging board.
    bool Ending = false;
    int Blocked = 0;
    int Enumerations = 0;
    std::map<QString, TFakeBoard> Boards; // by serial

    // The map is keyed by serial, so a node is searched for one by one. An unplugged record keeps
    // its old path and has to be passed over. The caller holds Mutex.
    TFakeBoard *At(const QString &path)
    {
        for (auto &[serial, board] : Boards)
            if (board.Plugged && board.Path == path)
                return &board;
        return nullptr;
    }

    // The board behind a handle, once any hang is over; null when it is
    // gone (the handle's board was unplugged since it was opened).
    TFakeBoard *Reach(std::unique_lock<std::mutex> &lock, const QString &serial, int generation)
    {
        auto found = Boards.find(serial);
        if (found == Boards.end())
            return nullptr;
        // Other threads see this count raised only while the wait below has released the mutex, so
        // a call to a board that does not hang is not seen as blocked.
        ++Blocked;
        // The iterator stays good through the wait: records are not erased, and inserting into a
        // std::map leaves iterators valid.
        Released.wait(lock, [&] { return Ending || !found->second.Hanging; });
        --Blocked;
        TFakeBoard &board = found->second;
        // Checked after the wait, so a board unplugged or replugged during the hang fails the call
        // that was blocked in it.
        return board.Plugged && board.Generation == generation ? &board : nullptr;
    }
};

namespace {

class TFakeHandle final : public usbhid::THidBoard {
public:
    TFakeHandle(std::shared_ptr<TFakeHidBoards::TState> state, QString serial, int generation)
        : m_state(std::move(state)), m_serial(std::move(serial)), m_generation(generation)
    { }

    usbhid::THidError Send(const usbhid::TCommandReport &report) override
    {
        std::unique_lock lock(m_state->Mutex);
        TFakeBoard *board = nullptr;
        if (usbhid::THidError error = Take(lock, board); error)
            return error;
        // Recorded before the command is interpreted: an unknown code is listed too, while a call
        // that Take refused is not.
        board->Commands.append(usbhid::ReportText(report));
        const int relay = report[2];
        // Relays are numbered from 1, so relay 3 gives 1 << 2 = 0b100. A number outside the board
        // gives 0, and the two single-relay commands then change nothing.
        const auto bit = static_cast<std::uint8_t>(relay >= 1 && relay <= board->RelayCount ? 1U << (relay - 1) : 0);
        // Four relays give (1 << 4) - 1 = 0x0F.
        const auto all = static_cast<std::uint8_t>((1U << board->RelayCount) - 1U);
        switch (report[1]) {
        case 0xFF:
            board->Relays = static_cast<std::uint8_t>(board->Relays | bit);
            break;
        case 0xFD:
            board->Relays = static_cast<std::uint8_t>(board->Relays & ~bit);
            break;
        case 0xFE:
            board->Relays = all;
            break;
        case 0xFC:
            board->Relays = 0;
            break;
        default:
            break;
        }
        return {};
    }

    usbhid::THidError Read(usbhid::TStateReport &report) override
    {
        std::unique_lock lock(m_state->Mutex);
        TFakeBoard *board = nullptr;
        if (usbhid::THidError error = Take(lock, board); error)
            return error;
        ++board->Reads;
        report = {};
        // Bytes 0 to 4 take the first five characters of the serial; a shorter one leaves zeros
        // from the reset above. Byte 7 carries the relays.
        for (int i = 0; i < 5 && i < board->Serial.size(); ++i)
            report[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(board->Serial.at(i).unicode());
        report[7] = board->Relays;
        return {};
    }

private:
    // The board, once any hang is over; else why the call fails: gone
    // (unplugged since the handle was opened) as ENODEV, a refused request
    // as EPIPE, as the kernel says them.
    usbhid::THidError Take(std::unique_lock<std::mutex> &lock, TFakeBoard *&board)
    {
        board = m_state->Reach(lock, m_serial, m_generation);
        if (!board)
            return usbhid::THidError::FromErrno(ENODEV);
        // Comes after Reach, so a board that both hangs and fails blocks first and reports EPIPE
        // once let go.
        if (board->FailingIo)
            return usbhid::THidError::FromErrno(EPIPE);
        return {};
    }

    // Co-owned because a thread may still be waiting on the state's mutex and condition when the
    // fake is destroyed.
    std::shared_ptr<TFakeHidBoards::TState> m_state;
    QString m_serial;
    int m_generation;
};

} // namespace

TFakeHidBoards::TFakeHidBoards() : m_state(std::make_shared<TState>()) { }

TFakeHidBoards::~TFakeHidBoards()
{
    {
        const std::lock_guard lock(m_state->Mutex);
        // Set under the lock, so that a waiter cannot test the condition, miss the change and then
        // sleep through the notification.
        m_state->Ending = true;
    }
    m_state->Released.notify_all();
}

void TFakeHidBoards::Plug(const QString &path, const QString &serial, int relays)
{
    const std::lock_guard lock(m_state->Mutex);
    // A known serial gets its old record back: the recorded commands, the read count and the
    // denied, hanging and failing switches survive a replug.
    TFakeBoard &board = m_state->Boards[serial];
    board.Path = path;
    board.Serial = serial;
    board.RelayCount = relays;
    board.Relays = 0; // a board comes up with every relay off
    board.Plugged = true;
    ++board.Generation;
}

void TFakeHidBoards::Unplug(const QString &serial)
{
    const std::lock_guard lock(m_state->Mutex);
    // Only the flag changes, so the relays and commands of a board that is gone can still be asked
    // for.
    m_state->Boards[serial].Plugged = false;
}

void TFakeHidBoards::Deny(const QString &serial, bool denied)
{
    const std::lock_guard lock(m_state->Mutex);
    m_state->Boards[serial].Denied = denied;
}

void TFakeHidBoards::Hang(const QString &serial, bool hang)
{
    {
        const std::lock_guard lock(m_state->Mutex);
        m_state->Boards[serial].Hanging = hang;
    }
    // Waiters for different boards share one condition, hence all are woken; those whose board
    // still hangs go back to sleep.
    m_state->Released.notify_all();
}

void TFakeHidBoards::FailIo(const QString &serial, bool fail)
{
    const std::lock_guard lock(m_state->Mutex);
    m_state->Boards[serial].FailingIo = fail;
}

void TFakeHidBoards::SetRelays(const QString &serial, std::uint8_t relays)
{
    const std::lock_guard lock(m_state->Mutex);
    m_state->Boards[serial].Relays = relays;
}

std::uint8_t TFakeHidBoards::Relays(const QString &serial) const
{
    const std::lock_guard lock(m_state->Mutex);
    // Looked up with find, so that asking about an unknown serial answers 0 without adding a
    // record.
    const auto found = m_state->Boards.find(serial);
    return found == m_state->Boards.end() ? 0 : found->second.Relays;
}

QStringList TFakeHidBoards::TakeCommands(const QString &serial)
{
    const std::lock_guard lock(m_state->Mutex);
    QStringList commands;
    commands.swap(m_state->Boards[serial].Commands);
    return commands;
}

int TFakeHidBoards::Reads(const QString &serial) const
{
    const std::lock_guard lock(m_state->Mutex);
    const auto found = m_state->Boards.find(serial);
    return found == m_state->Boards.end() ? 0 : found->second.Reads;
}

int TFakeHidBoards::Enumerations() const
{
    const std::lock_guard lock(m_state->Mutex);
    return m_state->Enumerations;
}

int TFakeHidBoards::Blocked() const
{
    const std::lock_guard lock(m_state->Mutex);
    return m_state->Blocked;
}

std::vector<usbhid::THidDeviceInfo> TFakeHidBoards::Enumerate()
{
    const std::lock_guard lock(m_state->Mutex);
    ++m_state->Enumerations;
    std::vector<usbhid::THidDeviceInfo> boards;
    // Listed in the order of the serials. A denied board is listed as well: its refusal shows only
    // in Open.
    for (const auto &[serial, board] : m_state->Boards)
        if (board.Plugged)
            boards.push_back({board.Path, QStringLiteral("USBRelay%1").arg(board.RelayCount)});
    return boards;
}

usbhid::THidError TFakeHidBoards::Open(const QString &path, std::unique_ptr<usbhid::THidBoard> &board)
{
    const std::lock_guard lock(m_state->Mutex);
    // Open does not wait for a hanging board; only Send and Read do. On an error the caller's
    // pointer is left as it was.
    const TFakeBoard *found = m_state->At(path);
    if (!found)
        return usbhid::THidError::FromErrno(ENOENT);
    if (found->Denied)
        return usbhid::THidError::FromErrno(EACCES);
    board = std::make_unique<TFakeHandle>(m_state, found->Serial, found->Generation);
    return {};
}

THidRelayTimings ShortTimings()
{
    using namespace std::chrono_literals;
    THidRelayTimings timings;
    timings.FailureSpan = 300ms;
    timings.RetryInterval = 20ms;
    timings.ReachBound = 1000ms;
    timings.SwitchOffBound = 300ms;
    timings.ThreadEndBound = 100ms;
    return timings;
}

} // namespace hidtest
