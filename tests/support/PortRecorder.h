#pragma once
// A recording stand-in for the port library's Out32 and for the pauses of the
// latch protocol, safe to call from several threads (the live board writes
// from a thread of its own). Beside the record it checks every call against
// the protocol: each latch write is the data byte with a pulse on control
// bit 0, a pause, the latch number with a pulse on control bit 1, a pause, in
// exactly that order, and nobody else reaches the port while one is under way.
#include <array>
#include <string>
#include <utility>
#include <vector>

struct PortWrite {
    int address;
    int value;
    friend bool operator==(const PortWrite &, const PortWrite &) = default;
};

// What reached the fake port: writes and pauses in call order (a pause is
// recorded as address -1 with its length as value).
struct PortRecorder {
    static std::vector<PortWrite> log(); // a copy, taken under the recorder's lock
    static void clear(); // the record only; a latch write under way stays checked
    static std::vector<PortWrite> writesOnly();
    // The latch values that a board decoding the protocol would hold.
    static std::array<int, 13> decodeLatches(const std::vector<PortWrite> &writes);
    // The (latch, value) pairs written, in order.
    static std::vector<std::pair<int, int>> latchWrites(const std::vector<PortWrite> &writes);
    // All off as the board sees it: the 13 latches written with 0, in order.
    static std::vector<std::pair<int, int>> allOffLatches();

    // Every break of the protocol seen since reset(), in words; a latch write
    // left half done counts too, so ask once the writers are quiet.
    static std::vector<std::string> violations();
    static void reset(); // the record and the checker
};

// The recording Out32 and the recording pause (the sleep seam's function).
void RecordingOut32(short address, short value);
void RecordingPause(unsigned milliseconds);
