#pragma once
// What the tests of every kind of outputs use: images of lamps, the
// Failed messages as they come, and a bounded wait that keeps the test's
// own events going.
#include "run/core/ChannelOutputs.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>

namespace outputstest {

// The image with the lamps of `channels` on.
TOutputImage ImageOf(std::initializer_list<int> channels);

// Waits (bounded) until `condition` holds; true when it did.
bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound);

// Failed as it comes, from whatever thread.
class TFailureLog {
public:
    explicit TFailureLog(TChannelOutputs &outputs);
    QStringList Messages() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_messages;
};

} // namespace outputstest
