/*
 * Builds the JSON that clients receive from the run's current status, its timetable rows and its
 * changes. The status and the events share the same helpers for the state name, the available
 * commands and the emergency stop, so both spell them alike. Record layouts come from the run
 * namespace, and this code adds the remote fields on top. Nothing here changes the run, which is
 * taken by const reference.
 */
#include "remote/RemoteJson.h"

#include "run/core/RunRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace remote {

namespace {

// Asks the run itself whether it would refuse each command; an empty refusal becomes true. The
// answers therefore follow the same rule as Refusal and hold only for the moment of the call.
// Switching is probed with ChannelOn alone, and the pulse with the shortest permitted length
// instead of 0.
QJsonObject available(const TRemoteRun &run)
{
    return {
        {u"start"_s, run.Refusal(TRemoteCommand::Start, 0, 0).isEmpty()},
        {u"pause"_s, run.Refusal(TRemoteCommand::Pause, 0, 0).isEmpty()},
        {u"stop"_s, run.Refusal(TRemoteCommand::Stop, 0, 0).isEmpty()},
        {u"all_off"_s, run.Refusal(TRemoteCommand::AllOff, 0, 0).isEmpty()},
        {u"switch"_s, run.Refusal(TRemoteCommand::ChannelOn, 0, 0).isEmpty()},
        {u"pulse"_s, run.Refusal(TRemoteCommand::ChannelPulse, 0, TRunSession::PulseSecondsMin).isEmpty()},
        {u"reset_emergency_stop"_s, run.Refusal(TRemoteCommand::ResetEmergencyStop, 0, 0).isEmpty()},
    };
}

// The emergency stop as the page shows it: held or not, the input that
// holds it, whether it is still pressed (or unreadable), and what to say.
QJsonObject emergencyJson(const TEmergencyStop &emergency)
{
    return {
        {u"held"_s, emergency.Held},
        {u"input"_s, emergency.Input},
        {u"input_active"_s, emergency.InputActive},
        {u"message"_s, emergency.Text},
    };
}

} // namespace

QString StateName(TRemoteState state)
{
    // There is no default case, so a compiler can warn when a new state is added; until it is
    // handled, it would read as "stopped".
    switch (state) {
    case TRemoteState::Running:
        return u"running"_s;
    case TRemoteState::Paused:
        return u"paused"_s;
    case TRemoteState::Stopped:
        break;
    }
    return u"stopped"_s;
}

QJsonObject StatusJson(const TRemoteRun &run)
{
    // Taken once, so that the fields copied from it belong to the same moment.
    const TRemoteStatus status = run.Status();
    QJsonObject json {
        {u"state"_s, StateName(status.State)},
        {u"second"_s, static_cast<qint64>(status.Second)},
        {u"cycle"_s, status.Cycle},
        {u"live"_s, status.Live},
        {u"on"_s, run::ChannelArray(status.On)},
        {u"inactive"_s, run::ChannelArray(status.Inactive)},
        {u"project"_s, status.Project},
        {u"outputs"_s, status.Outputs},
        {u"channels"_s, status.ChannelCount},
        {u"available"_s, available(run)},
        {u"emergency_stop"_s, emergencyJson(status.Emergency)},
    };
    // Only a project with names or groups has them: one without answers as before.
    const TJsonRecord names = run::NamesRecord(status.Names);
    // An insert replaces a key already present, so these members must not reuse one of the names
    // above.
    for (const auto &[key, value] : names.Members())
        json.insert(key, value);
    return json;
}

// Keeps the order of the rows; no rows give "[]", not an empty text.
QByteArray TimetableJson(const std::vector<TResultRow> &rows, const TChannelNames &names)
{
    QJsonArray array;
    for (const TResultRow &row : rows)
        array.append(run::NamedRowRecord(row, names).Object());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Mixes two sources: the second, the switched channels and the ending come from the change, while
// the channels that are on, the state, the cycle and the live flag come from the run as it is now.
// It should therefore be called before the run moves on.
QJsonObject EventJson(const TRemoteRun &run, const TRemoteChange &change, std::uint64_t seq)
{
    const TRemoteStatus status = run.Status();
    TRunStep step;
    step.SwitchedOn = change.SwitchedOn;
    step.SwitchedOff = change.SwitchedOff;
    step.PassRestarted = change.NewPass;
    TJsonRecord record = run::SecondRecord(change.Second, step, status.On);
    // The ending's fields join the same record, so a last second and its end travel as one
    // message.
    if (change.End)
        record.Add(run::EndRecord(*change.End));
    QJsonObject event = record.Object();
    // QJsonValue has no unsigned 64-bit form, hence the cast; numbers up to 2^63 - 1 stay exact.
    event.insert(u"seq"_s, static_cast<qint64>(seq));
    event.insert(u"state"_s, StateName(status.State));
    event.insert(u"cycle"_s, status.Cycle);
    event.insert(u"live"_s, status.Live);
    event.insert(u"available"_s, available(run));
    // Only while it holds: an event without it is a show the stop does not hold.
    if (status.Emergency.Held)
        event.insert(u"emergency_stop"_s, emergencyJson(status.Emergency));
    return event;
}

// Leaves out line breaks and indentation, so one object is one line.
QByteArray Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The message goes through the JSON writer, which escapes quotes and control characters in it.
QByteArray ErrorJson(const QString &message)
{
    return Compact({{u"error"_s, message}});
}

} // namespace remote
