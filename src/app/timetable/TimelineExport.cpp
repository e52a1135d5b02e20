#include "app/timetable/TimelineExport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>

using namespace Qt::StringLiterals;

namespace timeline {

QString PictureFilter()
{
    return u"Рисунок PNG (*.png);;Рисунок SVG (*.svg)"_s;
}

QString PictureFileName(const QString &projectFileName)
{
    const QString extension = u'.' + QString::fromLatin1(DefaultPictureExtension);
    if (projectFileName.isEmpty())
        return u"диаграмма"_s + extension;
    const QFileInfo project(projectFileName);
    return project.dir().filePath(project.completeBaseName() + extension);
}

bool IsSvgFileName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare("svg"_L1, Qt::CaseInsensitive) == 0;
}

namespace {

// The PNG is drawn at the resolution the window draws with; text in it has
// the window's size in pixels.
int pictureDpi()
{
    return QImage(1, 1, QImage::Format_RGB32).logicalDpiX();
}

// What an SVG viewer reads a length in pixels at.
constexpr int CssPixelsPerInch = 96;

bool writeSvg(QIODevice &file, const QSize &size, const QFont &font, const std::function<void(QPainter &)> &paint)
{
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&drawn);
    // Drawn in the PNG's pixels at its resolution, so the text has its size;
    // the document is as many CSS pixels wide as the PNG has pixels.
    const int dpi = pictureDpi();
    svg.setResolution(dpi);
    svg.setSize((QSizeF(size) * dpi / CssPixelsPerInch).toSize());
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(u"Временная диаграмма"_s);
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    paint(painter);
    if (!painter.end())
        return false;
    // The generator names the font's first family only, one a viewer may not
    // have ("MS Sans Serif"): it reads the family the window draws with, and
    // fonts alike after it.
    static const QRegularExpression familyAttribute(uR"(font-family="[^"]*")"_s);
    QString text = QString::fromUtf8(drawn.data());
    text.replace(familyAttribute, uR"(font-family="%1")"_s.arg(SvgFontFamilies(font).toHtmlEscaped()));
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size();
}

} // namespace

QString SvgFontFamilies(const QFont &font)
{
    QStringList families {QFontInfo(font).family()};
    for (const QString &alike : {u"DejaVu Sans"_s, u"Liberation Sans"_s})
        if (!families.contains(alike, Qt::CaseInsensitive))
            families << alike;
    families << u"sans-serif"_s;
    return families.join(u", "_s);
}

bool SavePicture(
    const QString &fileName, const QSize &size, const QFont &font, const std::function<void(QPainter &)> &paint)
{
    // Written aside and put in place whole, so a failed export leaves no torn file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (IsSvgFileName(fileName)) {
        if (!writeSvg(file, size, font, paint))
            return false;
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paint(painter);
        }
        if (!image.save(&file, "PNG"))
            return false;
    }
    return file.commit();
}

} // namespace timeline
