#pragma once
// The dialog of «Имя канала…»: the selected channel's name, typed on one
// line; a name the project file could not hold is refused here, with why.
// Created once at start-up and shown again for every use.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class TMainForm;

class TFormName : public QDialog {
    Q_OBJECT
public:
    explicit TFormName(TMainForm *mainForm, QWidget *parent = nullptr);
    int ShowModal();

    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *Edit1 = nullptr; // the name; empty takes it away
    QPushButton *BitBtn1 = nullptr; // "Применить"
    QPushButton *BitBtn2 = nullptr; // "Отменить"
    int EditedRow = -1; // the table row being named, from 0

public slots:
    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainForm *m_mainForm;
};
