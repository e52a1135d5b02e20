#pragma once
// A status bar of fixed panels, each with its width and alignment.
#include <QStatusBar>

class QLabel;

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);
    void AddPanel(int width, Qt::Alignment alignment);
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    QLabel *Panel(int index) const { return m_panels.value(index); }
    void Repaint();

private:
    QList<QLabel *> m_panels;
};
