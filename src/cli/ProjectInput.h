#pragma once
// A project file read as Open reads it, and its timetable built as Build
// builds it, for the runner's commands. Each failure comes with the text the
// window shows for it and an exit status of its own. Unlike the window, which
// takes a file it cannot read for one without "General", the runner says
// which file it could not read and why.
#include "channels/core/ResultRow.h"
#include "platform/PrivateProfileFile.h"
#include "project/core/ProjectFormat.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace cli {

struct TProjectInput {
    int Status = 0; // cli::status::Ok when the project loaded
    QString Message; // the failure's text; empty when loaded
    std::vector<TChannelRecord> Channels;
    std::vector<TChannelGroup> Groups;
    QStringList Warnings; // slips in the channels read (cli/ProjectWarnings.h)
};

struct TTimetable {
    int Status = 0;
    QString Message;
    std::vector<TResultRow> Rows; // in the builder's order
};

// The file name that stands for standard input.
inline const QString StandardInputName = QStringLiteral("-");

// The defaults of a window just started (duration 1, delay 0) fill missing
// keys. StandardInputName reads the project from standard input.
TProjectInput ReadProjectFile(const QString &fileName);
// The same on bytes read already (loaded: true), as if from `fileName`.
TProjectInput ReadProjectContents(const QString &fileName, lpt::profile::FileContents contents);
TTimetable BuildTimetableOf(const std::vector<TChannelRecord> &channels);

} // namespace cli
