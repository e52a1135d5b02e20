#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <vector>

namespace lpt::profile::detail {

// Where the first section of each name starts, so that finding a section does
// not walk the file. Open addressing with linear probing over a table sized
// from the number of header lines, kept at most three quarters full. Slots
// hold the unit range of a header's name in the document; the owner supplies
// hashes and name comparisons, and shifts the ranges when it edits text.
//
// The table is allocated zeroed (calloc), so pages that no slot touches cost
// no memory: a file of millions of headers with one repeated name stays small.
//
// Beside the table, the live slots in the order of their names in the text,
// so that an edit shifts only the names after it: a save makes hundreds of
// edits, most of them at the end of the file, and walking every slot for each
// would make saving over a file of many sections quadratic.
class SectionIndex {
public:
    struct Slot {
        quint32 begin; // 0: empty (a name never starts at 0, '[' comes first)
        quint32 end;
        quint32 hash; // compared first, so that a probe seldom reads the text
    };

    bool valid() const { return m_valid; }
    void invalidate();
    // An empty valid table for up to `expected` names.
    void reset(qsizetype expected);

    // Whether a later header had the name of slot i when the table was built.
    // Erasing that section uncovers the later one, and the table must be
    // rebuilt rather than patched; any other erase only removes its slot.
    bool hasNamesake(qsizetype i) const { return !m_namesakes.empty() && m_namesakes[std::size_t(i)]; }
    void noteNamesake(qsizetype i);

    // Index of the live slot in hash's probe sequence for which eq(slot) holds,
    // or -1.
    template<typename Eq> qsizetype find(size_t hash, Eq &&eq) const
    {
        if (!m_valid || m_capacity == 0)
            return -1;
        const quint32 h = fold(hash);
        for (qsizetype i = home(h), n = 0; n < m_capacity; ++n, i = (i + 1 == m_capacity) ? 0 : i + 1) {
            const Slot &s = m_slots.get()[i];
            if (s.begin == 0)
                return -1;
            if (s.begin != kRemoved && s.hash == h && eq(s))
                return i;
        }
        return -1;
    }

    // Adds the name begin..end, known to be absent. False when the table is
    // too full; the caller then invalidates it and it is rebuilt at the next
    // lookup.
    bool insert(size_t hash, quint32 begin, quint32 end);
    void remove(qsizetype i);
    const Slot &at(qsizetype i) const { return m_slots.get()[i]; }
    // After an edit: names starting at or after `from` move by delta units.
    // Costs the number of names that move, and a binary search.
    void shift(qsizetype from, qsizetype delta);

private:
    static constexpr quint32 kRemoved = 0xFFFFFFFFu;
    struct Free {
        void operator()(Slot *p) const { std::free(p); }
    };

    static quint32 fold(size_t hash) { return quint32(hash ^ (quint64(hash) >> 32)); }
    qsizetype home(quint32 hash) const;
    // Where in m_order the first name starting at or after `from` is.
    std::vector<quint32>::iterator firstAtOrAfter(qsizetype from);

    std::unique_ptr<Slot, Free> m_slots;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0; // live and removed slots
    std::vector<quint32> m_order; // live slots by where their names begin
    bool m_valid = false;
    std::vector<bool> m_namesakes; // a bit per slot, made when the first namesake is seen
};

} // namespace lpt::profile::detail
