/*
 * Reads a compiled HTML Help (CHM) file into memory and looks up what it contains. open() checks
 * the headers, walks the listing chunks of the directory and fills a map from names to entries;
 * the other members only read that map and the file's bytes. Reading goes in layers:
 * systemRecords() uses readUncompressed(), which uses entry(). Entries outside section 0 are
 * listed, but their content is not returned. toWindows1251() stands apart and turns text into
 * single-byte Cyrillic.
 */
#include "ChmArchive.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace chmtest {

namespace {

// Little-endian: the loop starts at the highest byte and shifts it up. The cast to quint8 is
// needed because a signed char of 0x80 or more would spread its sign over the upper bits. The
// caller must make sure that four bytes exist at the position.
quint32 u32(const QByteArray &d, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(d[at + i]);
    return v;
}

quint64 u64(const QByteArray &d, qsizetype at)
{
    return u32(d, at) | (quint64(u32(d, at + 4)) << 32);
}

quint16 u16(const QByteArray &d, qsizetype at)
{
    return static_cast<quint16>(static_cast<quint8>(d[at]) | (static_cast<quint8>(d[at + 1]) << 8));
}

// The directory's variable-length numbers: 7 bits a byte, most significant
// first, the high bit set on every byte but the last.
bool encint(const QByteArray &d, qsizetype &at, qsizetype end, quint64 *value)
{
    *value = 0;
    // Leaves the position just behind the number, ready for the next field. The bytes 0x81 0x05
    // give (1 << 7) | 5 = 133. A number that is cut off by the end or runs past ten bytes gives
    // false, with the position already moved.
    for (int n = 0; n < 10 && at < end; ++n) {
        const quint8 b = static_cast<quint8>(d[at++]);
        *value = (*value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

} // namespace

std::optional<ChmArchive> ChmArchive::open(const QString &path, QString *why)
{
    auto fail = [why](const QString &text) -> std::optional<ChmArchive> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(u"cannot open %1: %2"_s.arg(path, f.errorString()));
    ChmArchive a;
    a.m_data = f.readAll();
    const QByteArray &d = a.m_data;
    // 0x58 bytes are just enough for the last field read without a further check, the eight bytes
    // at 0x50.
    if (d.size() < 0x58 || !d.startsWith("ITSF"))
        return fail(u"no ITSF header"_s);
    const quint32 version = u32(d, 4);
    a.m_languageId = u32(d, 0x14);
    const quint64 dirOffset = u64(d, 0x48);
    const quint64 dirLength = u64(d, 0x50);
    // From version 3 on, the header states where the content starts, if it is long enough to hold
    // the field. Otherwise the content is taken to follow the directory directly.
    a.m_contentOffset = version >= 3 && d.size() >= 0x60 ? u64(d, 0x58) : dirOffset + dirLength;
    if (dirOffset + 0x54 > quint64(d.size()) || d.mid(qsizetype(dirOffset), 4) != "ITSP")
        return fail(u"no ITSP directory header"_s);

    const qsizetype itsp = qsizetype(dirOffset);
    const quint32 headerLength = u32(d, itsp + 8);
    const quint32 chunkSize = u32(d, itsp + 0x10);
    const quint32 chunks = u32(d, itsp + 0x2C);
    // The product is formed in 64 bits, as two 32-bit factors could wrap. The lower limit on the
    // chunk size also keeps chunkSize - 0x14 below from going under zero.
    if (chunkSize < 0x20 || dirOffset + headerLength + quint64(chunks) * chunkSize > quint64(d.size()))
        return fail(u"directory chunks run past the end of the file"_s);

    for (quint32 c = 0; c < chunks; ++c) {
        const qsizetype chunk = itsp + qsizetype(headerLength) + qsizetype(c) * chunkSize;
        if (d.mid(chunk, 4) != "PMGL")
            continue; // index chunks (PMGI) repeat names only
        const quint32 freeSpace = u32(d, chunk + 4);
        if (freeSpace > chunkSize - 0x14)
            return fail(u"listing chunk %1 is malformed"_s.arg(c));
        // The free space lies at the end of a chunk and holds no entries, so parsing stops before
        // it. The check above keeps this end from falling before the first entry at 0x14.
        const qsizetype end = chunk + chunkSize - freeSpace;
        qsizetype at = chunk + 0x14;
        while (at < end) {
            quint64 nameLength = 0;
            if (!encint(d, at, end, &nameLength) || at + qsizetype(nameLength) > end)
                return fail(u"listing chunk %1 has a broken entry"_s.arg(c));
            const QString name = QString::fromUtf8(d.mid(at, qsizetype(nameLength)));
            at += qsizetype(nameLength);
            ChmEntry e;
            if (!encint(d, at, end, &e.section) || !encint(d, at, end, &e.offset) || !encint(d, at, end, &e.length))
                return fail(u"listing chunk %1 has a broken entry"_s.arg(c));
            // A name listed twice keeps its last entry.
            a.m_entries[name] = e;
        }
    }
    if (a.m_entries.empty())
        return fail(u"the directory lists no file"_s);
    return a;
}

QStringList ChmArchive::names() const
{
    QStringList out;
    for (const auto &[name, e] : m_entries)
        out << name;
    return out;
}

std::optional<ChmEntry> ChmArchive::entry(const QString &name) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

std::optional<QByteArray> ChmArchive::readUncompressed(const QString &name) const
{
    const auto e = entry(name);
    // Gives nothing for an unknown name, for content in another section and for a range past the
    // end of the file. An entry of length zero still gives a value, an empty array.
    if (!e || e->section != 0 || m_contentOffset + e->offset + e->length > quint64(m_data.size()))
        return std::nullopt;
    return m_data.mid(qsizetype(m_contentOffset + e->offset), qsizetype(e->length));
}

std::map<quint16, QByteArray> ChmArchive::systemRecords() const
{
    std::map<quint16, QByteArray> records;
    const auto data = readUncompressed(u"/#SYSTEM"_s);
    if (!data || data->size() < 4)
        return records;
    qsizetype at = 4; // the format's version comes first
    while (at + 4 <= data->size()) {
        const quint16 code = u16(*data, at);
        const quint16 length = u16(*data, at + 2);
        at += 4;
        // A record cut short ends the reading, and the records before it are still returned.
        if (at + length > data->size())
            break;
        QByteArray value = data->mid(at, length);
        // Just one closing zero is removed, so text values compare without it; further zeros stay.
        // If a code occurs twice, the later record replaces the earlier.
        if (value.endsWith('\0'))
            value.chop(1);
        records[code] = value;
        at += length;
    }
    return records;
}

QByteArray toWindows1251(const QString &text)
{
    QByteArray out;
    // The letters from А to я are contiguous in both encodings: я is 0xC0 + 0x3F = 0xFF. Ё and ё
    // lie outside that run and need branches of their own. Whatever has no branch becomes a
    // question mark, and a character stored as a surrogate pair becomes two.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u <= 0x044F)
            out += char(0xC0 + (u - 0x0410));
        else if (u == 0x0401)
            out += char(0xA8); // Ё
        else if (u == 0x0451)
            out += char(0xB8); // ё
        else if (u == 0x2014)
            out += char(0x97); // em dash
        else if (u == 0x2013)
            out += char(0x96); // en dash
        else if (u == 0x00AB)
            out += char(0xAB);
        else if (u == 0x00BB)
            out += char(0xBB);
        else
            out += '?';
    }
    return out;
}

} // namespace chmtest
