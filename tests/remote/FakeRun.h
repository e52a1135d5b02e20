#pragma once
// A run of the test's own behind the remote interface: the timetable plays
// through the run engine, one step per tick the test asks for.
#include "remote/RemoteRun.h"
#include "run/core/ChannelStates.h"

#include <QString>

class TFakeRun : public TRemoteRun {
public:
    TFakeRun(std::vector<TResultRow> rows, int channelCount, QString project);

    TRemoteStatus Status() const override;
    std::vector<TResultRow> Timetable() const override { return m_rows; }
    QString Refusal(TRemoteCommand command, int channel) const override;
    QString Perform(TRemoteCommand command, int channel) override;

    void Tick();

private:
    std::vector<int> LampsOn() const;

    std::vector<TResultRow> m_rows;
    int m_channelCount;
    QString m_project;
    TRemoteState m_state = TRemoteState::Stopped;
    TChannelStates m_states {};
    std::int32_t m_runSecond = 0;
    std::int64_t m_lastSecond = 0;
};
