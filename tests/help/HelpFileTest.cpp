// The compiled help file that the build puts beside the program.
#include "ChmArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace chmtest;

namespace {

// Checks the built help archive at two depths. The tests on the first fixture open the archive
// directly and look at its directory, its header and its #SYSTEM records. Those on the second add
// an outside program, chmls, which unpacks compressed pages so that their text and links can be
// read. The second fixture builds on the first, so the archive is opened before the tool is looked
// for, and a missing tool skips only the tests that need page text. The expected pages come from a
// list set by the build.
const QString kTitle = u"Управление каналами — справка"_s;

// A non-empty LPT_BUILD_DIR replaces the path compiled in: with /tmp/b the file is
// /tmp/b/bin/help.chm.
QString helpFile()
{
    const QString buildDir = qEnvironmentVariable("LPT_BUILD_DIR");
    return buildDir.isEmpty() ? QString::fromLocal8Bit(LPT_HELP_FILE) : buildDir + u"/bin/help.chm"_s;
}

QStringList listedPages()
{
    // Empty parts are dropped, so "a.html,,b.html" gives two names and an empty setting gives an
    // empty list, not one empty name.
    return QString::fromUtf8(LPT_HELP_PAGES).split(u',', Qt::SkipEmptyParts);
}

QStringList sourcePages()
{
    return QDir(QString::fromLocal8Bit(LPT_HELP_SOURCE_DIR) + u"/pages"_s).entryList({u"*.html"_s}, QDir::Files);
}

class HelpFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        m_chm = ChmArchive::open(helpFile(), &why);
        // A fatal failure here keeps the test body from running, which is why the tests
        // dereference m_chm without checking it.
        ASSERT_TRUE(m_chm) << qPrintable(helpFile()) << ": " << qPrintable(why);
    }
    std::optional<ChmArchive> m_chm;
};

TEST_F(HelpFileTest, HoldsEveryPageContentsAndIndex)
{
    ASSERT_FALSE(listedPages().isEmpty());
    // A page added to the sources but not to the build would be missing.
    QStringList sources = sourcePages();
    QStringList listed = listedPages();
    sources.sort();
    listed.sort();
    // Both lists were sorted because only membership matters; joined into one string, a difference
    // is readable in the failure message.
    EXPECT_EQ(sources.join(u' ').toStdString(), listed.join(u' ').toStdString());

    QStringList expected = listedPages();
    expected << u"help.hhc"_s << u"help.hhk"_s;
    for (const QString &name : expected)
        EXPECT_TRUE(m_chm->contains(u'/' + name))
            << qPrintable(name) << " missing; archive holds " << qPrintable(m_chm->names().join(u", "_s));
    // Full-text search was compiled in.
    EXPECT_TRUE(m_chm->contains(u"/$FIftiMain"_s));
}

TEST_F(HelpFileTest, SystemRecordsGiveTitleDefaultPageAndRussian)
{
    const auto records = m_chm->systemRecords();
    struct Case {
        quint16 code;
        const char *what;
        QByteArray expected;
    };
    const Case cases[] = {
        {0, "contents file", "help.hhc"},
        {1, "index file", "help.hhk"},
        {2, "default page", "index.html"},
        // In the code page of the help's language, as the viewers read it.
        {3, "title", toWindows1251(kTitle)},
    };
    for (const Case &c : cases) {
        const auto it = records.find(c.code);
        ASSERT_NE(it, records.end()) << "no #SYSTEM record for the " << c.what;
        EXPECT_EQ(it->second, c.expected) << c.what;
    }
    const auto language = records.find(4);
    ASSERT_NE(language, records.end()) << "no #SYSTEM language record";
    ASSERT_GE(language->second.size(), 4);
    const auto *b = reinterpret_cast<const quint8 *>(language->second.constData());
    // The bytes are put together in little-endian order: 19 04 00 00 gives 0x19 | (0x04 << 8) =
    // 0x419.
    EXPECT_EQ(b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24), 0x419) << "LCID is not Russian";
    EXPECT_EQ(m_chm->languageId(), 0x419u) << "the archive header's LCID is not Russian";

    // at(2) cannot throw here: the loop above has already stopped the test if record 2 was absent.
    EXPECT_TRUE(m_chm->contains(u'/' + QString::fromLatin1(records.at(2)))) << "the default page is not stored";
}

