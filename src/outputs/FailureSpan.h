#pragma once
// One device's run of failed writes, as every kind driven from threads
// tells it: a device not written for the failure span in a row is told
// once, and not again until a write succeeds; a run that begins to follow
// is told again what was told between runs, for nobody was following then
// to end a run. A kind keeps one of these a device, under its own lock or
// on its own thread, and wakes itself for the span's end.
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace outputs {

class TFailureSpan {
public:
    using TClock = std::chrono::steady_clock;

    // A wish stands unwritten: the span runs from now, unless it runs already.
    void Start(TClock::time_point now)
    {
        if (!m_since)
            m_since = now;
    }
    // No wish waits on the device any more (the run ended, all off was
    // written since): its fault is nobody's concern until a new wish.
    void Drop() { m_since.reset(); }
    // A good write; `pending`: a newer wish stands already, its span from now.
    void Written(TClock::time_point now, bool pending)
    {
        m_told = false;
        m_since = pending ? std::optional(now) : std::nullopt;
    }
    // Whether the span is over by `now` and not yet told.
    bool Due(TClock::time_point now, std::chrono::milliseconds span) const
    {
        return !m_told && m_since && now - *m_since >= span;
    }
    // The span is told now: true unless it was told already.
    bool Tell() { return !std::exchange(m_told, true); }
    bool Told() const { return m_told; }
    // A run begins to follow: true when the span had been told, and is to be
    // told again.
    bool TellAgain() { return std::exchange(m_told, false); }

private:
    std::optional<TClock::time_point> m_since;
    bool m_told = false;
};

// The message of a span told: "Модуль «A» (…) не принимает записи уже 3 с: …."
QString FailedMessage(const QString &leadingName, std::chrono::milliseconds span, const QString &reason);

} // namespace outputs
