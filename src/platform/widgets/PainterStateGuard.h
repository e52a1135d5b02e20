#pragma once
// Saves a painter's state and gives it back on every way out, so that one
// part of a picture cannot leave its pen, clip or transform to the next.
#include <QPainter>

class TPainterStateGuard {
public:
    explicit TPainterStateGuard(QPainter &painter) : m_painter(painter) { m_painter.save(); }
    ~TPainterStateGuard() { m_painter.restore(); }
    TPainterStateGuard(const TPainterStateGuard &) = delete;
    TPainterStateGuard &operator=(const TPainterStateGuard &) = delete;

private:
    QPainter &m_painter;
};
