// The program's pictures: their number and size, that each shows something
// and that no two are alike, and that the channel lamps tell their states apart.
#include "app/Artwork.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Counts the pixels with an alpha above 128, so that faint smoothed edges do not pass for a shape.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0x80;
    return count;
}

// Brings pictures to one format, so that comparing two images depends on their pixels and not on
// how each pixmap is stored.
QImage argb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor centreOf(const QPixmap &pixmap)
{
    return argb(pixmap).pixelColor(8, 8);
}

// How far the three channels lie apart: 0 for a pure grey.
int colourfulness(const QColor &c)
{
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}

// Allows a slight tint: (130, 124, 118) has a spread of 12 and passes, (131, 124, 118) does not.
bool isGreyish(const QColor &c)
{
    return c.alpha() == 255 && colourfulness(c) <= 12;
}

// Red must beat twice each other channel by more than 40: beside a green of 30 it takes at least
// 101. The added 40 keeps near-black pixels out.
bool isRed(const QColor &c)
{
    return c.alpha() == 255 && c.red() > 2 * c.green() + 40 && c.red() > 2 * c.blue() + 40;
}

// Holds the function and not its pictures, so that no QPixmap is made while gtest collects the
// parameters: a QPixmap needs a QGuiApplication.
struct ListCase {
    const char *name;
    QList<QPixmap> (*images)();
    qsizetype count;
};

// gtest finds this by argument type and prints the name in its messages in place of the raw bytes.
void PrintTo(const ListCase &listCase, std::ostream *out)
{
    *out << listCase.name;
}

class ImageListTest : public ::testing::TestWithParam<ListCase> { };

TEST_P(ImageListTest, HasItsCountOfSixteenPixelPictures)
{
    const QList<QPixmap> images = GetParam().images();
    ASSERT_EQ(images.size(), GetParam().count);
    for (qsizetype i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(images[i].size(), QSize(16, 16));
        // At a ratio of 1 the 16 pixels are also the size in logical units.
        EXPECT_EQ(images[i].devicePixelRatio(), 1.0);
        EXPECT_TRUE(images[i].hasAlphaChannel());
    }
}

TEST_P(ImageListTest, EveryPictureShowsSomethingOnATransparentGround)
{
    const QList<QPixmap> images = GetParam().images();
    for (qsizetype i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage image = argb(images[i]);
        EXPECT_GE(opaquePixels(image), 20);
        // The corners of a tool picture are not all painted: the ground shows through.
        const int cornersOpaque = (qAlpha(image.pixel(0, 0)) == 255) + (qAlpha(image.pixel(15, 0)) == 255)
            + (qAlpha(image.pixel(0, 15)) == 255) + (qAlpha(image.pixel(15, 15)) == 255);
        EXPECT_LT(cornersOpaque, 4);
    }
}

TEST_P(ImageListTest, NoTwoPicturesAreAlike)
{
    const QList<QPixmap> images = GetParam().images();
    // Starting j after i compares each pair once and no picture with itself: 105 pairs for 15
    // pictures.
    for (qsizetype i = 0; i < images.size(); ++i)
        for (qsizetype j = i + 1; j < images.size(); ++j)
            EXPECT_NE(argb(images[i]), argb(images[j])) << "pictures " << i << " and " << j;
}

TEST_P(ImageListTest, ShapesStayVisibleWhenQtGreysThemOut)
{
    // A disabled button shows Qt's grey rendering of the picture on the
    // button's face: enough of the shape must still stand out from it.
    const QColor face = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Button);
    const QList<QPixmap> images = GetParam().images();
    for (qsizetype i = 0; i < images.size(); ++i) {
        QImage shown(16, 16, QImage::Format_ARGB32);
        shown.fill(face);
        {
            // The block ends the painter before the pixels are read.
            QPainter painter(&shown);
            painter.drawPixmap(0, 0, QIcon(images[i]).pixmap(QSize(16, 16), QIcon::Disabled));
        }
        // A difference of 40 grey levels counts in either direction, so lighter and darker shapes
        // both qualify.
        int standingOut = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                standingOut += std::abs(qGray(shown.pixel(x, y)) - qGray(face.rgb())) >= 40;
        EXPECT_GE(standingOut, 24) << "picture " << i;
    }
}

