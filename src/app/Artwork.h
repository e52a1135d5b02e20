#pragma once
// The program's own pictures, drawn in code so that nothing but sources lives
// in the repository: the tool bar images, the channel state lamps and the
// application icon. Call only once a QApplication exists.
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

class QPainter;
class QRectF;

// The tool bar images, 16 x 16, indexed by the image number of a command:
// 0 New project, 1 Open, 2 Save, 3 Change parameters, 4 (unused), 5 Add channel,
// 6 Save as, 7 Start, 8 Pause, 9 Stop, 10 Build, 11 (unused), 12 Undo, 13 Cycle,
// 14 the live run.
// Drawn once; later calls return the same pixmaps.
QList<QPixmap> ImageList1Images();

// The channel state pictures, 16 x 16, indexed by display state: 0 inactive
// (unlit grey lamp), 1 active but off (dark red), 2 on (bright red), and
// 3 the "All off" picture. Drawn once.
QList<QPixmap> ImageList2Images();

// The program's icon, with pictures for the usual icon sizes.
QIcon ApplicationIcon();
// The icon's picture drawn for exactly size x size pixels (the About dialog
// shows it at 41 x 41).
QPixmap ApplicationPicture(int size);

// How a lamp is lit; the lamps of ImageList2Images and of the icon.
enum class LampLook { Unlit, Dark, Lit };
// Paints one round lamp filling the square bounds, at any size.
void PaintLamp(QPainter &painter, const QRectF &bounds, LampLook look);
// The colour of a lamp's glass: what a lamp of this look says in one colour
// (grey inactive, dark red off, bright red on), wherever else it is shown.
QColor LampColor(LampLook look);
