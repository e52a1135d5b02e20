// The legend's words and colours, one set for the window, its pictures and
// the page the program serves: the page's style gives each kind of bar the
// fill and edge the window's painter gives it, and its legend the window's
// words (tests/remote sees the page draw its bars in those colours).
#include "app/timetable/TimelinePainter.h"
#include "remote/RemotePage.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using timeline::Lamp;

namespace {

QString served(const char *path)
{
    const auto file = remote::PageFile(path);
    return file ? QString::fromUtf8(file->Body) : QString();
}

// A custom property of the page's style, "" when it has none.
QString property(const QString &style, const QString &name)
{
    const QRegularExpression declaration(u"--"_s + name + uR"(\s*:\s*(#[0-9a-fA-F]{6})\s*;)"_s);
    return declaration.match(style).captured(1).toLower();
}

TEST(TimelineLegendTest, ThePageDrawsEachBarInTheWindowsColoursAndSaysWhatTheWindowSays)
{
    const QString style = served("/style.css");
    const QString page = served("/");
    ASSERT_FALSE(style.isEmpty());
    ASSERT_FALSE(page.isEmpty());
    const struct {
        Lamp lamp;
        QString name; // of the bar's class on the page
    } kinds[]
        = {{Lamp::Plan, u"plan"_s}, {Lamp::On, u"on"_s}, {Lamp::Finished, u"done"_s}, {Lamp::NotYetOn, u"pending"_s}};
    ASSERT_EQ(std::size(kinds), timeline::LegendLamps.size());
    qsizetype before = -1;
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name.toStdString());
        EXPECT_EQ(property(style, u"bar-"_s + kind.name), timeline::BarColor(kind.lamp).name());
        EXPECT_EQ(property(style, u"bar-"_s + kind.name + u"-edge"_s), timeline::BarOutlineColor(kind.lamp).name());
        // The page's legend lists the window's entries in the window's order.
        const QString entry
            = uR"(<span class="swatch %1"></span>%2</li>)"_s.arg(kind.name, timeline::LegendText(kind.lamp));
        const qsizetype at = page.indexOf(entry);
        EXPECT_GT(at, before) << entry.toStdString();
        before = at;
    }
}

} // namespace
