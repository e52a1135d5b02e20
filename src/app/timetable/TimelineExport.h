#pragma once
// Writes a picture of the timeline as PNG or, for a name ending in ".svg",
// as SVG; the same painting serves both, so the files show what the window
// shows, and the SVG is as many pixels wide and high as the PNG.
#include <QSize>
#include <QString>

#include <functional>

class QFont;
class QPainter;

namespace timeline {

// The filter of the save dialog and its default extension.
QString PictureFilter();
inline constexpr const char *DefaultPictureExtension = "png";

// The name the save dialog offers: the project's, in its folder, or
// "диаграмма" while the project has no file.
QString PictureFileName(const QString &projectFileName);

bool IsSvgFileName(const QString &fileName);
// False when the file could not be written. font: what paint draws text
// with, named in an SVG with fonts alike after it.
bool SavePicture(
    const QString &fileName, const QSize &size, const QFont &font, const std::function<void(QPainter &)> &paint);
// The font families an SVG names for text drawn with font: the family it
// is drawn with, others alike, and the generic "sans-serif".
QString SvgFontFamilies(const QFont &font);

} // namespace timeline
