#pragma once
// The modules' thread of TModbusOutputs: the outputs asked for and the waits
// (outputs/OutputWishes.h), and the work handed to it.
#include "outputs/OutputWishes.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

// Work handed to the modules' thread: queued under a lock of our own, so
// that what the work carries is handed over where the thread checker sees
// it, and a queued signal that wakes the thread to take it. The signal is
// connected before the thread starts.
class TModbusMailbox : public QObject {
    Q_OBJECT
public:
    void Post(std::function<void()> work);
    // On the modules' thread: everything posted so far, in order.
    void RunPosted();

signals:
    void Posted();

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_work;
};
