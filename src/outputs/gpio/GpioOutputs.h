#pragma once
// GPIO lines as the run's outputs: each section of kind gpio holds lines of
// one chip (a relay HAT) in one request of the kernel's character device,
// and drives a range of channels through them, in the order it names them.
//
// Every section has a thread of its own (TGpioSections): the caller's
// thread never calls the kernel, and only Reach and SwitchOffAndWait wait
// for the sections, bounded, all in parallel. Each Follow sets every line of
// every section in one SET_VALUES a section, changed or not; a chip that is
// gone is looked for again at every try and set as soon as it is back.
// Every ending leaves each line inactive before its request is released.
#include "outputs/DeviceOutputs.h"
#include "outputs/OutputsFile.h"
#include "outputs/gpio/GpioDevices.h"
#include "outputs/gpio/GpioSections.h"
#include "outputs/gpio/GpioTimings.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TGpioOutputs final : public TDeviceOutputs {
    Q_OBJECT
public:
    // `sections` are gpio sections only.
    TGpioOutputs(std::vector<outputs::TOutputModule> sections, std::shared_ptr<gpio::TGpioChips> chips,
        const TGpioTimings &timings = {}, QObject *parent = nullptr);
    ~TGpioOutputs() override;
    TGpioOutputs(const TGpioOutputs &) = delete;
    TGpioOutputs &operator=(const TGpioOutputs &) = delete;

    TOutputsDescription Description() const override;
    QString Reach() override;

    // Reach, section by section in file order.
    std::vector<TGpioSectionReach> ReachEach();
    const std::vector<outputs::TOutputModule> &Sections() const { return m_sections->Sections(); }

private:
    // The sections made first: the base holds their wishes.
    TGpioOutputs(std::shared_ptr<TGpioSections> sections, const TGpioTimings &timings, QObject *parent);
    void Kick() override;
    void TellFailuresAgain() override;
    bool WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> *unanswered) override;
    void Watch() noexcept;

    const TGpioTimings m_timings;
    const std::shared_ptr<TGpioSections> m_sections;
    std::vector<std::thread> m_threads; // one a section
    std::thread m_watch; // tells the sections not set for FailureSpan
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchEnd = false;
};
