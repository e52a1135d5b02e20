/*
 * Holds back repeated messages by keeping a short list of those said lately, each with its time
 * and a count of repeats. Take and Due first clear the entries whose window is over and give out
 * their counts; Take then counts the line as a repeat or says it and follows it. Entries are added
 * at the back, so the list stays in time order as long as callers pass times that do not go
 * backwards.
 */
#include "cli/RepeatLimiter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace cli {

QString RepeatedLine(const QString &line, std::size_t repeats)
{
    const std::size_t lastTwo = repeats % 100;
    const std::size_t last = repeats % 10;
    // Picks the Russian plural: 2, 3, 22 and 34 take "раза", while 1, 5, 12 and 21 take "раз".
    const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    return u"… ещё "_s + QString::number(repeats) + (few ? u" раза: "_s : u" раз: "_s) + line;
}

void TRepeatLimiter::TakeDue(TClock::time_point now, std::vector<QString> &lines)
{
    // Oldest first: those whose window is over are at the front.
    const auto over = std::find_if(m_followed.begin(), m_followed.end(),
        [now](const TFollowed &followed) { return now < followed.Said + Window; });
    // An entry that never repeated leaves silently, as its line was already said in full.
    for (auto it = m_followed.begin(); it != over; ++it)
        if (it->Repeats > 0)
            lines.push_back(RepeatedLine(it->Line, it->Repeats));
    m_followed.erase(m_followed.begin(), over);
}

std::vector<QString> TRepeatLimiter::Take(const QString &key, const QString &line, TClock::time_point now)
{
    m_countBegun = false;
    std::vector<QString> lines;
    TakeDue(now, lines);
    const auto same = std::find_if(
        m_followed.begin(), m_followed.end(), [&key](const TFollowed &followed) { return followed.Key == key; });
    if (same != m_followed.end()) {
        // True for the first repeat only. Said stays as it was, so repeats do not extend the
        // window: a line said at 0 s and repeated at 3 s and 9 s falls due at 10 s with a count of
        // 2.
        m_countBegun = same->Repeats++ == 0;
        return lines;
    }
    if (m_followed.size() >= MostMessages) {
        if (m_followed.front().Repeats > 0)
            lines.push_back(RepeatedLine(m_followed.front().Line, m_followed.front().Repeats));
        m_followed.erase(m_followed.begin());
    }
    m_followed.push_back({key, line, now, 0});
    lines.push_back(line);
    return lines;
}

std::vector<QString> TRepeatLimiter::Due(TClock::time_point now)
{
    std::vector<QString> lines;
    TakeDue(now, lines);
    return lines;
}

std::optional<TRepeatLimiter::TClock::time_point> TRepeatLimiter::NextDue() const
{
    // The first counted entry is also the earliest due, thanks to the time order.
    const auto counted = std::find_if(
        m_followed.begin(), m_followed.end(), [](const TFollowed &followed) { return followed.Repeats > 0; });
    if (counted == m_followed.end())
        return std::nullopt;
    return counted->Said + Window;
}

std::vector<QString> TRepeatLimiter::Rest()
{
    std::vector<QString> lines;
    for (const TFollowed &followed : m_followed)
        if (followed.Repeats > 0)
            lines.push_back(RepeatedLine(followed.Line, followed.Repeats));
    m_followed.clear();
    return lines;
}

} // namespace cli
