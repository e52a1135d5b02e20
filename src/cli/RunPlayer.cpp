/*
 * Turns what a run session signals into printed lines and one exit status. A played second passes
 * through SecondLine to the line writer; the run's end goes to Ended, which writes the last line
 * before it hands status and message to the caller. The session is held by reference and must
 * outlive the player, whose destructor still asks it whether it runs.
 */
#include "cli/RunPlayer.h"

#include "cli/ExitStatus.h"

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Unconfirmed counts only for the first four reasons: a run ended by SIGTERM gives SignalBase + 15
// even if a device stayed on.
int statusOf(const TRunEnd &end)
{
    switch (end.Reason) {
    case TRunEndReason::PassEnded:
    case TRunEndReason::Stopped:
    case TRunEndReason::RemoteStopped:
    case TRunEndReason::AllOff:
        // An ending that left a device on is no success.
        return end.Unconfirmed ? status::NoBoard : status::Ok;
    case TRunEndReason::Signal:
        return status::SignalBase + end.SignalNumber;
    case TRunEndReason::OutputsFailed:
        return status::NoBoard;
    case TRunEndReason::EmergencyStop:
        return status::EmergencyStop;
    case TRunEndReason::Failed:
        return status::Failure;
    }
    return status::Failure;
}

} // namespace

TChannelStates LampsOfChannels(const std::vector<TChannelRecord> &channels)
{
    TChannelStates lamps {};
    // The number is the index itself, so one out of range is skipped; of two records with the same
    // number the later wins.
    for (const TChannelRecord &channel : channels)
        if (IsChannelNumber(channel.Number))
            lamps[static_cast<std::size_t>(channel.Number)] = channel.Active ? csOff : csInactive;
    return lamps;
}

TRunPlayer::TRunPlayer(TRunSession &session, TRunLineOptions lines, std::function<void(const QString &)> writeLine,
    std::function<void(int status, const QString &message)> ended)
    : m_session(session), m_lines(lines), m_writeLine(std::move(writeLine)), m_ended(std::move(ended))
{
    // A line that cannot be written ends the run as Stop does: the session
    // takes the exception as a second that could not be played.
    QObject::connect(&m_session, &TRunSession::SecondPlayed, &m_receiver,
        [this](const TRunStep &step, std::int64_t second, const TChannelStates &lamps) {
            if (const std::optional<QString> line = SecondLine(m_lines, second, step, lamps, m_session.Names()))
                m_writeLine(*line);
        });
    QObject::connect(&m_session, &TRunSession::RunEnded, &m_receiver, [this](const TRunEnd &end) { Ended(end); });
}

void TRunPlayer::Begin()
{
    if (const std::optional<QString> line = NamesLine(m_lines, m_session.Names()))
        m_writeLine(*line);
}

TRunPlayer::~TRunPlayer()
{
    if (!m_session.Running())
        return;
    m_receiver.disconnect();
    // Cut before Stop, or an end signalled from it would reach Ended and call the callbacks during
    // destruction.
    QObject::disconnect(&m_session, nullptr, &m_receiver, nullptr);
    m_session.Stop();
}

void TRunPlayer::Ended(const TRunEnd &end) noexcept
{
    int status = statusOf(end);
    // A failed write replaces even a signal's status with Failure, and the callback below still
    // runs.
    try {
        m_writeLine(EndLine(m_lines, end, m_session.Names()));
    } catch (const std::exception &) {
        // The board is off; only the last line is lost.
        status = status::Failure;
    }
    // Ended is noexcept, so an exception leaving the callback would terminate the program.
    try {
        if (m_ended)
            m_ended(status,
                end.Reason == TRunEndReason::OutputsFailed || end.Reason == TRunEndReason::EmergencyStop
                        || end.Unconfirmed
                    ? end.Message
                    : QString());
    } catch (const std::exception &) { }
}

} // namespace cli
