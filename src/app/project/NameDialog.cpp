/*
 * Edits the name of the selected channel in a modal dialog. Opening it loads the name from the
 * table row's data, and Apply normalizes and checks the text before handing it to
 * TMainForm::RenameChannel. That method records the undo entry, enables Undo and Save and
 * refreshes the names shown, so the dialog does none of this itself.
 */
#include "app/project/NameDialog.h"

#include "app/Lpt.h"
#include "app/project/ChannelTableRows.h"
#include "app/project/DialogLayout.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"
#include "project/core/NamesFormat.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

using namespace Qt::StringLiterals;

TFormName::TFormName(TMainForm *mainForm, QWidget *parent) : QDialog(parent), m_mainForm(mainForm)
{
    setObjectName(u"FormName"_s);
    setWindowTitle(u"Имя канала"_s);
    constexpr int groupHeight = 82;
    // The extra 38 pixels hold the gap (8), a button (25) and 5 below it.
    dialoglayout::fixFrame(this, 396, groupHeight + 38);
    GroupBox1 = dialoglayout::addGroup(this, groupHeight);
    auto *caption = new QLabel(u"Имя (до %1 знаков, пустое — без имени):"_s.arg(project::MaxNameLength), GroupBox1);
    caption->setGeometry(8, 20, 380, 18);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setAccessibleName(u"Имя канала"_s);
    Edit1->setGeometry(8, 42, 380, 24);
    caption->setBuddy(Edit1);
    dialoglayout::addButtons(this, groupHeight, BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Application::Guarded([this] { BitBtn1Click(); }); });
}

int TFormName::ShowModal()
{
    dialoglayout::centreOnScreen(this);
    return exec();
}

void TFormName::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only when the dialog opens, not when the window system shows it again.
    if (!event->spontaneous())
        Application::Guarded([this] { FormShow(); });
}

// The row is kept for Apply, and its old name is selected whole so that typing replaces it.
void TFormName::FormShow()
{
    EditedRow = m_mainForm->ListView1->Selected();
    GroupBox1->setTitle(QString::number(EditedRow + 1) + u" канал"_s);
    Edit1->setText(m_mainForm->ListView1->RowData(EditedRow));
    Edit1->selectAll();
    Edit1->setFocus();
}

void TFormName::BitBtn1Click()
{
    // Normalized before the check, so that the text checked is the very text stored. The check
    // also depends on the project's current encoding.
    const QString name = project::NormalName(Edit1->text());
    if (const QString fault = project::NameFault(name, m_mainForm->ProjectEncoding); !fault.isEmpty()) {
        MessageBox::ShowError(fault);
        Edit1->setFocus();
        return;
    }
    // An unchanged name returns early there without an undo entry, and the dialog still closes as
    // accepted.
    m_mainForm->RenameChannel(EditedRow, name);
    accept();
}
