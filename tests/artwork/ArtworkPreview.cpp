// Draws every picture of the program enlarged (nearest neighbour), as Qt shows
// it on an enabled and on a disabled button, and at its real size, so that a
// person can judge the artwork by eye.
// Usage: artwork_preview [sheet.png [icon-256.png]]
#include "app/Artwork.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kZoom = 8;
constexpr int kCell = 16 * kZoom + 8;

QPixmap greyed(const QPixmap &pixmap)
{
    return QIcon(pixmap).pixmap(pixmap.size(), QIcon::Disabled);
}

void row(QPainter &p, int top, const QList<QPixmap> &images, const QColor &background)
{
    p.fillRect(QRect(0, top, kCell * 14 + 8, kCell), background);
    for (int i = 0; i < images.size(); ++i) {
        const QImage image = images[i].toImage();
        p.drawImage(QRect(8 + i * kCell, top + 4, image.width() * kZoom, image.height() * kZoom), image);
        p.drawImage(QPoint(8 + i * kCell + 16 * kZoom - 16, top + kCell - 20), image);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"/tmp/artwork-preview.png"_s;

    const QList<QPixmap> tools = ImageList1Images();
    const QList<QPixmap> lamps = ImageList2Images();
    QList<QPixmap> toolsGreyed, lampsGreyed;
    for (const QPixmap &pixmap : tools)
        toolsGreyed.append(greyed(pixmap));
    for (const QPixmap &pixmap : lamps)
        lampsGreyed.append(greyed(pixmap));
    const QList<QPixmap> icons {ApplicationPicture(16)};

    QImage sheet(kCell * 14 + 8, kCell * 7 + 300, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    const QColor window = app.palette().color(QPalette::Window);
    row(p, 0, tools, window);
    row(p, kCell, toolsGreyed, window);
    row(p, 2 * kCell, tools, QColor(0x30, 0x30, 0x30));
    row(p, 3 * kCell, lamps + lampsGreyed, window);
    row(p, 4 * kCell, lamps, QColor(0x30, 0x30, 0x30));
    row(p, 5 * kCell, icons, window);
    // The icon at its real sizes, and the About dialog's 41 x 41 enlarged.
    int left = 8;
    const int top = 6 * kCell;
    p.fillRect(QRect(0, top, sheet.width(), sheet.height() - top), window);
    for (int size : {16, 22, 24, 32, 41, 48, 64, 128, 256}) {
        p.drawPixmap(left, top + 4, ApplicationPicture(size));
        left += size + 12;
    }
    p.drawImage(QRect(left, top + 4, 41 * 4, 41 * 4), ApplicationPicture(41).toImage());
    p.end();
    if (!sheet.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    // A second file, if named: the icon alone at 256, to hold beside the scalable one.
    if (argc > 2 && !ApplicationPicture(256).save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
