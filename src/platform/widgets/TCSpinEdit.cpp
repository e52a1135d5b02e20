#include "platform/widgets/TCSpinEdit.h"

#include "platform/StrToInt.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <optional>

TCSpinEdit::TCSpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QString::number(m_min));
    m_lastValue = Value();
    connect(lineEdit(), &QLineEdit::textChanged, this, &TCSpinEdit::emitIfValueChanged);
}

void TCSpinEdit::setMinValue(int min)
{
    m_min = min;
    m_max = std::max(m_max, m_min);
    rangeChanged();
}

void TCSpinEdit::setMaxValue(int max)
{
    m_max = max;
    m_min = std::min(m_min, m_max);
    rangeChanged();
}

int TCSpinEdit::Value() const
{
    return valueOf(text());
}

void TCSpinEdit::setValue(int value)
{
    setText(QString::number(clamped(value)));
}

QString TCSpinEdit::text() const
{
    return lineEdit()->text();
}

void TCSpinEdit::setText(const QString &text)
{
    lineEdit()->setText(text);
    // A text equal to the old one emits no textChanged, but a new range may
    // still have moved the value under it.
    emitIfValueChanged();
}

QSize TCSpinEdit::sizeHint() const
{
    // The dialogs were laid out with 49-pixel fields at an 8-point font;
    // a larger font widens the field in proportion.
    constexpr qreal LayoutWidth = 49.0;
    constexpr qreal LayoutPointSize = 8.0;
    const qreal pointSize = font().pointSizeF();
    const qreal scale = pointSize > 0 ? pointSize / LayoutPointSize : 1.0;
    return {qRound(LayoutWidth * scale), QAbstractSpinBox::sizeHint().height()};
}

QValidator::State TCSpinEdit::validate(QString &, int &) const
{
    return QValidator::Acceptable;
}

void TCSpinEdit::fixup(QString &input) const
{
    const std::optional<qint32> parsed = TryStrToInt(input);
    if (parsed && *parsed >= m_min && *parsed <= m_max)
        return;
    input = QString::number(valueOf(input));
}

void TCSpinEdit::stepBy(int steps)
{
    setValue(clamped(qint64(Value()) + qint64(steps) * m_increment));
    selectAll();
}

QAbstractSpinBox::StepEnabled TCSpinEdit::stepEnabled() const
{
    // Never greyed at a bound: a step there just stays at the bound, and a
    // step from text that is no integer shows the minimum.
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void TCSpinEdit::keyPressEvent(QKeyEvent *event)
{
    // Only Up and Down step; the page keys go on as they do from a plain
    // edit field instead of stepping by ten.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TCSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    // Switching to another window or opening the context menu leaves the
    // focus in the field as far as the dialog is concerned.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    QString fixed = text();
    fixup(fixed);
    if (fixed != text())
        setText(fixed);
}

int TCSpinEdit::valueOf(const QString &text) const
{
    // Read as the class library's conversion reads text: a sign, decimal
    // digits or "$"/"0x" hexadecimal, nothing around them.
    const std::optional<qint32> parsed = TryStrToInt(text);
    return parsed ? clamped(*parsed) : m_min;
}

int TCSpinEdit::clamped(qint64 value) const
{
    return int(std::clamp<qint64>(value, m_min, m_max));
}

void TCSpinEdit::rangeChanged()
{
    setValue(Value());
}

void TCSpinEdit::emitIfValueChanged()
{
    const int value = Value();
    if (value == m_lastValue)
        return;
    m_lastValue = value;
    emit valueChanged(value);
}
