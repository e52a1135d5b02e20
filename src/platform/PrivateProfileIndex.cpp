/*
 * Keeps begin and end offsets in an open-addressed hash table with linear probing. reset must
 * build the table before insert accepts an entry. shift changes stored offsets but leaves slots
 * where they are, since their place comes from the hash.
 */
#include "platform/PrivateProfileIndex.h"

#include <new>

namespace lpt::profile::detail {

void SectionIndex::invalidate()
{
    m_slots.reset();
    m_capacity = 0;
    m_used = 0;
    m_valid = false;
    m_hasDuplicates = false;
}

void SectionIndex::reset(qsizetype expected)
{
    invalidate();
    // Fits the expected entries under insert's three-quarters limit: 9 expected gives 20 slots, of
    // which 15 may be used. calloc's zeroes leave every slot empty, as begin 0 means.
    const qsizetype capacity = expected + expected / 3 + 8;
    auto *slots = static_cast<Slot *>(std::calloc(std::size_t(capacity), sizeof(Slot)));
    if (!slots)
        throw std::bad_alloc();
    m_slots.reset(slots);
    m_capacity = capacity;
    m_valid = true;
}

qsizetype SectionIndex::home(quint32 hash) const
{
    // Multiply-shift maps the hash onto any table size, so the table need not
    // be rounded up to a power of two.
    return qsizetype((quint64(hash) * quint64(m_capacity)) >> 32);
}

bool SectionIndex::insert(size_t hash, quint32 begin, quint32 end)
{
    // Keeping a quarter of the slots empty guarantees that the probe below ends.
    if (!m_valid || (m_used + 1) * 4 > m_capacity * 3)
        return false;
    const quint32 h = fold(hash);
    for (qsizetype i = home(h);; i = (i + 1 == m_capacity) ? 0 : i + 1) {
        Slot &s = m_slots.get()[i];
        if (s.begin == 0 || s.begin == kRemoved) {
            if (s.begin == 0)
                ++m_used;
            s = Slot {begin, end, h};
            return true;
        }
    }
}

void SectionIndex::remove(qsizetype i)
{
    // m_used still counts this slot, so insert can take it again without raising the count.
    m_slots.get()[i].begin = kRemoved;
}

void SectionIndex::shift(qsizetype from, qsizetype delta)
{
    if (!m_valid || delta == 0)
        return;
    Slot *slots = m_slots.get();
    for (qsizetype i = 0; i < m_capacity; ++i) {
        Slot &s = slots[i];
        if (s.begin != 0 && s.begin != kRemoved && qsizetype(s.begin) >= from) {
            s.begin = quint32(qsizetype(s.begin) + delta);
            s.end = quint32(qsizetype(s.end) + delta);
        }
    }
}

} // namespace lpt::profile::detail