// Equal cache keys mean shared pixmap data; a picture drawn anew would get another key even with
// the same pixels.
TEST_P(ImageListTest, IsDrawnOnceAndReturnedFromThen)
{
    const QList<QPixmap> first = GetParam().images();
    const QList<QPixmap> second = GetParam().images();
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].cacheKey(), second[i].cacheKey()) << i;
}

INSTANTIATE_TEST_SUITE_P(Artwork, ImageListTest,
    ::testing::Values(ListCase {"ToolBar", ImageList1Images, 15}, ListCase {"ChannelStates", ImageList2Images, 4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ChannelLamps, CentresTellInactiveOffAndOnApart)
{
    const QList<QPixmap> lamps = ImageList2Images();
    const QColor inactive = centreOf(lamps[0]), off = centreOf(lamps[1]), on = centreOf(lamps[2]);

    EXPECT_TRUE(isGreyish(inactive)) << inactive.name().toStdString();

    EXPECT_TRUE(isRed(off)) << off.name().toStdString();
    EXPECT_LT(off.red(), 0xa0) << "a dark red, not a lit one";

    EXPECT_TRUE(isRed(on)) << on.name().toStdString();
    EXPECT_GE(on.red(), 0xe0);
    // The two limits above would accept 224 against 159, only 65 apart; this asks for 80.
    EXPECT_GE(on.red() - off.red(), 0x50) << "the lit lamp is clearly brighter";
    EXPECT_GT(on.lightness(), off.lightness() + 40);
}

TEST(ChannelLamps, AllOffShowsNoLitLamp)
{
    // Nothing on the "All off" picture may glow like the "On" lamp.
    const QImage allOff = argb(ImageList2Images()[3]);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QColor c = allOff.pixelColor(x, y);
            // Brightness alone does not fail a pixel: a white highlight has a red of 255 but is
            // not isRed.
            EXPECT_FALSE(c.alpha() == 255 && c.red() >= 0xe0 && isRed(c)) << x << "," << y;
        }
}

TEST(ChannelLamps, PaintsAtAnySizeWithinItsBounds)
{
    for (int size : {8, 16, 24, 64}) {
        SCOPED_TRACE(size);
        // Leaves a margin of 4 pixels on each side. It starts fully transparent, so paint that
        // strays outside the lamp's rectangle shows as a non-zero alpha.
        QImage image(size + 8, size + 8, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            PaintLamp(painter, QRectF(4, 4, size, size), LampLook::Lit);
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (x < 4 || y < 4 || x >= size + 4 || y >= size + 4) {
                    // ASSERT stops at the first stray pixel, where EXPECT would report each one.
                    ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
                }
            }
        EXPECT_TRUE(isRed(image.pixelColor(4 + size / 2, 4 + size / 2)));
    }
}

TEST(ApplicationIcon, PictureHasTheSizeAskedFor)
{
    for (int size : {16, 24, 32, 41, 48, 256}) {
        SCOPED_TRACE(size);
        const QPixmap picture = ApplicationPicture(size);
        EXPECT_EQ(picture.size(), QSize(size, size));
        // The picture must fill over half its square: at 16, more than 128 of 256 pixels.
        EXPECT_GT(opaquePixels(argb(picture)), size * size / 2);
    }
}

TEST(ApplicationIcon, OffersTheUsualSizesAndTheAboutPicture)
{
    const QIcon icon = ApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32, 41, 48, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // Equality pixel for pixel shows that the icon holds the 41-pixel picture itself and does not
    // scale a neighbouring size.
    EXPECT_EQ(argb(icon.pixmap(QSize(41, 41))), argb(ApplicationPicture(41)));
}

} // namespace
