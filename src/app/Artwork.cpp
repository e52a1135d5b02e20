// The tool bar images. Each picture is a 16 x 16 transparent ARGB pixmap.
// Straight edges sit on pixel boundaries (outlines at .5 with a 1 px pen) so
// that they stay sharp; only curves and slants are left to antialiasing.
// Every shape has a dark outline: Qt greys disabled buttons by luminance, and
// the outline keeps the shape readable there.
#include "app/Artwork.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

constexpr int kSize = 16;

const QColor kInk(0x4a, 0x4a, 0x4a);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kFold(0xd4, 0xd4, 0xd4);
const QColor kTextLine(0x9a, 0x9a, 0x9a);
const QColor kDiskBlue(0x3d, 0x6f, 0xb6);
const QColor kDiskInk(0x1b, 0x3a, 0x6b);
const QColor kMetal(0xd9, 0xd9, 0xd9);
const QColor kGreenInk(0x1b, 0x5e, 0x20);

QPen inkPen(const QColor &color, qreal width = 1.0)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QLinearGradient verticalGradient(qreal top, qreal bottom, const QColor &light, const QColor &dark)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    return gradient;
}

// A box whose outline runs on the pixels of rect's border.
void framedBox(QPainter &p, const QRect &rect, const QBrush &fill, const QColor &outline)
{
    p.setPen(inkPen(outline));
    p.setBrush(fill);
    p.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
}

void closedShape(QPainter &p, const QPainterPath &path, const QBrush &fill, const QColor &outline)
{
    p.setPen(inkPen(outline));
    p.setBrush(fill);
    p.drawPath(path);
}

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// A sheet of paper from (left, top) to (right, bottom), pixels inclusive,
// with its top right corner folded over by fold pixels.
void sheet(QPainter &p, int left, int top, int right, int bottom, int fold)
{
    const qreal l = left + 0.5, t = top + 0.5, r = right + 0.5, b = bottom + 0.5;
    closedShape(p, polygonPath({{l, t}, {r - fold, t}, {r, t + fold}, {r, b}, {l, b}}), kPaper, kInk);
    closedShape(p, polygonPath({{r - fold, t}, {r - fold, t + fold}, {r, t + fold}}), kFold, kInk);
}

// A floppy disk covering size x size pixels from (x, y).
void floppy(QPainter &p, int x, int y, int size)
{
    const qreal l = x + 0.5, t = y + 0.5, r = x + size - 0.5, b = y + size - 0.5;
    closedShape(p, polygonPath({{l, t}, {r - 1, t}, {r, t + 1}, {r, b}, {l, b}}),
        verticalGradient(t, b, kDiskBlue.lighter(125), kDiskBlue), kDiskInk);
    // The metal shutter with its window, at the top.
    const int shutterLeft = x + size / 4 + 1, shutterRight = x + size - size / 4 - 1;
    const int shutterBottom = y + size * 2 / 5;
    framedBox(p, QRect(QPoint(shutterLeft, y), QPoint(shutterRight, shutterBottom)), kMetal, kDiskInk);
    p.fillRect(QRect(shutterRight - 3, y + 2, 2, shutterBottom - y - 3), kDiskInk);
    // The paper label, at the bottom.
    const int labelTop = y + size / 2 + 1;
    framedBox(p, QRect(QPoint(x + 2, labelTop), QPoint(x + size - 3, y + size - 1)), kPaper, kDiskInk);
    for (int line = labelTop + 2; line < y + size - 2; line += 2)
        p.fillRect(QRect(x + 4, line, size - 8, 1), kTextLine);
}

// A pencil lying from its tip up and to the right, length pixels long.
void pencil(QPainter &p, QPointF tip, qreal length)
{
    p.save();
    p.translate(tip);
    p.rotate(-45);
    const qreal half = 2.0, point = 3.5, eraser = 2.5;
    const QColor wood(0xf0, 0xc8, 0x8c), body(0xf5, 0xb8, 0x00), rubber(0xe8, 0x7a, 0x90), ink(0x5a, 0x3c, 0x00);
    closedShape(p, polygonPath({{0, 0}, {point, -half}, {point, half}}), wood, ink);
    p.fillRect(QRectF(0, -0.8, 1.3, 1.6), ink);
    closedShape(
        p, polygonPath({{point, -half}, {length - eraser, -half}, {length - eraser, half}, {point, half}}), body, ink);
    closedShape(p, polygonPath({{length - eraser, -half}, {length, -half}, {length, half}, {length - eraser, half}}),
        rubber, ink);
    p.restore();
}

