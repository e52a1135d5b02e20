#pragma once
// Which of a stream of messages are said, so that a message that comes in a
// burst (a client asking again and again, a device that keeps failing)
// costs two lines, not one a time, and cannot crowd out the rest. A message
// is said the first time; the same message within Window of that is only
// counted; once the window is over the count is said once, "… ещё N раз:
// MESSAGE", and the next one is said again as new. At most MostMessages
// are followed at once: a new one past that says the oldest one's count.
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace cli {

class TRepeatLimiter {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds Window {10};
    static constexpr std::size_t MostMessages = 64;

    // The lines to say now for `line` coming at `now`: the counts fallen
    // due, then the line itself unless it repeats one said within Window.
    // `key` tells messages apart (the line itself, unless the line carries
    // what changes from one to the next, as a time).
    std::vector<QString> Take(const QString &key, const QString &line, TClock::time_point now);
    // The counts fallen due by `now`.
    std::vector<QString> Due(TClock::time_point now);
    // When the next count falls due; none while nothing is counted.
    std::optional<TClock::time_point> NextDue() const;
    // Every count there is, due or not (the program's end).
    std::vector<QString> Rest();
    // True when the last Take began a count: the next due time may be sooner.
    bool CountBegun() const { return m_countBegun; }

private:
    struct TFollowed {
        QString Key;
        QString Line;
        TClock::time_point Said;
        std::size_t Repeats = 0;
    };
    void TakeDue(TClock::time_point now, std::vector<QString> &lines);

    std::vector<TFollowed> m_followed; // oldest first
    bool m_countBegun = false;
};

// "… ещё N раз: LINE", the word in the form the number takes.
QString RepeatedLine(const QString &line, std::size_t repeats);

} // namespace cli
