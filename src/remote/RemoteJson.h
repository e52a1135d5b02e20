#pragma once
// The JSON of the API: the status, the timetable and the event messages, as
// the README documents them.
#include "remote/RemoteRun.h"

#include <QByteArray>
#include <QJsonObject>

namespace remote {

QString StateName(TRemoteState state);

// GET /api/v1/status: the run now, and which of the window's buttons are
// enabled ("available").
QJsonObject StatusJson(const TRemoteRun &run);
// GET /api/v1/status: with "names" and "groups" while the project has them.
// GET /api/v1/timetable: the array "rows" of --build --format json, a row's
// "name" beside its channel while the project has names.
QByteArray TimetableJson(const std::vector<TResultRow> &rows, const TChannelNames &names);
// One message of the event stream: what a second, a change or an ending did,
// in the records of run/core/RunRecords.h, with the run's state beside them.
QJsonObject EventJson(const TRemoteRun &run, const TRemoteChange &change, std::uint64_t seq);

QByteArray Compact(const QJsonObject &object);
QByteArray ErrorJson(const QString &message);

} // namespace remote
