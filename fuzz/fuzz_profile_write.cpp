// A file, a section/key/value to write and a section to erase, all from the
// input. TIniFile writes the key, erases the other section and saves to a
// scratch file; reloaded from disk, the written value reads back (trimmed,
// without one pair of quotes) and every other section reads as before.
#include "platform/IniFile.h"
#include "platform/PrivateProfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace Qt::StringLiterals;
using lpt::profile::normalizedName;
using lpt::profile::PrivateProfile;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_profile_write: %s\n", what);
    std::abort();
}

// Names and values the program could pass: ASCII, control characters
// included (NUL, CR and LF end a name or value where they stand).
QString asciiText(const std::string &raw)
{
    QString text;
    for (const char c : raw)
        text.append(QChar(char16_t(uchar(c) & 0x7F)));
    return text;
}

QString scratchFile()
{
    static const QString path = []() -> QString {
        const QString base = QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QDir::tempPath();
        QByteArray dir = QFile::encodeName(base + u"/lpt-fuzz-write-XXXXXX"_s);
        if (!::mkdtemp(dir.data()))
            fail("no scratch directory");
        static const QByteArray keep = dir;
        std::atexit([] { QDir(QFile::decodeName(keep)).removeRecursively(); });
        return QFile::decodeName(dir) + u"/p.lpt"_s;
    }();
    return path;
}

// What reading gives back after value was written: cut at the first NUL, CR
// or LF, trimmed, one pair of matching quotes removed, cut to 2047.
QString expectedValue(const QString &value)
{
    QString v = lpt::profile::trimProfileBlanks(lpt::profile::cutAtLineEnd(value)).toString();
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
        v = v.mid(1, v.size() - 2);
    return v.left(2047);
}

// Whether the layer takes two names a caller passes for the same one.
bool sameName(QStringView a, QStringView b)
{
    return lpt::profile::foldedName(normalizedName(a)) == lpt::profile::foldedName(normalizedName(b));
}

// A key that reads back as a key: not a comment, no header, no '=' inside.
bool plainKey(QStringView key)
{
    return !key.startsWith(u';') && !key.startsWith(u'[') && !key.contains(u'=');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString section = asciiText(input.ConsumeRandomLengthString(48));
    const QString key = asciiText(input.ConsumeRandomLengthString(48));
    const QString value = asciiText(input.ConsumeRandomLengthString(96));
    const QString erased = asciiText(input.ConsumeRandomLengthString(48));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray file(rest.data(), qsizetype(rest.size()));

    const QString path = scratchFile();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
            fail("cannot prepare the scratch file");
    }
    const auto before = PrivateProfile::fromBytes(file);
    if (!before)
        return 0;

    QByteArray saved;
    {
        TIniFile ini(path);
        ini.WriteString(section, key, value);
        ini.EraseSection(erased);
        ini.UpdateFile();
        saved = ini.Document().toBytes();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != saved)
        fail("the file on disk is not the document that was saved");

    const TIniFile after(path);
    const bool sameSection = sameName(section, erased);
    if (!sameSection && plainKey(normalizedName(key))) {
        const QString sentinel = u"\x01<default>"_s;
        if (after.ReadString(section, key, sentinel) != expectedValue(value))
            fail("the written value does not read back");
        if (!after.SectionExists(section))
            fail("the written section is not there");
    }
    // Every other section reads as it did, unless the written key's line
    // reads as a header (a key that starts with '['): that starts a section
    // of its own, which may come first for its name.
    if (normalizedName(key).startsWith(u'['))
        return 0;
    const QStringList names = before->sectionNames();
    for (qsizetype i = 0; i < names.size() && i < 24; ++i) {
        const QString &name = names[i];
        if (name.contains(QChar(0)) || sameName(name, section) || sameName(name, erased))
            continue;
        const QStringList keys = before->keyNames(name);
        if (keys != after.Document().keyNames(name))
            fail("another section's keys changed");
        for (qsizetype k = 0; k < keys.size() && k < 12; ++k) {
            if (before->value(name, keys[k]) != after.Document().value(name, keys[k]))
                fail("another section's value changed");
        }
    }
    return 0;
}