// Reading compressed pages needs an LZX decoder: chmls (Debian fp-utils) has one.
class HelpPagesTest : public HelpFileTest {
protected:
    void SetUp() override
    {
        HelpFileTest::SetUp();
        m_chmls = QStandardPaths::findExecutable(u"chmls"_s);
        if (m_chmls.isEmpty())
            GTEST_SKIP() << "chmls (Debian package fp-utils) is not installed: the pages' text is not checked";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Unpacks one stored file into the temporary directory and returns its bytes. A failed start,
    // the 60-second limit, a non-zero exit and an unreadable result all come back as empty bytes,
    // so an empty result cannot be told from an empty file.
    QByteArray extract(const QString &name)
    {
        const QString target = m_dir.filePath(QString(name).remove(u'/'));
        QProcess p;
        p.start(m_chmls, {u"extract"_s, helpFile(), name, target});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString m_chmls;
    QTemporaryDir m_dir;
};

TEST_F(HelpPagesTest, EveryPageIsRussianInWindows1251WithItsTitle)
{
    for (const QString &page : listedPages()) {
        const QByteArray html = extract(u'/' + page);
        ASSERT_FALSE(html.isEmpty()) << qPrintable(page) << " could not be extracted";
        EXPECT_TRUE(html.contains("charset=windows-1251")) << qPrintable(page);
        EXPECT_FALSE(html.contains("charset=utf-8")) << qPrintable(page);
        // UTF-8 Cyrillic starts with 0xD0 or 0xD1 followed by 0x80..0xBF; in
        // windows-1251 that pair would be two letters, "Р" then a symbol.
        static const QRegularExpression utf8Cyrillic(u"[\\x{D0}\\x{D1}][\\x{80}-\\x{BF}]"_s);
        // fromLatin1 gives each byte the character of the same number, so the pattern works on raw
        // bytes: "П" is D0 9F in UTF-8 and matches, but the single byte CF in windows-1251.
        EXPECT_FALSE(QString::fromLatin1(html).contains(utf8Cyrillic)) << qPrintable(page) << " still holds UTF-8";
        static const QRegularExpression title(u"<title>([^<]+)</title>"_s);
        const auto m = title.match(QString::fromLatin1(html));
        ASSERT_TRUE(m.hasMatch()) << qPrintable(page) << " has no title";
        EXPECT_FALSE(m.captured(1).trimmed().isEmpty());
    }
    EXPECT_TRUE(extract(u"/index.html"_s).contains(toWindows1251(u"<h1>Управление каналами</h1>"_s)));
}

TEST_F(HelpPagesTest, ContentsAndIndexPointOnlyAtStoredPages)
{
    // The first capture stops at '#', so "page.html#part" is looked up in the archive as
    // "page.html".
    static const QRegularExpression local(u"<param name=\"Local\" value=\"([^\"#]+)(#[^\"]*)?\">"_s);
    for (const QString &sitemap : {u"/help.hhc"_s, u"/help.hhk"_s}) {
        const QString text = QString::fromLatin1(extract(sitemap));
        ASSERT_FALSE(text.isEmpty()) << qPrintable(sitemap);
        int links = 0;
        for (auto it = local.globalMatch(text); it.hasNext(); ++links) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(m_chm->contains(u'/' + target)) << qPrintable(sitemap) << " points at " << qPrintable(target);
        }
        // Without a minimum, a pattern that matched nothing would let the loop above pass with no
        // link checked.
        EXPECT_GT(links, 10) << qPrintable(sitemap);
    }
    // Every page can be reached from the contents.
    const QString contents = QString::fromLatin1(extract(u"/help.hhc"_s));
    // The closing quote must follow the name directly, so an entry that leads only to an anchor
    // inside the page does not count.
    for (const QString &page : listedPages())
        EXPECT_TRUE(contents.contains(u"value=\""_s + page + u'"')) << qPrintable(page) << " not in the contents";
}

TEST_F(HelpPagesTest, LinksBetweenPagesReachStoredPagesAndAnchors)
{
    // The target needs at least one character before '#', so links within the same page are not
    // matched.
    static const QRegularExpression href(u"<a href=\"([^\"#]+)(?:#([^\"]*))?\">"_s);
    for (const QString &page : listedPages()) {
        const QString html = QString::fromLatin1(extract(u'/' + page));
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(1);
            ASSERT_TRUE(m_chm->contains(u'/' + target)) << qPrintable(page) << " links to " << qPrintable(target);
            if (!m.captured(2).isEmpty()) {
                // The linking page's text is already in memory, so unpacking the same page again
                // over its file does not disturb the loop.
                const QString targetHtml = QString::fromLatin1(extract(u'/' + target));
                EXPECT_TRUE(targetHtml.contains(u"<a name=\""_s + m.captured(2) + u'"'))
                    << qPrintable(page) << " links to a missing anchor " << qPrintable(target + u'#' + m.captured(2));
            }
        }
    }
}

} // namespace
