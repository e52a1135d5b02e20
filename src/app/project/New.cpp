/*
 * Builds the dialog that asks for a channel count, a duration and a delay, and hands the three to
 * the main form. The constructor lays out the fields and ties the first button to BitBtn1Click,
 * which stores the values in the form and closes the dialog with accept(). No other method here
 * writes to the form, and the caller learns from ShowModal's result whether that happened.
 */
#include "app/project/New.h"

#include "app/Lpt.h"
#include "app/project/DialogLayout.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/TCSpinEdit.h"

#include <QGroupBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

TFormNew::TFormNew(TMainForm *mainForm, QWidget *parent) : QDialog(parent), m_mainForm(mainForm)
{
    setObjectName(u"FormNew"_s);
    setWindowTitle(u"Новый проект"_s);
    dialoglayout::fixFrame(this, 396, 207);
    GroupBox1 = dialoglayout::addGroup(this, 169);
    CSpinEdit1
        = dialoglayout::addField(GroupBox1, 0, u"CSpinEdit1"_s, u"Количество каналов:"_s, 1, MaxChannelNumber, 100);
    CSpinEdit2 = dialoglayout::addField(GroupBox1, 1, u"CSpinEdit2"_s, u"Длительность (в секундах)"_s, 1, 6000, 1);
    CSpinEdit3 = dialoglayout::addField(GroupBox1, 2, u"CSpinEdit3"_s, u"Задержка (в секундах):"_s, 0, 6000, 0);
    dialoglayout::addButtons(this, 169, BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Application::Guarded([this] { BitBtn1Click(); }); });
}

int TFormNew::ShowModal()
{
    dialoglayout::centreOnScreen(this);
    return exec();
}

void TFormNew::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // One dialog object serves every showing, so the focus is set each time rather than left where
    // the last use put it.
    BitBtn1->setFocus();
}

void TFormNew::BitBtn1Click()
{
    // Value() brings a typed value into its field's range.
    m_mainForm->ChannelCount = CSpinEdit1->Value();
    m_mainForm->DefaultDuration = CSpinEdit2->Value();
    m_mainForm->DefaultDelay = CSpinEdit3->Value();
    // Enter leaves the text as typed; the fields show what was applied, so
    // that the dialog opens with it next time.
    CSpinEdit1->setValue(m_mainForm->ChannelCount);
    CSpinEdit2->setValue(m_mainForm->DefaultDuration);
    CSpinEdit3->setValue(m_mainForm->DefaultDelay);
    // Makes the exec() in ShowModal return QDialog::Accepted; the form already holds the new
    // values by then.
    accept();
}
