#pragma once
// Just enough of the compiled-help (ITSF) container to check a built help
// file without outside tools: the directory of stored files, the files kept
// uncompressed in content section 0, and the #SYSTEM records.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace chmtest {

struct ChmEntry {
    quint64 section = 0;
    quint64 offset = 0;
    quint64 length = 0;
};

class ChmArchive {
public:
    // nullopt (and why) when the file is missing or not a well-formed archive.
    static std::optional<ChmArchive> open(const QString &path, QString *why);

    QStringList names() const; // sorted
    bool contains(const QString &name) const { return m_entries.count(name) != 0; }
    std::optional<ChmEntry> entry(const QString &name) const;
    // The bytes of a file of content section 0 (the uncompressed one).
    std::optional<QByteArray> readUncompressed(const QString &name) const;

    // #SYSTEM: code -> data of the record (for strings, with the trailing NUL cut).
    std::map<quint16, QByteArray> systemRecords() const;
    quint32 languageId() const { return m_languageId; }

private:
    QByteArray m_data;
    quint64 m_contentOffset = 0;
    quint32 m_languageId = 0;
    std::map<QString, ChmEntry> m_entries;
};

// Windows-1251 bytes of ASCII and Russian text, as the help's sources are
// written into the compiled file.
QByteArray toWindows1251(const QString &text);

} // namespace chmtest
