#pragma once
// The latch board on the parallel port as the run's outputs: On, Off and All
// off go straight to the port; a live run's images go to the board's writer
// thread (TLiveBoard), which brings the latches to the newest image in latch
// order. Every latch write of either goes whole under the port's lock.
#include "outputs/latch/LatchPort.h"
#include "outputs/latch/LiveBoard.h"
#include "run/core/ChannelOutputs.h"
#include "run/core/PortDescription.h"

class TLatchOutputs final : public TChannelOutputs {
    Q_OBJECT
public:
    explicit TLatchOutputs(QObject *parent = nullptr);
    ~TLatchOutputs() override; // a live run's writer is ended

    // The port library's write function and its optional description;
    // Unbind lets the library go (what was read of it stays).
    void Bind(TOut32 out32, PortDescriptionFunction describe);
    void Unbind();
    bool Bound() const { return m_port.Bound(); }

    const TLatchPort &Port() const { return m_port; }
    // The latch bytes of an image: bit n - 1 is channel n.
    static TLatchPort::TImage LatchImageOf(const TOutputImage &image);
    // Waits until a live run's writer has written what it was given (tests, benchmarks).
    void WaitIdle() { m_board.WaitIdle(); }

    TOutputsDescription Description() const override;
    QString Reach() override { return {}; } // the port was reached when the library was bound
    QString NoBoardMessage() override;
    void SwitchChannel(int channel, bool on) override;
    void AllOff() override;
    void BeginFollowing(const TOutputImage &image) override;
    void Follow(const TOutputImage &image) override;
    void EndFollowing() override;
    bool SwitchOffAndWait(std::chrono::milliseconds bound) override;

private:
    TLatchPort m_port;
    TLiveBoard m_board {m_port};
    // Read again whenever described, so that refused writes show up; only
    // the thread that owns the outputs asks.
    mutable TPortDescription m_info;
};
