#pragma once
#include "cli/ExitStatus.h"
#include "platform/SignalWatcher.h"
#include "run/core/ChannelOutputs.h"
#include "run/core/PortSession.h"

#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace cli {

// The port as start-up binds it, given back when the command ends. The
// signals that end a program are held back while it is bound, so that none
// can cut a latch write: each is taken from the event loop, after the write.
// With relay modules (--outputs) they stand for the board, and the port
// library is not bound at all.
class TBoundPort {
public:
    explicit TBoundPort(QTextStream &err, std::unique_ptr<TChannelOutputs> modules = {})
        : m_signals(ProgramEndingSignals, [this](int signalNumber) { OnSignal(signalNumber); }),
          m_modules(std::move(modules)),
          m_outcome(m_modules ? TPortBindOutcome::Bound
                              : m_port.Open([&err](const QString &message) { err << message << Qt::endl; }))
    { }

    // cli::status::Ok when bound, else the failure's status.
    int Status() const
    {
        switch (m_outcome) {
        case TPortBindOutcome::Bound:
            break;
        case TPortBindOutcome::NoLibrary:
            return status::NoPortLibrary;
        case TPortBindOutcome::NoOut32:
            return status::NoOut32;
        }
        return status::Ok;
    }

    TChannelOutputs &Outputs() { return m_modules ? *m_modules : m_port.Outputs(); }
    bool OnModules() const { return m_modules != nullptr; }

    // The first signal that came, if any; taken from the event loop.
    std::optional<int> Signal() const { return m_signal; }
    std::function<void(int)> OnFirstSignal;

private:
    void OnSignal(int signalNumber)
    {
        if (m_signal)
            return;
        m_signal = signalNumber;
        if (OnFirstSignal)
            OnFirstSignal(signalNumber);
    }

    TSignalWatcher m_signals;
    TPortSession m_port;
    std::unique_ptr<TChannelOutputs> m_modules;
    TPortBindOutcome m_outcome;
    std::optional<int> m_signal;
};

} // namespace cli
