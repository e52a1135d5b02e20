/*
 * Finds and edits sections and keys directly in the text of a profile, with no parsed tree beside
 * it, so lines that an edit does not touch keep their exact form. fromBytes detects the encoding
 * and chooses 8-bit or UTF-16 storage, and from then on positions are unit offsets into that text.
 * Lookups go through findSection, which builds the section index on demand, and then scan the
 * section's lines. Edits change the text first and then shift, patch or drop the index, which must
 * agree with the text again before the next lookup. Names are compared folded, and the first
 * section or key of a name wins.
 */
#include "platform/PrivateProfileText.h"

#include "platform/PrivateProfileIndex.h"
#include "platform/PrivateProfileLines.h"
#include "platform/PrivateProfileUnits.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <string>

namespace lpt::profile {

namespace {

using detail::Line;
using detail::LineKind;
using detail::nextHeader;
using detail::scanLine;
using detail::SectionIndex;

// Scratch buffers for folded names are kept between calls; one that grew for
// a huge name is given back instead of being held for the document's life.
void releaseIfLarge(std::u16string &buffer)
{
    // The limit counts capacity, not length, because clear() keeps the allocation; the swap with
    // an empty string is what lets the memory go.
    if (buffer.capacity() > 4096)
        std::u16string().swap(buffer);
    else
        buffer.clear();
}

// One document in the unit width that Units supplies. Const lookups also write, since they build
// m_index and use the scratch buffers, so one object must not be read from two threads at once
// without a lock.
template<typename Units> class Text final : public ProfileText {
public:
    using Unit = typename Units::Unit;
    using Storage = typename Units::Storage;

    Text(Storage text, TextEncoding encoding, QByteArray tail)
        : m_text(std::move(text)), m_encoding(encoding), m_tail(std::move(tail))
    { }

    TextEncoding encoding() const override { return m_encoding; }
    QByteArray toBytes() const override { return Units::toBytes(m_encoding, m_text, m_tail); }
    std::optional<QString> value(QStringView section, QStringView key) const override;
    bool hasKeys(QStringView section) const override;
    QStringList sectionNames() const override;
    QStringList keyNames(QStringView section) const override;
    EditResult setValue(QStringView section, QStringView key, QStringView value) override;
    EditResult eraseSection(QStringView section) override;

private:
    // A copy of the index's answer. The positions hold only until the next edit of the text, and
    // the slot only until the index is rebuilt.
    struct Found {
        qsizetype slot;
        qsizetype nameBegin;
        qsizetype nameEnd;
    };

    const Unit *d() const { return reinterpret_cast<const Unit *>(m_text.constData()); }
    qsizetype size() const { return m_text.size(); }
    // Takes the size of the text in units and checks the size in bytes: for UTF-16, 100 units with
    // a two-byte mark and an odd tail byte count as 203.
    bool fits(qsizetype units) const
    {
        return byteOrderMarkSize(m_encoding) + units * qsizetype(sizeof(Unit)) + m_tail.size()
            <= PrivateProfile::MaxBytes;
    }
    bool allAscii(qsizetype b, qsizetype e) const;

    QString decode(qsizetype b, qsizetype e) const { return Units::decode(m_encoding, d() + b, e - b); }
    QString decodeValue(const Line &l) const;
    Storage encode(QStringView text) const { return Units::encode(m_encoding, text); }
    static Storage ascii(const char *text) { return Units::ascii(text); }

    void fold(qsizetype b, qsizetype e, std::u16string &out) const;
    // The argument must be folded already; only the span from the text is folded here. It uses
    // m_compareFold as scratch, so that buffer must never be passed as folded.
    bool spanIs(qsizetype b, qsizetype e, const std::u16string &folded) const;
    // How a caller's name is looked up: normalized, then as the file would hold
    // it after our own encoding, then folded.
    std::u16string lookupName(QStringView name) const;
    size_t hashOf(const std::u16string &folded) const
    {
        return qHash(QStringView(folded.data(), qsizetype(folded.size())), m_seed);
    }

    void ensureIndex() const;
    std::optional<Found> findSection(QStringView section) const;
    Line headerLine(qsizetype nameEnd) const { return detail::headerLineAt(d(), size(), nameEnd); }
    qsizetype headerLineBegin(qsizetype nameBegin) const { return detail::headerLineBegin(d(), nameBegin); }
    template<typename F> qsizetype forEachBodyLine(qsizetype from, F &&f) const
    {
        return detail::forEachBodyLine(d(), size(), from, std::forward<F>(f));
    }
    bool sameUnits(qsizetype pos, qsizetype len, const Storage &with) const;
    EditResult replace(qsizetype pos, qsizetype len, const Storage &with);
    void invalidateIfHeaderLike(const Storage &lineText);

    Storage m_text;
    TextEncoding m_encoding;
    QByteArray m_tail; // an odd last byte of a UTF-16 file

    const size_t m_seed = QHashSeed::globalSeed(); // random per process: crafted collisions do not carry over
    mutable SectionIndex m_index;
    // Extra names the next index build makes room for, beyond the header candidates in the text.
    // It goes 0, 16, 32, 64 and so on, one step each time an insert finds the table full.
    qsizetype m_spareSlots = 0;
    // Two buffers, because ensureIndex holds the current header's name in this one while spanIs
    // fills the other with the name it is compared to.
    mutable std::u16string m_nameFold;
    mutable std::u16string m_compareFold;
};

template<typename Units> bool Text<Units>::allAscii(qsizetype b, qsizetype e) const
{
    const Unit *p = d();
    for (qsizetype i = b; i < e; ++i) {
        if (p[i] >= 0x80)
            return false;
    }
    return true;
}

template<typename Units> QString Text<Units>::decodeValue(const Line &l) const
{
    qsizetype b = l.valueBegin;
    qsizetype e = l.valueEnd;
    // Strips one pair of equal quotes, and only one. The length check keeps a lone quote from
    // serving as both ends: "a b" in quotes gives a b, two quotes give an empty value, and a
    // single quote stays as it is.
    if (e - b >= 2 && d()[b] == d()[e - 1] && (d()[b] == u'"' || d()[b] == u'\'')) {
        ++b;
        --e;
    }
    return decode(b, e);
}

template<typename Units> void Text<Units>::fold(qsizetype b, qsizetype e, std::u16string &out) const
{
    // Appends to out without clearing it, so a caller that reuses a buffer must clear it first, as
    // ensureIndex does.
    out.reserve(out.size() + std::size_t(e - b));
    if (allAscii(b, e)) {
        for (qsizetype i = b; i < e; ++i) {
            const char16_t c = d()[i];
            out.push_back((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c);
        }
        return;
    }
    Units::foldNonAscii(m_encoding, d() + b, e - b, out);
}

template<typename Units> bool Text<Units>::spanIs(qsizetype b, qsizetype e, const std::u16string &folded) const
{
    const bool equal = Units::equalsFolded(m_encoding, d() + b, e - b, folded, m_compareFold);
    releaseIfLarge(m_compareFold);
    return equal;
}

template<typename Units> std::u16string Text<Units>::lookupName(QStringView name) const
{
    const QStringView n = normalizedName(name);
    bool ascii = true;
    for (const QChar c : n)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return foldedName(n);
    // A character the file's encoding cannot hold may come back changed from encoding. Sending the
    // name through the same round trip makes it match what setValue wrote for it earlier.
    const Storage stored = encode(n);
    const auto *units = reinterpret_cast<const Unit *>(stored.constData());
    return foldedName(Units::decode(m_encoding, units, stored.size()));
}

template<typename Units> void Text<Units>::ensureIndex() const
{
    if (m_index.valid())
        return;
    // Sized from a count that a cheap pass gets; lines that begin with '[' but
    // are no headers only leave slots unused (and untouched, so unpaid). The
    // spare room grows each time new sections fill the table, so that adding
    // sections one by one rebuilds it only now and then.
    m_index.reset(detail::countHeaderCandidates(d(), size()) + m_spareSlots);
    for (Line l = nextHeader(d(), size(), 0); l.kind == LineKind::Header; l = nextHeader(d(), size(), l.next)) {
        m_nameFold.clear();
        fold(l.nameBegin, l.nameEnd, m_nameFold);
        const size_t hash = hashOf(m_nameFold);
        const auto same = [this](const SectionIndex::Slot &s) { return spanIs(s.begin, s.end, m_nameFold); };
        // Only the first header of a name gets a slot; later ones just mark that slot, which
        // eraseSection needs to know. The result of insert can be ignored, since reset leaves
        // enough room: 12 candidates give 12 + 4 + 8 = 24 slots, of which 18 may be used.
        if (const qsizetype first = m_index.find(hash, same); first >= 0)
            m_index.noteNamesake(first);
        else
            m_index.insert(hash, quint32(l.nameBegin), quint32(l.nameEnd));
    }
    releaseIfLarge(m_nameFold);
}

template<typename Units> auto Text<Units>::findSection(QStringView section) const -> std::optional<Found>
{
    ensureIndex();
    const std::u16string folded = lookupName(section);
    const qsizetype i
        = m_index.find(hashOf(folded), [&](const SectionIndex::Slot &s) { return spanIs(s.begin, s.end, folded); });
    if (i < 0)
        return std::nullopt;
    return Found {i, qsizetype(m_index.at(i).begin), qsizetype(m_index.at(i).end)};
}

template<typename Units> std::optional<QString> Text<Units>::value(QStringView section, QStringView key) const
{
    const auto found = findSection(section);
    if (!found)
        return std::nullopt;
    const std::u16string k = lookupName(key);
    std::optional<QString> result;
    // The body starts on the line after the header. The scan stops at the first line with this
    // name even if it is a bare key, so a bare key gives nullopt and hides a later "name=value" of
    // the same name.
    forEachBodyLine(headerLine(found->nameEnd).next, [&](const Line &l) {
        if ((l.kind == LineKind::Key || l.kind == LineKind::Bare) && spanIs(l.nameBegin, l.nameEnd, k)) {
            if (l.kind == LineKind::Key)
                result = decodeValue(l);
            return false;
        }
        return true;
    });
    return result;
}

template<typename Units> bool Text<Units>::hasKeys(QStringView section) const
{
    const auto found = findSection(section);
    if (!found)
        return false;
    bool any = false;
    forEachBodyLine(headerLine(found->nameEnd).next, [&](const Line &l) {
        // Plain assignment is enough, because the scan ends at the first true. A section of
        // comments and bare keys counts as having no keys.
        any = l.kind == LineKind::Key;
        return !any;
    });
    return any;
}

template<typename Units> QStringList Text<Units>::sectionNames() const
{
    QStringList names;
    // Walks the text instead of the index, so names come in file order, spelled as in the file,
    // and a repeated section is listed each time.
    for (Line l = nextHeader(d(), size(), 0); l.kind == LineKind::Header; l = nextHeader(d(), size(), l.next))
        names.append(decode(l.nameBegin, l.nameEnd));
    return names;
}

template<typename Units> QStringList Text<Units>::keyNames(QStringView section) const
{
    QStringList names;
    const auto found = findSection(section);
    if (!found)
        return names;
    forEachBodyLine(headerLine(found->nameEnd).next, [&](const Line &l) {
        // Bare keys are left out, while a key that occurs twice is listed twice, although value
        // reads only the first.
        if (l.kind == LineKind::Key)
            names.append(decode(l.nameBegin, l.nameEnd));
        return true;
    });
    return names;
}

template<typename Units> bool Text<Units>::sameUnits(qsizetype pos, qsizetype len, const Storage &with) const
{
    return len == with.size() && std::memcmp(d() + pos, with.constData(), std::size_t(len) * sizeof(Unit)) == 0;
}

template<typename Units> EditResult Text<Units>::replace(qsizetype pos, qsizetype len, const Storage &with)
{
    // Checked on the size after the edit and before anything changes, so a refusal leaves both
    // text and index as they were.
    if (!fits(size() - len + with.size()))
        return EditResult::Refused;
    m_text.replace(pos, len, with);
    // Names after the replaced span move by the difference in length: 5 units at 10 replaced by 8
    // moves names from 15 on by 3. Does nothing while the index is invalid.
    m_index.shift(pos + len, with.size() - len);
    return EditResult::Changed;
}

template<typename Units> void Text<Units>::invalidateIfHeaderLike(const Storage &lineText)
{
    // A key whose name starts with '[' can make its own line a header; the
    // section layout then changes and the index is rebuilt from the text.
    if (!lineText.isEmpty() && reinterpret_cast<const Unit *>(lineText.constData())[0] == u'[')
        m_index.invalidate();
}

template<typename Units> EditResult Text<Units>::setValue(QStringView section, QStringView key, QStringView value)
{
    const QStringView sectionName = normalizedName(section);
    const QStringView valueText = cutAtLineEnd(value);
    // Every encoding needs at least one unit per two UTF-16 units; a value
    // that cannot fit however it is encoded is refused before it is encoded.
    if (!fits(size() + valueText.size() / 2))
        return EditResult::Refused;
    const Storage keyUnits = encode(normalizedName(key));
    const Storage valueUnits = encode(valueText);
    const Storage crlf = ascii("\r\n");
    const Storage eq = ascii("=");

    const auto found = findSection(sectionName);
    if (!found) {
        const Storage nameUnits = encode(sectionName);
        Storage add;
        // Without this break the new header would run on from an unterminated last line and not be
        // seen as a header.
        if (size() > 0 && !isLineBreak(d()[size() - 1]))
            add += crlf;
        // The position the name will have once add is in the text; the 1 is for '['. With 10 units
        // and no final break, CR LF take 10 and 11, '[' takes 12 and the name starts at 13.
        const qsizetype nameBegin = size() + add.size() + 1;
        add += ascii("[");
        add += nameUnits;
        add += ascii("]");
        add += crlf;
        add += keyUnits;
        add += eq;
        add += valueUnits;
        add += crlf;
        if (replace(size(), 0, add) == EditResult::Refused)
            return EditResult::Refused;
        const auto begin = quint32(nameBegin);
        const auto end = quint32(nameBegin + nameUnits.size());
        // Must follow replace, as the slot describes text that has to be there already. When the
        // table is too full the index is dropped, and the next lookup rebuilds it with the larger
        // spare room.
        if (m_index.valid() && !m_index.insert(hashOf(lookupName(sectionName)), begin, end)) {
            m_index.invalidate();
            m_spareSlots = std::max<qsizetype>(16, 2 * m_spareSlots);
        }
        invalidateIfHeaderLike(keyUnits);
        return EditResult::Changed;
    }

    const Line header = headerLine(found->nameEnd);
    // Moves past each line that is not empty, so a new key lands after the last key or comment and
    // before the blank lines that separate this section from the next.
    qsizetype insertAt = header.next;
    // Can be true only at the end of the text, where a last line may lack its break; the new key
    // then has to bring one.
    bool needsBreak = !header.hasLineBreak();
    std::optional<Line> hit;
    const std::u16string k = lookupName(key);
    forEachBodyLine(header.next, [&](const Line &l) {
        if (l.kind != LineKind::Empty) {
            insertAt = l.next;
            needsBreak = !l.hasLineBreak();
        }
        // A bare key matches too, so setting it turns "name" into "name=value" instead of adding a
        // second line.
        if ((l.kind == LineKind::Key || l.kind == LineKind::Bare) && spanIs(l.nameBegin, l.nameEnd, k)) {
            hit = l;
            return false;
        }
        return true;
    });

    Storage line;
    if (hit) {
        // Keeps the name as the file spells it, not as the caller does. Blanks around the name and
        // value go, and the line ends in CR LF: "  Key = 1" set to 2 becomes "Key=2".
        line = m_text.mid(hit->nameBegin, hit->nameEnd - hit->nameBegin);
        line += eq;
        line += valueUnits;
        line += crlf;
        // Compares the whole line with its break, so writing the same value still counts as a
        // change when the line had other blanks or ended in a bare LF.
        if (sameUnits(hit->begin, hit->next - hit->begin, line))
            return EditResult::Unchanged;
        const EditResult result = replace(hit->begin, hit->next - hit->begin, line);
        // The value can matter here: "[a=1" is a key for want of ']', but setting it to "x]" gives
        // "[a=x]", which scans as a header.
        invalidateIfHeaderLike(line);
        return result;
    }
    if (needsBreak)
        line += crlf;
    line += keyUnits;
    line += eq;
    line += valueUnits;
    line += crlf;
    const EditResult result = replace(insertAt, 0, line);
    // Tests keyUnits rather than line, because line may start with the CR LF added above, which
    // would hide a leading '['.
    invalidateIfHeaderLike(keyUnits);
    return result;
}

template<typename Units> EditResult Text<Units>::eraseSection(QStringView section)
{
    const auto found = findSection(section);
    if (!found)
        return EditResult::Unchanged;
    const qsizetype begin = headerLineBegin(found->nameBegin);
    // The callback never stops the scan, so the result is the start of the next header or the end
    // of the text, never -1. Comments and blank lines of the section are erased with it.
    const qsizetype end = forEachBodyLine(headerLine(found->nameEnd).next, [](const Line &) { return true; });
    m_text.remove(begin, end - begin);
    if (m_index.hasNamesake(found->slot)) {
        m_index.invalidate();
    } else {
        // Remove comes before shift because it finds the entry by binary search, which needs the
        // names still in ascending order. For a section at 20 to 50, the shift then moves a name
        // at 51 to 21.
        m_index.remove(found->slot);
        m_index.shift(end, begin - end);
    }
    return EditResult::Changed;
}

} // namespace

std::unique_ptr<ProfileText> ProfileText::fromBytes(QByteArray fileBytes)
{
    if (fileBytes.size() > PrivateProfile::MaxBytes)
        return nullptr;
    const TextEncoding encoding = detectEncoding(fileBytes);
    const qsizetype bom = byteOrderMarkSize(encoding);
    if (encoding == TextEncoding::Ansi || encoding == TextEncoding::Utf8Bom) {
        // Offsets must start at the first unit of text, so the mark is cut off here; fits adds its
        // size again.
        fileBytes.remove(0, bom);
        return std::make_unique<Text<detail::Units8>>(std::move(fileBytes), encoding, QByteArray());
    }
    QByteArray tail;
    QString text = detail::Units16::fromBytes(encoding, fileBytes, tail);
    fileBytes = QByteArray(); // the raw bytes are not needed beside the text
    return std::make_unique<Text<detail::Units16>>(std::move(text), encoding, std::move(tail));
}

} // namespace lpt::profile
