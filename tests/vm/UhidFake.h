#pragma once
// What the fake devices on /dev/uhid share: their log's clock, the event
// written whole, the log's hex digits. Header-only, nothing of the program.
#include <linux/uhid.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace uhidfake {

// CLOCK_MONOTONIC, the clock the guest's stamped lines share.
inline double Now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// uhid takes one whole event per write or none of it; `who` names the fake in the error.
inline bool SendEvent(int fd, const uhid_event &event, const char *who)
{
    const ssize_t n = write(fd, &event, sizeof event);
    if (n != static_cast<ssize_t>(sizeof event)) {
        std::fprintf(stderr, "%s: write to /dev/uhid: %s\n", who, n < 0 ? std::strerror(errno) : "short");
        return false;
    }
    return true;
}

// Two hex digits.
inline std::string Hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value & 0xff);
    return text;
}

} // namespace uhidfake
