// Named channels on the timeline: the row labels widen to hold "5 Насос 2"
// (cut past a bound), the reader and the tooltip name the channel, and the
// SVG export writes the names as text, a name that looks like markup too.
#include "TimelineViewFixture.h"

#include "app/timetable/TimelineExport.h"

#include <QFile>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

const std::vector<TResultRow> Rows {{1, 0, 5, 5}, {2, 5, 8, 3}};

timeline::Timetable timetableNamed(const QString &second)
{
    const std::vector<TChannelRecord> channels {{1, 5, 0, 0, true, QString()}, {2, 3, 1, 0, true, second}};
    return timeline::TimetableOf(Rows, channels);
}

// Every text an SVG draws, in order.
QStringList svgTexts(const QString &path)
{
    QFile file(path);
    QStringList texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == "text"_L1)
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

using TimelineNamesTest = TimelineViewTest;

TEST_F(TimelineNamesTest, LabelsReaderAndTooltipNameTheChannel)
{
    window().ShowTimetable(timetableNamed(QString()));
    settle();
    const double unnamedGutter = view().ChartArea().left();
    EXPECT_EQ(timeline::BarName(view().CurrentLayout().row(1)), u"Канал 2: 5–8 с"_s);

    window().ShowTimetable(timetableNamed(u"Насос 2"_s));
    settle();
    const timeline::Row &row = view().CurrentLayout().row(1);
    EXPECT_EQ(timeline::RowLabel(row), u"2 Насос 2"_s);
    EXPECT_EQ(timeline::BarName(row), u"Канал 2 «Насос 2»: 5–8 с"_s);
    EXPECT_TRUE(timeline::BarToolTip(row).startsWith(u"Канал 2 «Насос 2»\nСтарт: "_s));
    const QFontMetricsF fm(view().font());
    EXPECT_GE(view().ChartArea().left(), fm.horizontalAdvance(u"2 Насос 2"_s));
    EXPECT_GT(view().ChartArea().left(), unnamedGutter);

    window().ShowTimetable(timetableNamed(QString(40, u'Ж')));
    settle();
    EXPECT_LE(view().ChartArea().left(), TTimelineView::MaxNamedGutter + 14) << "a long name is cut, not the chart";
    EXPECT_GT(view().ChartArea().left() - 14, TTimelineView::MaxNamedGutter - 1);
}

TEST_F(TimelineNamesTest, TheSvgWritesTheNamesAsText)
{
    const QString markup = u"<b>Насос</b> & \"2\""_s;
    window().ShowTimetable(timetableNamed(markup));
    settle();
    const QString path = tempPath(u"named.svg"_s);
    FileDialog::setNextFileName(path);
    ASSERT_TRUE(window().ExportWhole());
    // The painter writes a text a run of one script at a time; the file parsed, so the name is text.
    const QStringList texts = svgTexts(path);
    EXPECT_TRUE(texts.contains(u"1"_s)) << texts.join(u" | "_s).toStdString();
    EXPECT_TRUE(texts.join(QString()).contains(u"2 "_s + markup)) << texts.join(u" | "_s).toStdString();
}

// The PNG's labels are the view's: right-aligned, so that the name reaches
// far left in the named row's band, where the unnamed row's has no ink.
TEST_F(TimelineNamesTest, ThePngDrawsTheNamedLabel)
{
    window().ShowTimetable(timetableNamed(u"Насос 2"_s));
    settle();
    const QString path = tempPath(u"named.png"_s);
    FileDialog::setNextFileName(path);
    ASSERT_TRUE(window().ExportWhole());
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    const timeline::PictureFrame frame = pictureFrame(true);
    const timeline::Metrics &m = view().CurrentLayout().metrics();
    const auto inkIn = [&](int row) {
        const int top = frame.chart.top() + static_cast<int>(m.axisHeight + row * m.rowHeight);
        int dark = 0;
        // The left half of the labels: only a name reaches there.
        for (int y = top; y < top + static_cast<int>(m.rowHeight); ++y)
            for (int x = frame.chart.left(); x < frame.chart.left() + static_cast<int>(m.gutterWidth / 2); ++x)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    EXPECT_EQ(inkIn(0), 0);
    EXPECT_GT(inkIn(1), 0);
}

} // namespace
