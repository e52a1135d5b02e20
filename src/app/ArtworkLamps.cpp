// The channel state lamps and the application icon: a relay board with its
// parallel port connector and a field of lamps. Round shapes, so everything
// here is antialiased; the lamps are drawn relative to their bounds and serve
// every size from the 16 x 16 state pictures up to the large icon.
#include "app/Artwork.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>

namespace {

constexpr int kStateSize = 16;

struct LampColors {
    QColor bezelLight, bezelDark, bezelInk;
    QColor glassHighlight, glass, glassEdge, glassInk;
};

LampColors lampColors(LampLook look)
{
    const QColor bezelInk(0x4a, 0x4a, 0x4a);
    switch (look) {
    case LampLook::Unlit:
        return {QColor(0xf0, 0xf0, 0xf0), QColor(0x9a, 0x9a, 0x9a), bezelInk, QColor(0xe4, 0xe4, 0xe4),
            QColor(0xc4, 0xc4, 0xc4), QColor(0x94, 0x94, 0x94), QColor(0x6a, 0x6a, 0x6a)};
    case LampLook::Dark:
        return {QColor(0xf0, 0xf0, 0xf0), QColor(0x9a, 0x9a, 0x9a), bezelInk, QColor(0xa8, 0x30, 0x30),
            QColor(0x7a, 0x00, 0x00), QColor(0x50, 0x00, 0x00), QColor(0x38, 0x00, 0x00)};
    case LampLook::Lit:
        // The bezel takes the glow of the burning lamp.
        return {QColor(0xff, 0xd8, 0xd0), QColor(0xf0, 0x60, 0x50), QColor(0x90, 0x20, 0x20), QColor(0xff, 0xe8, 0xe0),
            QColor(0xff, 0x20, 0x20), QColor(0xe8, 0x10, 0x10), QColor(0xa0, 0x00, 0x00)};
    }
    return {};
}

} // namespace

QColor LampColor(LampLook look)
{
    return lampColors(look).glass;
}

void PaintLamp(QPainter &painter, const QRectF &bounds, LampLook look)
{
    const LampColors colors = lampColors(look);
    const qreal radius = std::min(bounds.width(), bounds.height()) / 2;
    const QPointF centre = bounds.center();
    const qreal pen = std::max(1.0, radius / 8);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    QRadialGradient bezel(centre, radius, centre - QPointF(radius, radius) * 0.45);
    bezel.setColorAt(0, colors.bezelLight);
    bezel.setColorAt(1, colors.bezelDark);
    painter.setPen(QPen(colors.bezelInk, pen));
    painter.setBrush(bezel);
    const qreal bezelRadius = radius - pen / 2;
    painter.drawEllipse(centre, bezelRadius, bezelRadius);

    const qreal glassRadius = radius * 0.62;
    QRadialGradient glass(centre, glassRadius, centre - QPointF(glassRadius, glassRadius) * 0.45);
    glass.setColorAt(0, colors.glassHighlight);
    glass.setColorAt(0.45, colors.glass);
    glass.setColorAt(1, colors.glassEdge);
    painter.setPen(QPen(colors.glassInk, pen));
    painter.setBrush(glass);
    painter.drawEllipse(centre, glassRadius, glassRadius);

    if (look == LampLook::Lit) {
        // A reflection on the glass, up and to the left of the centre.
        const qreal spot = glassRadius * 0.32;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xff, 0xff, 0xff, 0xc8));
        painter.drawEllipse(centre - QPointF(glassRadius, glassRadius) * 0.38, spot, spot);
    }
    painter.restore();
}

