#pragma once
// The Change dialog: duration, start-after channel and delay of the selected
// channel. Created once at start-up and shown again for every use.
#include <QDialog>

class QGroupBox;
class QPushButton;
class TCSpinEdit;
class TMainForm;

class TFormChange : public QDialog {
    Q_OBJECT
public:
    explicit TFormChange(TMainForm *mainForm, QWidget *parent = nullptr);
    int ShowModal();

    QGroupBox *GroupBox1 = nullptr;
    TCSpinEdit *CSpinEdit1 = nullptr; // duration 1..6000
    TCSpinEdit *CSpinEdit2 = nullptr; // start-after channel 0..ChannelCount
    TCSpinEdit *CSpinEdit3 = nullptr; // delay 0..6000
    QPushButton *BitBtn1 = nullptr; // "Применить"
    QPushButton *BitBtn2 = nullptr; // "Отменить"
    int EditedRow = -1; // the table row being edited, from 0

public slots:
    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainForm *m_mainForm;
};