void drawNew(QPainter &p)
{
    sheet(p, 3, 1, 13, 14, 4);
    // A small sparkle: a fresh sheet.
    const QColor star(0xf5, 0xb8, 0x00), starInk(0x9a, 0x6a, 0x00);
    closedShape(p, polygonPath({{3, 0}, {4, 2}, {6, 3}, {4, 4}, {3, 6}, {2, 4}, {0, 3}, {2, 2}}), star, starInk);
}

void drawOpen(QPainter &p)
{
    const QColor back(0xe0, 0xa8, 0x2e), front(0xff, 0xd9, 0x66), ink(0x8a, 0x62, 0x12);
    closedShape(p, polygonPath({{0.5, 2.5}, {5.5, 2.5}, {6.5, 3.5}, {13.5, 3.5}, {13.5, 13.5}, {0.5, 13.5}}),
        verticalGradient(2, 14, back.lighter(110), back), ink);
    // The front flap swings open, towards the viewer and to the right.
    closedShape(p, polygonPath({{3.5, 6.5}, {15.5, 6.5}, {13.5, 13.5}, {0.5, 13.5}}),
        verticalGradient(6, 14, front.lighter(110), front.darker(105)), ink);
}

void drawSave(QPainter &p)
{
    floppy(p, 1, 1, 14);
}

void drawChange(QPainter &p)
{
    // Three sliders, each set to its own value.
    const QColor track(0x60, 0x60, 0x60), knob(0x4a, 0x86, 0xe8), knobInk(0x1f, 0x3f, 0x7a);
    const std::array<int, 3> knobAt {3, 9, 6};
    for (int i = 0; i < 3; ++i) {
        const int centre = 2 + 5 * i;
        p.fillRect(QRect(1, centre, 14, 1), track);
        framedBox(p, QRect(knobAt[size_t(i)], centre - 2, 4, 5),
            verticalGradient(centre - 2, centre + 3, knob.lighter(130), knob), knobInk);
    }
}

void drawDocument(QPainter &p)
{
    sheet(p, 3, 1, 12, 14, 3);
    for (int line = 6; line <= 12; line += 2)
        p.fillRect(QRect(5, line, line == 12 ? 4 : 6, 1), kTextLine);
}

void drawAdd(QPainter &p)
{
    const QColor green(0x3c, 0xb0, 0x43);
    closedShape(p,
        polygonPath({{6.5, 1.5}, {9.5, 1.5}, {9.5, 6.5}, {14.5, 6.5}, {14.5, 9.5}, {9.5, 9.5}, {9.5, 14.5}, {6.5, 14.5},
            {6.5, 9.5}, {1.5, 9.5}, {1.5, 6.5}, {6.5, 6.5}}),
        verticalGradient(1, 15, green.lighter(135), green), kGreenInk);
}

void drawSaveAs(QPainter &p)
{
    floppy(p, 0, 4, 12);
    pencil(p, QPointF(7.0, 10.0), 11.5);
}

void drawStart(QPainter &p)
{
    const QColor green(0x2e, 0xb8, 0x3a);
    closedShape(p, polygonPath({{4.5, 1.5}, {13.5, 8.0}, {4.5, 14.5}}),
        verticalGradient(1, 15, green.lighter(140), green.darker(110)), kGreenInk);
}

void drawPause(QPainter &p)
{
    const QColor blue(0x3a, 0x78, 0xd8), ink(0x1a, 0x3f, 0x80);
    for (int left : {3, 9})
        framedBox(p, QRect(left, 2, 4, 12), verticalGradient(2, 14, blue.lighter(140), blue), ink);
}

void drawStop(QPainter &p)
{
    const QColor red(0xe0, 0x2a, 0x2a), ink(0x7a, 0x10, 0x10);
    framedBox(p, QRect(2, 2, 12, 12), verticalGradient(2, 14, red.lighter(140), red), ink);
}

