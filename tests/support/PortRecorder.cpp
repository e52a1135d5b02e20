/*
 * Keeps one process-wide record of port writes and pauses and checks each call, as it arrives,
 * against the eight-step latch protocol. RecordingOut32 and RecordingPause feed the same recorder,
 * so the pauses take their place in the sequence between the writes. One mutex guards the record
 * and the checker's state, and readers get copies. The decoding functions work on a list handed to
 * them and replay it as a board would, independently of the checker.
 */
#include "support/PortRecorder.h"

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

constexpr int Data = 888;
constexpr int Control = 890;
constexpr int Pause = -1;
constexpr int PulseMs = 10;
constexpr std::size_t MaxViolations = 20;

// One latch write, step by step; a value of -1 takes any byte (step 0) or any
// latch number (step 4).
struct ProtocolStep {
    int address;
    int value;
};
constexpr std::array<ProtocolStep, 8> Protocol {{{Data, -1}, {Control, 1}, {Pause, PulseMs}, {Control, 0}, {Data, -1},
    {Control, 2}, {Pause, PulseMs}, {Control, 0}}};

bool matches(std::size_t step, const PortWrite &w)
{
    const ProtocolStep &want = Protocol[step];
    if (w.address != want.address)
        return false;
    if (want.value >= 0)
        return w.value == want.value;
    const int highest = step == 0 ? 255 : 12; // a data byte, or a latch number
    return w.value >= 0 && w.value <= highest;
}

struct Recorder {
    std::mutex mutex;
    std::vector<PortWrite> entries;
    std::size_t step = 0; // the next step of the latch write under way
    std::thread::id owner; // the thread whose latch write is under way
    std::vector<std::string> violations;
    std::atomic<int> inside {0}; // calls under way, which are never two

    // The caller must hold the mutex. The entry number is the index the offending call is about to
    // get, counted since the last clear or reset.
    void flag(const std::string &what)
    {
        if (violations.size() < MaxViolations)
            violations.push_back(what + " (entry " + std::to_string(entries.size()) + ")");
    }

    void record(const PortWrite &w)
    {
        // Counted before the lock is taken: the mutex makes callers queue, so an overlap could not
        // be seen from inside it.
        if (inside.fetch_add(1) != 0)
            flagLocked("two calls reached the port at the same time");
        {
            const std::lock_guard lock(mutex);
            check(w);
            entries.push_back(w);
        }
        inside.fetch_sub(1);
    }

    // For callers without the lock; the mutex is not recursive, so check() has to use flag()
    // instead.
    void flagLocked(const std::string &what)
    {
        const std::lock_guard lock(mutex);
        flag(what);
    }

    void check(const PortWrite &w)
    {
        const std::thread::id self = std::this_thread::get_id();
        if (step != 0 && self != owner)
            flag("another thread entered a latch write under way");
        if (!matches(step, w)) {
            std::ostringstream text;
            text << "latch write step " << step << " got (" << w.address << ", " << w.value << ")";
            flag(text.str());
            step = 0; // take it up again at the next data byte
            // The unexpected call may itself open a new latch write: (888, 5) arriving at step 1
            // is flagged, then taken as step 0, and step 1 is expected next.
            if (!matches(0, w))
                return;
        }
        if (step == 0)
            owner = self;
        // After step 7 this wraps to 0, and only then may another thread begin without being
        // flagged.
        step = (step + 1) % Protocol.size();
    }
};

Recorder &recorder()
{
    static Recorder instance;
    return instance;
}

} // namespace

std::vector<PortWrite> PortRecorder::log()
{
    Recorder &r = recorder();
    const std::lock_guard lock(r.mutex);
    return r.entries;
}

void PortRecorder::clear()
{
    Recorder &r = recorder();
    const std::lock_guard lock(r.mutex);
    r.entries.clear();
}

void PortRecorder::reset()
{
    Recorder &r = recorder();
    const std::lock_guard lock(r.mutex);
    r.entries.clear();
    r.violations.clear();
    r.step = 0;
    r.owner = {};
}

std::vector<std::string> PortRecorder::violations()
{
    Recorder &r = recorder();
    const std::lock_guard lock(r.mutex);
    std::vector<std::string> result = r.violations;
    // Added to the copy only, so asking again does not pile up entries.
    if (r.step != 0)
        result.push_back("a latch write is left at step " + std::to_string(r.step));
    return result;
}

std::vector<PortWrite> PortRecorder::writesOnly()
{
    std::vector<PortWrite> writes;
    for (const PortWrite &w : log())
        if (w.address >= 0)
            writes.push_back(w);
    return writes;
}

// Writes of 5 to 888, 1 and 0 to 890, 3 to 888, then 2 and 0 to 890 give the pair (3, 5): the
// first byte is held as the value, the second is the latch number.
std::vector<std::pair<int, int>> PortRecorder::latchWrites(const std::vector<PortWrite> &writes)
{
    // A board's view of the protocol: the data byte is taken on the rising
    // edge of control bit 0, the latch number on the rising edge of bit 1.
    std::vector<std::pair<int, int>> result;
    int data = 0;
    int held = 0;
    int control = 0;
    for (const PortWrite &w : writes) {
        if (w.address == Data) {
            data = w.value;
        } else if (w.address == Control) {
            if ((w.value & 1) && !(control & 1))
                held = data;
            if ((w.value & 2) && !(control & 2))
                result.emplace_back(data, held);
            control = w.value;
        }
    }
    return result;
}

std::array<int, 13> PortRecorder::decodeLatches(const std::vector<PortWrite> &writes)
{
    // A later write to a latch replaces the earlier one; a latch never written reads 0, just like
    // one switched off.
    std::array<int, 13> latches {};
    for (auto [latch, value] : latchWrites(writes))
        if (latch >= 0 && latch < 13)
            latches[static_cast<std::size_t>(latch)] = value;
    return latches;
}

std::vector<std::pair<int, int>> PortRecorder::allOffLatches()
{
    std::vector<std::pair<int, int>> writes;
    for (int latch = 0; latch < 13; ++latch)
        writes.emplace_back(latch, 0);
    return writes;
}

void RecordingOut32(short address, short value)
{
    recorder().record({address, value});
}

void RecordingPause(unsigned milliseconds)
{
    recorder().record({Pause, static_cast<int>(milliseconds)});
}
