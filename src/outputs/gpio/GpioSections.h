#pragma once
// The sections of TGpioOutputs on their threads, one a section, each
// holding its section's lines in one request of its own, so that a chip
// whose calls block (a USB bridge that hangs) holds up no other section.
// What a section's thread does is its own here: the chip looked up and the
// lines requested, the newest wish set in one SET_VALUES, and, as the
// thread ends, every line set inactive before the request is released.
// The loop, the waits and the failure spans are TDeviceThreads'.
#include "outputs/DeviceThreads.h"
#include "outputs/OutputsFile.h"
#include "outputs/gpio/GpioDevices.h"
#include "outputs/gpio/GpioTimings.h"

#include <memory>
#include <mutex>
#include <vector>

// What Reach found of one section.
struct TGpioSectionReach {
    QString Reason; // empty: the chip found and the lines held
    gpio::TGpioChipInfo Chip; // as found; empty Path when not
};

class TGpioSections final : public outputs::TDeviceThreads {
public:
    TGpioSections(std::vector<outputs::TOutputModule> sections, std::shared_ptr<gpio::TGpioChips> chips,
        const TGpioTimings &timings);

    const std::vector<outputs::TOutputModule> &Sections() const { return m_config; }
    // Every section's lines requested (if not held); answers by the deadline.
    std::vector<TGpioSectionReach> ReachEach(TClock::time_point deadline);

private:
    TTry Attempt(std::size_t index, std::uint64_t written) override;
    void Finish(std::size_t index) noexcept override;
    QString Fault(std::size_t index, const QString &failure) const override;
    QString FailedMessage(std::size_t index, const QString &failure) const override;
    QString NotAnswering() const override;

    const std::vector<outputs::TOutputModule> m_config;
    const std::shared_ptr<gpio::TGpioChips> m_chips;
    // Each section's request, used by its own thread alone.
    std::vector<std::unique_ptr<gpio::TGpioLines>> m_lines;
    mutable std::mutex m_foundMutex;
    std::vector<gpio::TGpioChipInfo> m_found; // the chip each section's lines were last requested on
};
