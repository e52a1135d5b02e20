#pragma once
// Multimedia timer on POSIX: the same calls and constants the program made
// against the Windows multimedia timer, with the behaviour it relied on.
//
// Behaviour:
// - Capabilities: wPeriodMin 1 ms, wPeriodMax 1000000 ms. A delay outside that
//   range makes timeSetEvent fail; the resolution argument is accepted as given
//   and ignored (every event is served at the finest resolution there is).
// - timeBeginPeriod/timeEndPeriod change nothing on Linux; they are counted per
//   period so that a missing or extra end is visible (mmtimer::outstandingPeriods).
//   0 or a period above wPeriodMax, and an end without a matching begin of the
//   same period, return TIMERR_NOCANDO.
// - Each event has a thread of its own (real clock) that runs its callback with
//   (id, 0, dwUser, 0, 0). Expiry n is due at start + n * delay on
//   CLOCK_MONOTONIC, start being the moment timeSetEvent was called. A late
//   expiry fires at once and the schedule catches up: when a callback overruns
//   several periods, every missed expiry fires, one right after the other, so
//   the number of callbacks always equals the number of elapsed periods.
// - Every kill is synchronous, TIME_KILL_SYNCHRONOUS or not: timeKillEvent
//   returns only when no callback of that event is running, and none runs after.
//   Called from the event's own callback it only marks the event; the callback
//   finishes and its thread ends. Two events' callbacks must not kill each other
//   at the same moment: each would wait for the other.
// - A one-shot event fires once and is then gone (killing it afterwards returns
//   MMSYSERR_INVALPARAM). Killing it while its callback runs waits for it.
// - Ids start at 1 and are never reused in a process; once 2^32 - 1 ids have
//   been handed out timeSetEvent fails.
// - Timer threads run with the minimum timer slack (1 ns) all the time.
// - Events still alive at process exit are killed (threads joined) by a static
//   destructor. It runs after the statics created in main() are destroyed, so
//   callers kill their events before what the callbacks use goes away.
// Everything is thread-safe.

#include <chrono>
#include <cstdint>
#include <optional>

using UINT = unsigned int;
using MMRESULT = UINT;
using DWORD_PTR = std::uintptr_t;

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};

using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// ptc must not be null and cbtc must be sizeof(TIMECAPS), else TIMERR_NOCANDO.
MMRESULT timeGetDevCaps(TIMECAPS *ptc, UINT cbtc);
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);
// Returns 0 when uDelay is out of range, cb is null or fuEvent holds a flag
// other than TIME_PERIODIC and TIME_KILL_SYNCHRONOUS (no event-handle callbacks).
UINT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK cb, DWORD_PTR dwUser, UINT fuEvent);
// Unknown, killed or already fired one-shot id: MMSYSERR_INVALPARAM.
MMRESULT timeKillEvent(UINT uTimerID);

// Seams for tests and benchmarks.
namespace mmtimer {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

// Begins minus ends still open, over all periods or for one period.
int outstandingPeriods();
int outstandingPeriods(UINT period);

// Events created after useManualClock() run on a driven clock: they get no
// thread, and their callbacks run on the thread that calls advance(). Events
// keep the clock they were created with; useRealClock() (the default) only
// affects later events.
void useManualClock();
void useRealClock();

// Moves the driven clock on by `by`, firing every due expiry of driven events
// in time order (equal times: lower id first), each periodic expiry once, with
// now() reading the expiry's time during its callback. Callbacks may create and
// kill events; a new event's schedule starts at the now() of its creation and
// fires within the same advance when due. advance() from inside a callback it
// runs does nothing. Calls from several threads are serialized.
void advance(std::chrono::milliseconds by);
// The driven clock's time: starts at 0 and only moves forward, never reset.
std::chrono::milliseconds now();

// Events not yet killed, counting a one-shot until its callback has returned.
int liveEvents();

// The moment a live event on the real clock took as its start: expiry n is
// due n periods after it (steady clock). Nothing for a driven or dead id.
std::optional<std::chrono::steady_clock::time_point> startOf(UINT timerId);

} // namespace mmtimer
