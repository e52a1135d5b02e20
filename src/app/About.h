#pragma once
// The About dialog, built anew for every showing.
#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);
    int ShowModal();

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label3 = nullptr;  // the program's title
    QLabel *Panel2 = nullptr;  // the release year
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label5 = nullptr, *Label6 = nullptr;  // "Сайт:" and the web link
    QLabel *Label2 = nullptr, *Label1 = nullptr;  // "E-mail:" and the mail link
    QPushButton *BitBtn1 = nullptr;               // "Закрыть"

public slots:
    void Label1Click();
    void Label6Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
