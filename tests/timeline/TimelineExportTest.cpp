// Export through the file dialog: a PNG whose chart is what the window
// shows, pixel for pixel, or the whole timetable; an SVG that parses, with
// one bar per row.
#include "TimelineViewFixture.h"

#include "app/Program.h"
#include "app/timetable/TimelineExport.h"

#include <QFile>
#include <QFontInfo>
#include <QXmlStreamReader>

#include <set>

using namespace Qt::StringLiterals;

namespace {

struct SvgPicture {
    bool parsed = false;
    QSize size; // of its view box
    QSizeF cssPixels; // its width and height, as a viewer draws it
    QStringList fontFamilies; // every one named
    QList<double> fontSizes;
    int bars = 0; // shapes filled with the plan's bar colour
    int marks = 0; // of them, diamonds
};

// A length of the SVG's root in CSS pixels (96 to the inch), -1 for a unit not known here.
double cssPixels(QStringView length)
{
    const struct {
        QLatin1StringView unit;
        double pixels;
    } units[] = {{"mm"_L1, 96 / 25.4}, {"cm"_L1, 96 / 2.54}, {"in"_L1, 96}, {"pt"_L1, 96.0 / 72}, {"px"_L1, 1}};
    for (const auto &u : units)
        if (length.endsWith(u.unit))
            return length.chopped(u.unit.size()).toDouble() * u.pixels;
    bool number = false;
    const double value = length.toDouble(&number);
    return number ? value : -1;
}

// QSvgGenerator writes each change of pen and brush as a group that holds the shapes drawn with them.
SvgPicture readSvg(const QString &path)
{
    QFile file(path);
    SvgPicture svg;
    if (!file.open(QIODevice::ReadOnly))
        return svg;
    QXmlStreamReader xml(&file);
    const QString barFill = timeline::BarColor(timeline::Lamp::Plan).name();
    QStringList fills;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == "g"_L1 && !fills.isEmpty())
            fills.removeLast();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == "svg"_L1) {
            const QStringList box = attributes.value("viewBox"_L1).toString().split(u' ');
            if (box.size() == 4)
                svg.size = QSize(box[2].toInt(), box[3].toInt());
            svg.cssPixels = QSizeF(cssPixels(attributes.value("width"_L1)), cssPixels(attributes.value("height"_L1)));
        }
        if (attributes.hasAttribute("font-family"_L1))
            svg.fontFamilies << attributes.value("font-family"_L1).toString();
        if (attributes.hasAttribute("font-size"_L1))
            svg.fontSizes << attributes.value("font-size"_L1).toDouble();
        if (xml.name() == "g"_L1)
            fills << (attributes.hasAttribute("fill"_L1) ? attributes.value("fill"_L1).toString()
                                                         : (fills.isEmpty() ? QString() : fills.last()));
        const bool filled = !fills.isEmpty() && fills.last() == barFill;
        if (filled && xml.name() == "rect"_L1)
            ++svg.bars;
        if (filled && (xml.name() == "polygon"_L1 || xml.name() == "path"_L1)) {
            ++svg.bars;
            ++svg.marks;
        }
    }
    svg.parsed = !xml.hasError();
    return svg;
}

class TimelineExportTest : public TimelineViewTest, public ::testing::WithParamInterface<timelinecases::Case> { };

TEST_P(TimelineExportTest, TheWholeTimetableAsSvgParsesWithOneBarPerRow)
{
    show(GetParam());
    const QString path = tempPath(u"plan.svg"_s);
    FileDialog::setNextFileName(path);
    ASSERT_TRUE(window().ExportWhole());
    const SvgPicture svg = readSvg(path);
    EXPECT_TRUE(svg.parsed);
    EXPECT_EQ(svg.size, pictureFrame(true).size);
    const timeline::Layout &layout = view().CurrentLayout();
    int marks = 0;
    for (int row = 0; row < layout.rowCount(); ++row)
        marks += layout.isMark(row) ? 1 : 0;
    // And the legend's bar of the plan.
    EXPECT_EQ(svg.bars, layout.rowCount() + 1);
    EXPECT_EQ(svg.marks, marks);
}

INSTANTIATE_TEST_SUITE_P(Timetables, TimelineExportTest, ::testing::ValuesIn(timelinecases::AllCases()),
    [](const auto &info) { return info.param.name; });

