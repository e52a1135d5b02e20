#pragma once
// The New project dialog: the number of channels, one duration, one delay.
// Created once at start-up; it keeps the values of its last use.
#include <QDialog>

class QGroupBox;
class QPushButton;
class TCSpinEdit;
class TMainForm;

class TFormNew : public QDialog {
    Q_OBJECT
public:
    explicit TFormNew(TMainForm *mainForm, QWidget *parent = nullptr);
    int ShowModal();

    QGroupBox *GroupBox1 = nullptr;
    TCSpinEdit *CSpinEdit1 = nullptr; // "Количество каналов:" 1..104
    TCSpinEdit *CSpinEdit2 = nullptr; // "Длительность (в секундах)" 1..6000
    TCSpinEdit *CSpinEdit3 = nullptr; // "Задержка (в секундах):" 0..6000
    QPushButton *BitBtn1 = nullptr; // "Применить"
    QPushButton *BitBtn2 = nullptr; // "Отменить"

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainForm *m_mainForm;
};
