#pragma once
// The About dialog: the program's picture, title and release year, the port
// in use, and the two support links. Built anew for every showing and
// destroyed when it closes.
#include <QDialog>
#include <QUrl>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    // Without a parent, as a window of the application's own, centred on the screen.
    explicit TFormAbout(QWidget *parent = nullptr);
    int ShowModal();
    // `details` (the port library's own words) become the port line's tooltip.
    void ShowPort(const QString &text, const QString &details);

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label3 = nullptr; // the program's title
    QLabel *Panel2 = nullptr; // the release year
    QLabel *LabelPort = nullptr; // the port in use, or the simulated board and why
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label5 = nullptr, *Label6 = nullptr; // "Сайт:" and the web link
    QLabel *Label2 = nullptr, *Label1 = nullptr; // "E-mail:" and the mail link
    QPushButton *BitBtn1 = nullptr; // "Закрыть"

    // What the two links open.
    static QUrl SupportMailUrl();
    static QUrl SupportWebUrl();

public slots:
    void Label1Click();
    void Label6Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
