/*
 * Generates about 10 MB of awkward INI input per case and keeps a scratch directory to store it
 * in. The table from hostileFiles() pairs a name with a generator, so nothing is built until a
 * caller runs make(). The caller then hands name and bytes to benchFile(), which writes them under
 * benchDir(). Table and directory are function statics, created on first use and kept until exit.
 */
#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace profilebench {

namespace {

QByteArray fill(const QByteArray &piece)
{
    // The division rounds down, so the three bytes of "[]\n" repeat 3333333 times and give 9999999
    // bytes.
    return piece.repeated(kHostileSize / piece.size());
}

// Distinct three-character names from a wide alphabet: about 1.7 million
// sections of six bytes, every one a new name for the index.
QByteArray distinctSections()
{
    // 92 printable characters without the brackets, which would end a name early, plus 64 high
    // bytes: 156, and 156^3 = 3796416 names outnumber the sections needed.
    static const QByteArray alphabet = [] {
        QByteArray a;
        for (int c = 0x21; c < 0x7F; ++c) {
            if (c != '[' && c != ']')
                a.append(char(c));
        }
        for (int c = 0xC0; c <= 0xFF; ++c)
            a.append(char(c));
        return a;
    }();
    const qsizetype base = alphabet.size();
    QByteArray b;
    b.reserve(kHostileSize);
    for (qsizetype i = 0; b.size() + 6 <= kHostileSize; ++i) {
        // The name is i in base 156: i = 157 gives digits 0, 1, 1.
        b.append('[');
        b.append(alphabet[(i / (base * base)) % base]);
        b.append(alphabet[(i / base) % base]);
        b.append(alphabet[i % base]);
        b.append("]\n");
    }
    return b;
}

QByteArray framed(char open, QByteArray middle, const char *close)
{
    middle.prepend(open);
    middle.append(close);
    return middle;
}

QByteArray noise()
{
    // sizeof counts the terminating NUL too, so NUL is drawn twice as often as the others.
    static const char alphabet[] = "[]=;\"' \t\r\n\0aAbB\xC0\xE0";
    // The fixed seed makes the same bytes in every run.
    QRandomGenerator gen(42);
    QByteArray b(kHostileSize, Qt::Uninitialized);
    for (char &c : b)
        c = alphabet[gen.bounded(int(sizeof alphabet))];
    return b;
}

QByteArray utf16Sections()
{
    QByteArray b("\xFF\xFE");
    // The literal macro keeps the embedded NULs, where a plain char pointer would stop at the
    // first.
    const QByteArray unit = QByteArrayLiteral("[\0a\0]\0\n\0");
    b += unit.repeated((kHostileSize - 2) / unit.size());
    return b;
}

} // namespace

const std::vector<HostileFile> &hostileFiles()
{
    static const std::vector<HostileFile> files = {
        {"tinyLines", [] { return fill("a\n"); }},
        {"emptyLines", [] { return fill("\r"); }},
        {"tinySectionsSameName", [] { return fill("[ab]\n"); }},
        {"emptyNameSections", [] { return fill("[]\n"); }},
        {"tinySectionsDistinct", &distinctSections},
        {"tinyKeysOneSection", [] { return framed('[', "General]\n" + fill("k=1\n"), ""); }},
        {"oneLongLine", [] { return QByteArray(kHostileSize, 'a'); }},
        {"oneLongHeader", [] { return framed('[', QByteArray(kHostileSize, 'a'), "]"); }},
        {"oneLongOpenBracket", [] { return framed('[', QByteArray(kHostileSize, '='), ""); }},
        {"nuls", [] { return QByteArray(kHostileSize, '\0'); }},
        {"noise", &noise},
        {"utf16TinySections", &utf16Sections},
    };
    return files;
}

QString benchDir()
{
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base
            = qEnvironmentVariableIsSet("LPT_BENCH_DIR") ? qEnvironmentVariable("LPT_BENCH_DIR") : QDir::tempPath();
        return std::make_unique<QTemporaryDir>(base + QStringLiteral("/lpt-profile-bench-XXXXXX"));
    }();
    return dir->path();
}

QString benchFile(const QString &name, const QByteArray &bytes)
{
    QString path = benchDir() + u'/' + name;
    // The name alone decides: a second call with other bytes leaves the first content.
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    return path;
}

} // namespace profilebench
