#pragma once
// A file that names boards of several kinds drives them all: each kind's
// outputs as they are, handed every image, switch and ending, their texts
// and faults told together. Every kind maps channels of its own (the file
// refuses overlaps), so each takes what is its and leaves the rest.
#include "run/core/ChannelOutputs.h"

#include <memory>
#include <vector>

namespace outputs {

class TCompositeOutputs final : public TChannelOutputs {
    Q_OBJECT
public:
    explicit TCompositeOutputs(std::vector<std::unique_ptr<TChannelOutputs>> kinds, QObject *parent = nullptr);

    TOutputsDescription Description() const override;
    QString Reach() override;
    QString NoBoardMessage() override;
    void SwitchChannel(int channel, bool on) override;
    void AllOff() override;
    void BeginFollowing(const TOutputImage &image) override;
    void Follow(const TOutputImage &image) override;
    void EndFollowing() override;
    // Every kind is told to go off first, then waited for: the bound is
    // the whole wait's, not each kind's one after another.
    bool SwitchOffAndWait(std::chrono::milliseconds bound) override;
    QString UnconfirmedMessage() override;

    const std::vector<std::unique_ptr<TChannelOutputs>> &Kinds() const { return m_kinds; }

private:
    std::vector<std::unique_ptr<TChannelOutputs>> m_kinds;
    std::vector<bool> m_confirmed; // each kind's latest SwitchOffAndWait
};

} // namespace outputs
