#pragma once
// Writes a picture of the timeline as PNG or, for a name ending in ".svg",
// as SVG; the same painting serves both, so the files show what the window
// shows.
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace timeline {

// The filter of the save dialog and its default extension.
QString PictureFilter();
inline constexpr const char *DefaultPictureExtension = "png";

// The name the save dialog offers: the project's, in its folder, or
// "диаграмма" while the project has no file.
QString PictureFileName(const QString &projectFileName);

bool IsSvgFileName(const QString &fileName);
// False when the file could not be written.
bool SavePicture(const QString &fileName, const QSize &size, const std::function<void(QPainter &)> &paint);

} // namespace timeline
