#pragma once
// What the caller's thread and the devices' threads of a kind of outputs
// share: the outputs asked for, each device's current fault, and the waits
// of Reach and SwitchOffAndWait. Everything here is under its own lock;
// nothing in it calls out while holding it except the one send that
// SendNewest makes.
#include "run/core/ChannelOutputs.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace outputs {

// The newest outputs asked for, numbered so that each device knows whether
// it has written them. Every Follow, switch and All off is a new wish, even
// one that changes nothing: a device that restarted is so written again.
class TOutputWishes {
public:
    explicit TOutputWishes(std::size_t deviceCount) : m_failures(deviceCount) { }

    // Outside a live run, and for its first image: a wish at once.
    void Set(const TOutputImage &image);
    void SwitchChannel(int channel, bool on);
    // Follow's image; ignored unless following.
    bool Follow(const TOutputImage &image);
    void SetFollowing(bool following);
    // EndFollowing: the wishes so far are not written any more.
    void DropPending();
    std::uint64_t Newest() const;

    // Whether a wish newer than `written` stands.
    bool Wanted(std::uint64_t written) const;
    // When one stands, calls send(image, serial) under the lock, so that no
    // write of a dropped wish can start once DropPending has returned; the
    // send must not wait nor call back into this object. Returns what send
    // returned, false when nothing stood.
    template<typename Send> bool SendNewest(std::uint64_t written, Send &&send)
    {
        const std::lock_guard lock(m_mutex);
        if (m_serial <= written || m_serial <= m_dropped)
            return false;
        return send(m_image, m_serial);
    }

    // Each device's fault since its last good write; empty when none.
    void SetFailure(std::size_t device, const QString &reason);
    std::vector<QString> Failures() const;

private:
    mutable std::mutex m_mutex;
    TOutputImage m_image;
    std::uint64_t m_serial = 0;
    std::uint64_t m_dropped = 0;
    bool m_following = false;
    std::vector<QString> m_failures;
};

// A wait of the caller's thread for every device's answer, bounded by a
// deadline; answers that come later are kept by nobody.
class TOutputWaiter {
public:
    explicit TOutputWaiter(std::size_t deviceCount) : m_answers(deviceCount) { }
    // The device's answer: empty for done, else why not. The first one counts.
    void Answer(std::size_t device, const QString &reason);
    // True when every device answered by the deadline.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    std::vector<std::optional<QString>> Answers() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    std::vector<std::optional<QString>> m_answers;
    std::size_t m_count = 0;
};

} // namespace outputs
