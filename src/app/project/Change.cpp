/*
 * Edits one channel's duration, start-after channel and delay in a modal dialog that is reused.
 * Each opening copies the selected table row into the spin edits and remembers its index; Apply
 * writes back to that row and accepts, while Cancel leaves the table untouched. The old values go
 * into the undo journal here, but enabling Undo and Save is left to the caller,
 * TMainForm::ButChangeClick, once it sees Accepted.
 */
#include "app/project/Change.h"

#include "app/Lpt.h"
#include "app/project/ChannelTableRows.h"
#include "app/project/DialogLayout.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TCSpinEdit.h"
#include "platform/widgets/TListView.h"

#include <QGroupBox>
#include <QPushButton>
#include <QShowEvent>

using namespace Qt::StringLiterals;

TFormChange::TFormChange(TMainForm *mainForm, QWidget *parent) : QDialog(parent), m_mainForm(mainForm)
{
    setObjectName(u"FormChange"_s);
    setWindowTitle(u"Изменить параметры канала"_s);
    // The size comes first because addGroup takes the dialog's width. The height holds the group
    // (169), the gap (8) and a button (25), 202 in all, with 5 pixels left below.
    dialoglayout::fixFrame(this, 396, 207);
    GroupBox1 = dialoglayout::addGroup(this, 169);
    CSpinEdit1 = dialoglayout::addField(GroupBox1, 0, u"CSpinEdit1"_s, u"Длительность (в секундах):"_s, 1, 6000, 1);
    CSpinEdit2 = dialoglayout::addField(
        GroupBox1, 1, u"CSpinEdit2"_s, u"После какого канала активизировать:"_s, 0, MaxChannelNumber, 0);
    CSpinEdit3 = dialoglayout::addField(GroupBox1, 2, u"CSpinEdit3"_s, u"Задержка (в секундах):"_s, 0, 6000, 0);
    dialoglayout::addButtons(this, 169, BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Application::Guarded([this] { BitBtn1Click(); }); });
}

int TFormChange::ShowModal()
{
    dialoglayout::centreOnScreen(this);
    return exec();
}

void TFormChange::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only when the dialog opens, not when the window system shows it again
    // (restored from minimized): that would throw away what the user typed.
    if (!event->spontaneous())
        Application::Guarded([this] { FormShow(); });
}

void TFormChange::FormShow()
{
    const TListView *table = m_mainForm->ListView1;
    EditedRow = table->Selected();
    GroupBox1->setTitle(QString::number(EditedRow + 1) + u" канал"_s);
    // The maximum first, so that the start-after value is clamped to the project.
    CSpinEdit2->setMaxValue(m_mainForm->ChannelCount);
    const TChannelRecord channel = ReadChannelRow(*table, EditedRow);
    CSpinEdit1->setValue(channel.Duration);
    CSpinEdit2->setValue(channel.StartAfter);
    CSpinEdit3->setValue(channel.Delay);
    BitBtn1->setFocus();
}

void TFormChange::BitBtn1Click()
{
    // Rows count from 0 and channels from 1: row 4 is channel 5, so a start-after of 5 would make
    // it wait for itself. The dialog stays open with nothing written.
    if (CSpinEdit2->Value() == EditedRow + 1) {
        MessageBox::ShowError(u"Введены неверные данные."_s);
        CSpinEdit2->setFocus();
        return;
    }
    TListView *table = m_mainForm->ListView1;
    // Read before the cells are overwritten, since the table is the only place that holds the old
    // values.
    const TChannelRecord old = ReadChannelRow(*table, EditedRow);
    m_mainForm->UndoJournal.Push(
        TUndoEntry {table->Caption(EditedRow).toInt(), old.Duration, old.StartAfter, old.Delay, false, QString()});
    table->SetSubItem(EditedRow, ccStartAfter, QString::number(CSpinEdit2->Value()));
    table->SetSubItem(EditedRow, ccDuration, QString::number(CSpinEdit1->Value()));
    table->SetSubItem(EditedRow, ccDelay, QString::number(CSpinEdit3->Value()));
    accept();
}
