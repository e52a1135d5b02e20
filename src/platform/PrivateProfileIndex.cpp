#include "platform/PrivateProfileIndex.h"

#include <algorithm>
#include <new>

namespace lpt::profile::detail {

void SectionIndex::invalidate()
{
    m_slots.reset();
    m_capacity = 0;
    m_used = 0;
    std::vector<quint32>().swap(m_order);
    m_valid = false;
    std::vector<bool>().swap(m_namesakes);
}

void SectionIndex::reset(qsizetype expected)
{
    invalidate();
    const qsizetype capacity = expected + expected / 3 + 8;
    auto *slots = static_cast<Slot *>(std::calloc(std::size_t(capacity), sizeof(Slot)));
    if (!slots)
        throw std::bad_alloc();
    m_slots.reset(slots);
    m_capacity = capacity;
    // Reserved, not touched: like the table's, pages no name reaches cost nothing.
    m_order.reserve(std::size_t(expected));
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
    if (!m_valid || (m_used + 1) * 4 > m_capacity * 3)
        return false;
    const quint32 h = fold(hash);
    for (qsizetype i = home(h);; i = (i + 1 == m_capacity) ? 0 : i + 1) {
        Slot &s = m_slots.get()[i];
        if (s.begin == 0 || s.begin == kRemoved) {
            if (s.begin == 0)
                ++m_used;
            s = Slot {begin, end, h};
            if (!m_namesakes.empty())
                m_namesakes[std::size_t(i)] = false;
            // Names come in text order when the table is built and new
            // sections go at the end, so this is nearly always an append.
            const auto at = (m_order.empty() || m_slots.get()[m_order.back()].begin < begin) ? m_order.end()
                                                                                             : firstAtOrAfter(begin);
            m_order.insert(at, quint32(i));
            return true;
        }
    }
}

void SectionIndex::noteNamesake(qsizetype i)
{
    if (m_namesakes.empty())
        m_namesakes.resize(std::size_t(m_capacity));
    m_namesakes[std::size_t(i)] = true;
}

void SectionIndex::remove(qsizetype i)
{
    Slot &s = m_slots.get()[i];
    // Names begin at distinct places, so the first at or after this one's is it.
    const auto at = firstAtOrAfter(s.begin);
    if (at != m_order.end() && *at == quint32(i))
        m_order.erase(at);
    s.begin = kRemoved;
}

std::vector<quint32>::iterator SectionIndex::firstAtOrAfter(qsizetype from)
{
    const Slot *slots = m_slots.get();
    return std::partition_point(
        m_order.begin(), m_order.end(), [slots, from](quint32 i) { return qsizetype(slots[i].begin) < from; });
}

void SectionIndex::shift(qsizetype from, qsizetype delta)
{
    if (!m_valid || delta == 0)
        return;
    Slot *slots = m_slots.get();
    for (auto it = firstAtOrAfter(from); it != m_order.end(); ++it) {
        Slot &s = slots[*it];
        s.begin = quint32(qsizetype(s.begin) + delta);
        s.end = quint32(qsizetype(s.end) + delta);
    }
}

} // namespace lpt::profile::detail
