#pragma once

#include "platform/PrivateProfileCodec.h"

#include <QtGlobal>

// The line grammar of profile files, over 8-bit or UTF-16 code units. Every
// structural character is ASCII, so one scanner serves both widths.
namespace lpt::profile::detail {

enum class LineKind : quint8 {
    Empty, // nothing but white space
    Header, // "[name]..." ; name = text up to the last ']'
    Comment, // starts with ';'
    Key, // "name=value"
    Bare, // a key without '=': no value, not listed
    Other, // not classified (only headers were asked for)
};

struct Line {
    qsizetype begin = 0; // first unit of the line
    qsizetype end = 0; // one past its last unit, before the line break
    qsizetype next = 0; // first unit of the following line
    LineKind kind = LineKind::Empty;
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;

    bool hasLineBreak() const { return next > end; }
};

template<typename Unit> inline void trimSpan(const Unit *d, qsizetype &b, qsizetype &e)
{
    while (b < e && isProfileBlank(d[b]))
        ++b;
    while (e > b && isProfileBlank(d[e - 1]))
        --e;
}

// The end of the line that holds `from` (its first line break) and where the
// next line begins: a CR LF pair counts as one break.
template<typename Unit> void findLineEnd(const Unit *d, qsizetype size, qsizetype from, Line &l)
{
    qsizetype e = from;
    while (e < size && !isLineBreak(d[e]))
        ++e;
    l.end = e;
    l.next = e;
    if (e < size)
        l.next = (d[e] == u'\r' && e + 1 < size && d[e + 1] == u'\n') ? e + 2 : e + 1;
}

// Scans the line that starts at pos (pos < size). A line ends at CR, LF or
// CR LF; further breaks of a run are empty lines of their own. Linear in the
// line's length. With wantKeys false only headers are told apart.
template<typename Unit> Line scanLine(const Unit *d, qsizetype size, qsizetype pos, bool wantKeys)
{
    Line l;
    l.begin = pos;
    findLineEnd(d, size, pos, l);
    const qsizetype e = l.end;

    qsizetype tb = pos;
    qsizetype te = e;
    trimSpan(d, tb, te);
    if (tb == te) {
        l.kind = LineKind::Empty;
        return l;
    }
    if (d[tb] == u'[') {
        qsizetype close = te - 1;
        while (close > tb && d[close] != u']')
            --close;
        if (close > tb) {
            l.kind = LineKind::Header;
            l.nameBegin = tb + 1;
            l.nameEnd = close;
            trimSpan(d, l.nameBegin, l.nameEnd);
            return l;
        }
    }
    if (!wantKeys) {
        l.kind = LineKind::Other;
        return l;
    }
    if (d[tb] == u';') {
        l.kind = LineKind::Comment;
        return l;
    }
    qsizetype eq = tb;
    while (eq < te && d[eq] != u'=')
        ++eq;
    l.nameBegin = tb;
    if (eq == te) {
        l.kind = LineKind::Bare;
        l.nameEnd = te;
        return l;
    }
    l.kind = LineKind::Key;
    l.nameEnd = eq;
    trimSpan(d, l.nameBegin, l.nameEnd);
    l.valueBegin = eq + 1;
    l.valueEnd = te;
    trimSpan(d, l.valueBegin, l.valueEnd);
    return l;
}

// Position of the first unit of the line at pos that is no blank, or the
// line's end.
template<typename Unit> qsizetype firstNonBlank(const Unit *d, qsizetype size, qsizetype pos)
{
    while (pos < size && isProfileBlank(d[pos]) && !isLineBreak(d[pos]))
        ++pos;
    return pos;
}

// Start of the next line after the one that holds p, skipping a whole run of
// line breaks: the empty lines of a run are never headers.
template<typename Unit> qsizetype pastLineBreaks(const Unit *d, qsizetype size, qsizetype p)
{
    while (p < size && !isLineBreak(d[p]))
        ++p;
    while (p < size && isLineBreak(d[p]))
        ++p;
    return p;
}

// The first header line at or after the line start pos, or a line with
// kind Other and begin == size when there is none. Lines that do not begin
// with '[' are passed over without being taken apart, so finding the headers
// of a file costs little more than reading it.
template<typename Unit> Line nextHeader(const Unit *d, qsizetype size, qsizetype pos)
{
    while (pos < size) {
        const qsizetype p = firstNonBlank(d, size, pos);
        if (p < size && d[p] == u'[') {
            const Line l = scanLine(d, size, pos, false);
            if (l.kind == LineKind::Header)
                return l;
            pos = l.next;
            continue;
        }
        pos = pastLineBreaks(d, size, p);
    }
    Line none;
    none.begin = none.end = none.next = size;
    none.kind = LineKind::Other;
    return none;
}

// How many lines begin with '[': at least as many as there are headers.
template<typename Unit> qsizetype countHeaderCandidates(const Unit *d, qsizetype size)
{
    qsizetype count = 0;
    for (qsizetype pos = 0; pos < size;) {
        const qsizetype p = firstNonBlank(d, size, pos);
        count += p < size && d[p] == u'[';
        pos = pastLineBreaks(d, size, p);
    }
    return count;
}

// The end of the header line whose name ends at nameEnd. The rest of a header
// line holds no line break, so the scan starts there, not at the line's start.
template<typename Unit> Line headerLineAt(const Unit *d, qsizetype size, qsizetype nameEnd)
{
    Line l;
    findLineEnd(d, size, nameEnd, l);
    return l;
}

// The start of the header line whose name starts at nameBegin: back over the
// blanks to '[', then over the blanks before it.
template<typename Unit> qsizetype headerLineBegin(const Unit *d, qsizetype nameBegin)
{
    qsizetype i = nameBegin - 1;
    while (i > 0 && d[i] != u'[')
        --i;
    while (i > 0 && !isLineBreak(d[i - 1]))
        --i;
    return i;
}

// Calls f(line) for the lines of a section's body, from the line start `from`,
// until f returns false (result -1), the next header (result: where its line
// begins) or the end of the text (result: size).
template<typename Unit, typename F> qsizetype forEachBodyLine(const Unit *d, qsizetype size, qsizetype from, F &&f)
{
    for (qsizetype pos = from; pos < size;) {
        const Line l = scanLine(d, size, pos, true);
        if (l.kind == LineKind::Header)
            return l.begin;
        if (!f(l))
            return -1;
        pos = l.next;
    }
    return size;
}

} // namespace lpt::profile::detail