namespace {

QPixmap blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap lampPicture(LampLook look)
{
    QPixmap pixmap = blank(kStateSize);
    QPainter painter(&pixmap);
    PaintLamp(painter, QRectF(0, 0, kStateSize, kStateSize), look);
    return pixmap;
}

QPixmap allOffPicture()
{
    // Four lamps, all dark: every output of the board off.
    QPixmap pixmap = blank(kStateSize);
    QPainter painter(&pixmap);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            PaintLamp(painter, QRectF(column * 8, row * 8, 8, 8), LampLook::Dark);
    return pixmap;
}

// Everything below is laid out on a 48 x 48 grid, as in the scalable icon
// data/icons/lpt-channels.svg, and scaled to the size asked for.
constexpr qreal kDesign = 48;

void paintBoard(QPainter &painter)
{
    QLinearGradient board(0, 10, 0, 46);
    board.setColorAt(0, QColor(0x3a, 0x94, 0x46));
    board.setColorAt(1, QColor(0x1f, 0x5e, 0x29));
    painter.setPen(QPen(QColor(0x12, 0x38, 0x18), 1.5));
    painter.setBrush(board);
    painter.drawRoundedRect(QRectF(2.75, 10.75, 42.5, 34.5), 4, 4);
}

void paintConnector(QPainter &painter, bool withPins)
{
    // The 25-pin D connector of the parallel port on the board's top edge.
    QLinearGradient shell(0, 2, 0, 12);
    shell.setColorAt(0, QColor(0xe6, 0xe8, 0xeb));
    shell.setColorAt(1, QColor(0x8c, 0x92, 0x99));
    painter.setPen(QPen(QColor(0x3c, 0x41, 0x46), 1.5));
    painter.setBrush(shell);
    painter.drawRoundedRect(QRectF(6.75, 2.75, 34.5, 9.5), 1.5, 1.5);

    QPainterPath socket;
    socket.addPolygon(
        QPolygonF({QPointF(10.5, 4.75), QPointF(37.5, 4.75), QPointF(35.5, 10.25), QPointF(12.5, 10.25)}));
    socket.closeSubpath();
    painter.setPen(QPen(QColor(0x1a, 0x1c, 0x1f), 1.0));
    painter.setBrush(QColor(0x2a, 0x2d, 0x31));
    painter.drawPath(socket);
    if (!withPins)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0xc0, 0x40));
    for (int pin = 0; pin < 13; ++pin)
        painter.drawEllipse(QPointF(12.6 + pin * 1.9, 6.6), 0.55, 0.55);
    for (int pin = 0; pin < 12; ++pin)
        painter.drawEllipse(QPointF(13.55 + pin * 1.9, 8.7), 0.55, 0.55);
}

void paintLampField(QPainter &painter, bool small)
{
    if (small) {
        // Few and large lamps: at 16 to 24 pixels nine would melt into noise.
        const std::array<LampLook, 4> looks {LampLook::Lit, LampLook::Dark, LampLook::Dark, LampLook::Lit};
        for (int i = 0; i < 4; ++i) {
            const int row = i / 2;
            PaintLamp(painter, QRectF(6 + (i % 2) * 19, 14.5 + row * 15.5, 17, 17), looks[size_t(i)]);
        }
        return;
    }
    const std::array<LampLook, 9> looks {LampLook::Lit, LampLook::Dark, LampLook::Lit, LampLook::Dark, LampLook::Lit,
        LampLook::Dark, LampLook::Unlit, LampLook::Lit, LampLook::Dark};
    for (int i = 0; i < 9; ++i) {
        const int row = i / 3;
        PaintLamp(painter, QRectF(6.5 + (i % 3) * 12, 14.5 + row * 10.5, 11, 11), looks[size_t(i)]);
    }
}

QList<QPixmap> *statePictures = nullptr;
QIcon *applicationIcon = nullptr;

// Pixmaps have to go before the QGuiApplication does; see ImageList1Images.
void dropCaches()
{
    delete statePictures;
    statePictures = nullptr;
    delete applicationIcon;
    applicationIcon = nullptr;
}

void dropCachesAtExit()
{
    static bool registered = false;
    if (!registered) {
        qAddPostRoutine([] {
            dropCaches();
            registered = false;
        });
        registered = true;
    }
}

} // namespace

QList<QPixmap> ImageList2Images()
{
    if (!statePictures) {
        statePictures = new QList<QPixmap> {
            lampPicture(LampLook::Unlit), lampPicture(LampLook::Dark), lampPicture(LampLook::Lit), allOffPicture()};
        dropCachesAtExit();
    }
    return *statePictures;
}

QPixmap ApplicationPicture(int size)
{
    QPixmap pixmap = blank(std::max(size, 1));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(pixmap.width() / kDesign, pixmap.height() / kDesign);
    const bool small = size < 32;
    paintBoard(painter);
    paintConnector(painter, !small);
    paintLampField(painter, small);
    return pixmap;
}

QIcon ApplicationIcon()
{
    if (!applicationIcon) {
        applicationIcon = new QIcon;
        for (int size : {16, 22, 24, 32, 41, 48, 64, 128, 256})
            applicationIcon->addPixmap(ApplicationPicture(size));
        dropCachesAtExit();
    }
    return *applicationIcon;
}
