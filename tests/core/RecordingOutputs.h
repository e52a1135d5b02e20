#pragma once
// Outputs that note every call a session makes of them, for the session's tests.
#include "platform/MmTimer.h"
#include "run/core/RunSession.h"

#include <chrono>
#include <string>
#include <vector>

// Every call the session made, in order, with the image it handed over as
// the channels that are on ("follow 2,3"); a call that breaks the seam's
// rules (an image outside BeginFollowing..EndFollowing) is noted as well.
class RecordingOutputs final : public TChannelOutputs {
public:
    std::vector<std::string> calls;
    std::vector<std::string> faults;
    bool following = false;
    // What stood when the outputs were switched off: the clock stopped
    // already, the lamps not yet put out.
    const TRunSession *session = nullptr;
    struct AtSwitchOff {
        int liveEvents;
        TChannelStates lamps;
    };
    std::vector<AtSwitchOff> atSwitchOff;

    TOutputsDescription Description() const override { return {QStringLiteral("test"), {}, {}, true}; }
    QString Reach() override { return {}; }
    QString NoBoardMessage() override { return {}; }
    void SwitchChannel(int channel, bool on) override
    {
        calls.push_back("switch " + std::to_string(channel) + (on ? " on" : " off"));
    }
    void AllOff() override
    {
        calls.emplace_back("all off");
        if (following)
            faults.emplace_back("All off while following");
    }
    void BeginFollowing(const TOutputImage &image) override
    {
        if (following)
            faults.emplace_back("begin twice");
        following = true;
        calls.push_back("begin " + text(image));
    }
    void Follow(const TOutputImage &image) override
    {
        if (!following)
            faults.emplace_back("follow outside a live run");
        calls.push_back("follow " + text(image));
    }
    void EndFollowing() override
    {
        if (following)
            calls.emplace_back("end");
        following = false;
    }
    bool SwitchOffAndWait(std::chrono::milliseconds) override
    {
        if (following)
            faults.emplace_back("switched off while following");
        calls.emplace_back("off and wait");
        if (session)
            atSwitchOff.push_back({mmtimer::liveEvents(), session->Lamps()});
        return true;
    }

    void Fail(const QString &message) { emit Failed(message); }

    static std::string text(const TOutputImage &image)
    {
        std::string channels;
        for (std::size_t i = 0; i < image.size(); ++i)
            if (image.test(i))
                channels += (channels.empty() ? "" : ",") + std::to_string(i + 1);
        return channels;
    }
};
