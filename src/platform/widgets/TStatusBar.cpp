#include "platform/widgets/TStatusBar.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The room that QStatusBar leaves above and below the widgets it lays out;
// the panels keep it.
constexpr int PanelTop = 3;
constexpr int PanelBottom = 2;

} // namespace

TStatusBar::TStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

void TStatusBar::AddPanel(int width, Qt::Alignment alignment)
{
    // Placed by placePanels, not by QStatusBar's layout, which sets its
    // widgets apart and a little off the left edge.
    auto *panel = new QLabel(this);
    panel->setObjectName(objectName() + u"Panel"_s + QString::number(m_panels.size()));
    panel->setAccessibleDescription(u"Панель "_s + QString::number(m_panels.size()));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFixedWidth(width);
    panel->setTextFormat(Qt::PlainText);
    panel->show();
    m_panels.append(panel);
    placePanels();
    updateGeometry();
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

int TStatusBar::barHeight() const
{
    int panel = fontMetrics().height();
    for (const QLabel *p : m_panels)
        panel = std::max(panel, p->sizeHint().height());
    return PanelTop + panel + PanelBottom;
}

QSize TStatusBar::sizeHint() const
{
    QSize hint = QStatusBar::sizeHint();
    hint.setHeight(std::max(hint.height(), barHeight()));
    return hint;
}

QSize TStatusBar::minimumSizeHint() const
{
    QSize hint = QStatusBar::minimumSizeHint();
    hint.setHeight(std::max(hint.height(), barHeight()));
    return hint;
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    placePanels();
}

void TStatusBar::changeEvent(QEvent *event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        placePanels();
    }
}

void TStatusBar::placePanels()
{
    const int panelHeight = std::max(0, height() - PanelTop - PanelBottom);
    int x = 0;
    for (QLabel *panel : m_panels) {
        panel->setGeometry(x, PanelTop, panel->minimumWidth(), panelHeight);
        x += panel->minimumWidth();
    }
}
