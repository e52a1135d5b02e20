// A bare Qt window, the window's peer: an application, a top-level widget of
// the main window's size, shown.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(565, 380);
    window.setWindowTitle(QStringLiteral("Каналы"));
    window.show();
    return QApplication::exec();
}