void drawBuild(QPainter &p)
{
    // The timetable as a chart: each channel's bar starts where its
    // predecessor's ends.
    framedBox(p, QRect(0, 1, 16, 15), kPaper, kInk);
    struct Bar {
        int left, width;
        QColor color;
    };
    const std::array<Bar, 3> bars {
        {{2, 5, QColor(0x3d, 0x6f, 0xb6)}, {6, 5, QColor(0x2e, 0xa0, 0x3a)}, {10, 4, QColor(0xe0, 0x7a, 0x10)}}};
    for (int i = 0; i < 3; ++i)
        framedBox(
            p, QRect(bars[i].left, 3 + 4 * i, bars[i].width, 3), bars[i].color.lighter(115), bars[i].color.darker(160));
}

void drawPlaceholder(QPainter &p)
{
    // An empty, raised square: a picture that stands for nothing.
    const QColor face(0xe4, 0xe4, 0xe4), ink(0x8a, 0x8a, 0x8a);
    p.setPen(inkPen(ink));
    p.setBrush(verticalGradient(2, 14, face.lighter(108), face.darker(108)));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
}

void arrowHead(QPainter &p, std::initializer_list<QPointF> points, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

void drawUndo(QPainter &p)
{
    // The hooked arrow: back to the left, from a curve that comes up on the right.
    const QColor blue(0x24, 0x58, 0xb0);
    QPainterPath hook;
    hook.moveTo(5.0, 5.0);
    hook.lineTo(9.0, 5.0);
    hook.arcTo(QRectF(5.0, 5.0, 8.0, 8.0), 90, -180);
    hook.lineTo(5.0, 13.0);
    QPen pen(blue, 2.2);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    arrowHead(p, {{0.5, 5.0}, {6.0, 0.5}, {6.0, 9.5}}, blue);
}

void drawCycle(QPainter &p)
{
    // Two arrows chasing each other round a circle: the run starts over.
    const QColor green(0x1e, 0x8e, 0x2e);
    QPen pen(green, 2.2);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF circle(3.0, 3.0, 10.0, 10.0);
    p.drawArc(circle, 40 * 16, 140 * 16);
    p.drawArc(circle, 220 * 16, 140 * 16);
    arrowHead(p, {{0.0, 7.5}, {6.0, 7.5}, {3.0, 11.5}}, green);
    arrowHead(p, {{10.0, 8.5}, {16.0, 8.5}, {13.0, 4.5}}, green);
}

void drawLive(QPainter &p)
{
    // Start's green arrow driving a lit lamp: the run goes to the board.
    const QColor green(0x2e, 0xb8, 0x3a);
    closedShape(p, polygonPath({{0.5, 2.5}, {7.5, 8.0}, {0.5, 13.5}}),
        verticalGradient(2, 14, green.lighter(140), green.darker(110)), kGreenInk);
    PaintLamp(p, QRectF(6.0, 3.0, 10.0, 10.0), LampLook::Lit);
}

QPixmap picture(void (*draw)(QPainter &))
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw(painter);
    return pixmap;
}

QList<QPixmap> drawToolBarImages()
{
    const std::array<void (*)(QPainter &), 15> drawers {drawNew, drawOpen, drawSave, drawChange, drawDocument, drawAdd,
        drawSaveAs, drawStart, drawPause, drawStop, drawBuild, drawPlaceholder, drawUndo, drawCycle, drawLive};
    QList<QPixmap> images;
    images.reserve(qsizetype(drawers.size()));
    for (auto draw : drawers)
        images.append(picture(draw));
    return images;
}

// Pixmaps have to go before the QGuiApplication does: a function-local static
// would outlive it, so the cache is dropped by a post routine of the application.
QList<QPixmap> *toolBarImages = nullptr;

void dropToolBarImages()
{
    delete toolBarImages;
    toolBarImages = nullptr;
}

} // namespace

QList<QPixmap> ImageList1Images()
{
    if (!toolBarImages) {
        toolBarImages = new QList<QPixmap>(drawToolBarImages());
        qAddPostRoutine(dropToolBarImages);
    }
    return *toolBarImages;
}