// In the program's font (first "MS Sans Serif", which Linux machines lack):
// the SVG names the family the window draws with and a generic family after
// it, its text has the PNG's size, and a viewer draws it at the PNG's size.
TEST_F(TimelineViewTest, TheSvgIsAsLargeAsThePngAndNamesFontsAViewerHas)
{
    const QFont before = QApplication::font();
    InstallProgramFont(*qApp);
    show(timelinecases::TreeWithSiblings());
    const QFont drawnWith = view().font();
    FileDialog::setNextFileName(tempPath(u"plan.svg"_s));
    const bool svgWritten = window().ExportWhole();
    FileDialog::setNextFileName(tempPath(u"plan.png"_s));
    const bool pngWritten = window().ExportWhole();
    QApplication::setFont(before);
    ASSERT_TRUE(svgWritten && pngWritten);

    const QImage png(tempPath(u"plan.png"_s));
    const SvgPicture svg = readSvg(tempPath(u"plan.svg"_s));
    ASSERT_TRUE(svg.parsed);
    EXPECT_EQ(svg.size, png.size());
    EXPECT_NEAR(svg.cssPixels.width(), png.width(), 0.5);
    EXPECT_NEAR(svg.cssPixels.height(), png.height(), 0.5);

    ASSERT_EQ(drawnWith.family(), u"MS Sans Serif"_s);
    const QString drawnFamily = QFontInfo(drawnWith).family();
    ASSERT_NE(drawnFamily, u"MS Sans Serif"_s);
    ASSERT_FALSE(svg.fontFamilies.isEmpty());
    for (const QString &families : QSet<QString>(svg.fontFamilies.begin(), svg.fontFamilies.end())) {
        const QStringList named = families.split(u","_s);
        EXPECT_EQ(named.first().trimmed(), drawnFamily) << families.toStdString();
        EXPECT_EQ(named.last().trimmed(), u"sans-serif"_s) << families.toStdString();
        EXPECT_FALSE(families.contains(u"MS Sans Serif"_s)) << families.toStdString();
    }
    ASSERT_FALSE(svg.fontSizes.isEmpty());
    const double pngTextPixels = drawnWith.pointSizeF() * png.logicalDpiY() / 72;
    for (double size : std::set<double>(svg.fontSizes.begin(), svg.fontSizes.end()))
        EXPECT_NEAR(size, pngTextPixels, 0.01);
}

TEST_F(TimelineViewTest, ThePngOfTheShownPartIsWhatTheWindowShowsAtItsZoom)
{
    show(timelinecases::LongestChain());
    view().ZoomTo(0.05, view().ChartArea().left());
    view().SetCurrentRow(40);
    settle();
    const QString path = tempPath(u"shown"_s); // the dialog adds the extension
    FileDialog::setNextFileName(path);
    ASSERT_TRUE(window().ExportVisible());

    const QList<FileDialog::Request> requests = FileDialog::takeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].defaultExtension, u"png"_s);
    EXPECT_EQ(requests[0].fileName, u"диаграмма.png"_s) << "a window of no project";
    EXPECT_TRUE(requests[0].filter.contains(u"*.png"_s));
    EXPECT_TRUE(requests[0].filter.contains(u"*.svg"_s));

    const QImage written(path + u".png"_s);
    ASSERT_FALSE(written.isNull());
    const timeline::PictureFrame frame = pictureFrame(false);
    EXPECT_EQ(written.size(), frame.size);
    EXPECT_EQ(frame.chart.size(), view().viewport()->size());
    EXPECT_EQ(written.copy(frame.chart).convertToFormat(QImage::Format_RGB32), picture());
}

// The name offered is the project's, in its folder; "диаграмма" only for a
// project without a file.
TEST(TimelinePictureNameTest, ThePictureIsNamedAfterTheProjectFile)
{
    const struct {
        QString project;
        QString picture;
    } cases[] = {
        {QString(), u"диаграмма.png"_s},
        {u"/home/user/garden.lpt"_s, u"/home/user/garden.png"_s},
        {u"/home/user/Полив сада.LPT"_s, u"/home/user/Полив сада.png"_s},
        {u"/srv/show.v2.lpt"_s, u"/srv/show.v2.png"_s},
        {u"/srv/show"_s, u"/srv/show.png"_s},
        {u"shows/night.lpt"_s, u"shows/night.png"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timeline::PictureFileName(c.project), c.picture) << c.project.toStdString();
}

TEST_F(TimelineViewTest, ThePngOfTheWholeTimetableHoldsEveryRowAtTheWidthOfTheView)
{
    show(timelinecases::LongestChain());
    view().ZoomIn();
    const QString path = tempPath(u"whole.png"_s);
    FileDialog::setNextFileName(path);
    ASSERT_TRUE(window().ExportWhole());
    const QImage written(path);
    ASSERT_FALSE(written.isNull());
    const timeline::Layout &layout = view().CurrentLayout();
    const int rowsHeight = static_cast<int>(layout.metrics().axisHeight + layout.contentHeight());
    const timeline::PictureFrame frame = pictureFrame(true);
    EXPECT_EQ(written.size(), frame.size);
    EXPECT_EQ(frame.chart.size(), QSize(view().viewport()->width(), rowsHeight));
    // The last bar, at the zoom that fits everything, is in the picture.
    const timeline::Layout fitted(view().Timetable(), layout.metrics(), view().Limits().minimum);
    const QPointF last = fitted.barRect(103).center() + QPointF(frame.chart.topLeft())
        + QPointF(layout.metrics().gutterWidth, layout.metrics().axisHeight);
    EXPECT_EQ(written.pixelColor(last.toPoint()), timeline::BarColor(timeline::Lamp::Plan));
}

TEST_F(TimelineViewTest, ACancelledOrRefusedExportWritesNothingAndARefusalIsShown)
{
    show(timelinecases::TwoRows());
    FileDialog::setNextFileName(QString());
    // Cancelling and failing both return false; the message box is what tells them apart.
    EXPECT_FALSE(window().ExportVisible());
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());

    const QString refused = tempPath(u"no-such-folder/plan.svg"_s);
    FileDialog::setNextFileName(refused);
    EXPECT_FALSE(window().ExportWhole());
    EXPECT_FALSE(QFile::exists(refused));
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, MessageBox::Error);
    EXPECT_EQ(shown[0].text, u"Не удалось записать файл "_s + refused + u'.');
}

} // namespace
