#pragma once
// A status bar of fixed panels, each with its width and alignment, side by
// side from the bar's left edge with no room between them.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int barHeight() const;
    void placePanels();

    QList<QLabel *> m_panels;
};
