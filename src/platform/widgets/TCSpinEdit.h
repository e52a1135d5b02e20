#pragma once

#include <QAbstractSpinBox>
#include <QString>

// An integer field with up and down arrows, in the manner of the class
// library's sample spin edit that the dialogs were laid out with.
//
// The text is free: the user may type anything, and Value() interprets it
// when asked, as the class library's text-to-integer conversion would, then
// brings it into [MinValue, MaxValue]; text that is no integer reads as
// MinValue. A value put in by code is clamped and shown at once; typed text
// is brought into the range (and shown) only when the keyboard focus leaves
// the field, so Enter and Esc reach the dialog with the text as typed.
class TCSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    // Under the names QSpinBox uses, so that the accessibility bridge, which
    // asks any spin box for these, reports the value and the range.
    Q_PROPERTY(int value READ Value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(int minimum READ MinValue WRITE setMinValue)
    Q_PROPERTY(int maximum READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int singleStep READ Increment WRITE setIncrement)

public:
    explicit TCSpinEdit(QWidget *parent = nullptr);

    int MinValue() const { return m_min; }
    // Raising the minimum above the maximum raises the maximum with it (and
    // the other way round), so the range is never empty. Either setter
    // brings the shown value into the new range.
    void setMinValue(int min);
    int MaxValue() const { return m_max; }
    void setMaxValue(int max);

    int Increment() const { return m_increment; }
    void setIncrement(int increment) { m_increment = increment; }

    // The current text as an integer clamped into the range, or MinValue
    // when the text is no integer.
    int Value() const;
    // Clamped into the range and shown.
    void setValue(int value);

    // The raw text, as typed; setText() neither checks nor clamps it.
    QString text() const;
    void setText(const QString &text);

    QSize sizeHint() const override;

    // Any text may stand in the field; it is interpreted when read.
    QValidator::State validate(QString &input, int &pos) const override;
    // Rewrites text that is no integer, or one outside the range, as the
    // value it reads as; an integer inside the range is left as typed.
    void fixup(QString &input) const override;
    void stepBy(int steps) override;

signals:
    // Whenever Value() changes: by typing, stepping, setValue or a new range.
    void valueChanged(int value);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int valueOf(const QString &text) const;
    int clamped(qint64 value) const;
    void rangeChanged();
    void emitIfValueChanged();

    int m_min = 0;
    int m_max = 100;
    int m_increment = 1;
    int m_lastValue = 0;
};
