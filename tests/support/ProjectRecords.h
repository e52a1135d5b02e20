#pragma once
// Helpers for the tests of project files: file text with CR LF line ends,
// a channel's section as the program writes it, the two-channel example, and
// records that print.
#include "project/core/ProjectFormat.h"

#include <QByteArray>

#include <ostream>

inline void PrintTo(const TChannelRecord &r, std::ostream *os)
{
    *os << "{channel " << r.Number << ": " << r.Duration << ',' << r.StartAfter << ',' << r.Delay << ','
        << (r.Active ? "active" : "inactive") << '}';
}

inline void PrintTo(TProjectReadOutcome outcome, std::ostream *os)
{
    constexpr const char *names[] = {"Loaded", "NoGeneral", "NoChannels", "Damaged"};
    *os << names[static_cast<int>(outcome)];
}

namespace projecttest {

inline QByteArray crlf(const char *lines)
{
    QByteArray text(lines);
    text.replace("\n", "\r\n");
    return text;
}

// The example of two channels, as the program writes it.
inline const QByteArray TwoChannelExample = crlf("[General]\n"
                                                 "Number channel=2\n"
                                                 "[Channel 1]\n"
                                                 "Duration=10\n"
                                                 "Start=0\n"
                                                 "Delay=0\n"
                                                 "Active=1\n"
                                                 "[Channel 2]\n"
                                                 "Duration=5\n"
                                                 "Start=1\n"
                                                 "Delay=3\n"
                                                 "Active=0\n");

inline QByteArray section(const TChannelRecord &r)
{
    return "[Channel " + QByteArray::number(r.Number) + "]\r\nDuration=" + QByteArray::number(r.Duration)
        + "\r\nStart=" + QByteArray::number(r.StartAfter) + "\r\nDelay=" + QByteArray::number(r.Delay)
        + "\r\nActive=" + QByteArray(r.Active ? "1" : "0") + "\r\n";
}

} // namespace projecttest
