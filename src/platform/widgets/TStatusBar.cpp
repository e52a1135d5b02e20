#include "platform/widgets/TStatusBar.h"

#include <QLabel>

using namespace Qt::StringLiterals;

TStatusBar::TStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

void TStatusBar::AddPanel(int width, Qt::Alignment alignment)
{
    auto *panel = new QLabel(this);
    panel->setObjectName(objectName() + u"Panel"_s + QString::number(m_panels.size()));
    panel->setAccessibleDescription(u"Панель "_s + QString::number(m_panels.size()));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFixedWidth(width);
    panel->setTextFormat(Qt::PlainText);
    addWidget(panel);
    m_panels.append(panel);
}

QString TStatusBar::PanelText(int index) const
{
    const QLabel *panel = m_panels.value(index);
    return panel ? panel->text() : QString();
}

void TStatusBar::SetPanelText(int index, const QString &text)
{
    if (QLabel *panel = m_panels.value(index)) {
        panel->setText(text);
        // A screen reader reads a panel by its name.
        panel->setAccessibleName(text);
    }
}

void TStatusBar::Repaint()
{
    // Painted at the loop's next turn, together with whatever else the
    // handler changed: one paint of the window instead of one per panel write.
    update();
}
