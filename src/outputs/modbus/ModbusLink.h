#pragma once
// What TModbusOutputs asks of whatever carries its requests on the modules'
// thread: a Modbus TCP module's connection (TModbusModule), or an RS-485
// bus with its units (TRtuBus). Each answers the waiters for its sections
// by their index in the file's order of the outputs' modules.
#include "outputs/OutputWishes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class TModbusLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A new wish stands: written as soon as the link can.
    virtual void Kick() = 0;
    // A run begins to follow: a fault told between runs is told again, for
    // nobody was following then to end a run.
    virtual void TellFailureAgain() = 0;
    // Reads what each section drives, writing nothing; answers the waiter
    // with empty or the reason.
    virtual void Reach(const std::shared_ptr<outputs::TOutputWaiter> &waiter) = 0;
    // Answers the waiter once a wish up to `serial` has been written.
    virtual void ConfirmWhenWritten(std::uint64_t serial, const std::shared_ptr<outputs::TOutputWaiter> &waiter) = 0;

signals:
    void Failed(const QString &message);
};
