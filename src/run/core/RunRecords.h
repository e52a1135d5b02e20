#pragma once
// What the front ends print about a run, as JSON, encoded once: a second, a
// timetable row and an ending. The runner's `--run --format jsonl` lines,
// its `--build --format json` timetable and the web API and events all take
// their members from here, so that one thing has one name everywhere:
//   a second  {"second": N, "switched_on": [...], "switched_off": [...],
//             "new_pass": false, "on": [...]}: what this second switched,
//             whether a new pass begins, and every lamp that is on after it;
//   a row     {"channel": N, "start": N, "finish": N, "duration": N};
//   an ending {"end": true, "reason": R, "signal": "SIGTERM" (a signal only),
//             "message": "..." (when the session said one), "switched_off": [...]}
//             with R one of "pass_ended", "stop", "remote_stop", "all_off",
//             "signal", "outputs_failed", "emergency_stop", "failure";
//   names     {"names": {"5": "Насос 2", ...}, "groups": [{"name": "Насосы",
//             "channels": [1, 2]}, ...]}: the project's names (channels
//             without one left out) and groups, given once, never on every line;
//             a row takes "name" beside its channel while the project has names.
// A record keeps its members in that order: a line stays readable, and an
// object made of it is the same whatever order a reader wants.
#include "channels/core/ChannelStates.h"
#include "channels/core/ResultRow.h"
#include "run/core/RunEngine.h"
#include "run/core/RunSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class TJsonRecord {
public:
    // A key given again takes the new value in its old place.
    TJsonRecord &Add(const QString &key, const QJsonValue &value);
    TJsonRecord &Add(const TJsonRecord &other);

    QJsonObject Object() const;
    // One line, "{"key": value, ...}", members in their order.
    QString Line() const;

    const std::vector<std::pair<QString, QJsonValue>> &Members() const { return m_members; }

private:
    std::vector<std::pair<QString, QJsonValue>> m_members;
};

namespace run {

// The channels whose lamp is on, ascending.
std::vector<int> ChannelsOn(const TChannelStates &lamps);
QJsonArray ChannelArray(const std::vector<int> &channels);

// A second played, or a change outside one (its second the last played).
TJsonRecord SecondRecord(std::int64_t second, const TRunStep &step, const std::vector<int> &on);
TJsonRecord RowRecord(const TResultRow &row);
TJsonRecord EndRecord(const TRunEnd &end);
// "names" and "groups", each only when the project has them; empty for a project without.
TJsonRecord NamesRecord(const TChannelNames &names);
QJsonObject NamesObject(const TChannelNames &names);
QJsonArray GroupsArray(const std::vector<TChannelGroup> &groups);
TJsonRecord GroupRecord(const TChannelGroup &group); // {"name": ..., "channels": [...]}
// A row with "name" after "channel" while the project has names.
TJsonRecord NamedRowRecord(const TResultRow &row, const TChannelNames &names);

QString EndReasonWord(TRunEndReason reason);
// "SIGHUP", "SIGINT", "SIGTERM", "SIGQUIT", else the number.
QString SignalName(int signalNumber);

} // namespace run
