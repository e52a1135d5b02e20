/*
 * Turns channel numbers counted from 1 into image bits counted from 0, polls a condition while the
 * calling thread's Qt events keep running, and gathers Failed messages under a lock.
 */
#include "outputs/OutputsTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace outputstest {

TOutputImage ImageOf(std::initializer_list<int> channels)
{
    TOutputImage image;
    for (const int channel : channels)
        image.set(static_cast<std::size_t>(channel - 1));
    return image;
}

bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Checked before the clock, so even a zero bound gets one look.
        if (condition())
            return true;
        if (timer.elapsed() >= bound.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

TFailureLog::TFailureLog(TChannelOutputs &outputs)
{
    // Direct, so it runs in the emitting thread; the log must outlive the last Failed.
    QObject::connect(
        &outputs, &TChannelOutputs::Failed, &outputs,
        [this](const QString &message) {
            const std::lock_guard lock(m_mutex);
            m_messages.append(message);
        },
        Qt::DirectConnection);
}

QStringList TFailureLog::Messages() const
{
    const std::lock_guard lock(m_mutex);
    return m_messages;
}

} // namespace outputstest
