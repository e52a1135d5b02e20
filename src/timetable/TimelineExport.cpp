/*
 * Suggests a name for an exported picture and writes the picture through a painting function given
 * by the caller. The file name's suffix alone picks the format: SVG for "svg" in any letter case,
 * PNG for everything else. Both branches write into the same pending file, and only the final
 * commit puts it in place.
 */
#include "timetable/TimelineExport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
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
    // Only the last suffix is replaced: "show.v2.prj" gives "show.v2.png".
    return project.dir().filePath(project.completeBaseName() + extension);
}

bool IsSvgFileName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare("svg"_L1, Qt::CaseInsensitive) == 0;
}

bool SavePicture(const QString &fileName, const QSize &size, const std::function<void(QPainter &)> &paint)
{
    // Written aside and put in place whole, so a failed export leaves no torn file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (IsSvgFileName(fileName)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        // Makes one painter unit one SVG unit, matching the pixels of the PNG branch.
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(u"Временная диаграмма"_s);
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        paint(painter);
        if (!painter.end())
            return false;
    } else {
        QImage image(size, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so whatever the painting leaves untouched needs
        // this white.
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is saved.
            QPainter painter(&image);
            paint(painter);
        }
        if (!image.save(&file, "PNG"))
            return false;
    }
    return file.commit();
}

} // namespace timeline
