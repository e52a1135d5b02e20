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
#include "outputs/OutputsFile.h"
#include "outputs/ThreadedOutputs.h"
#include "outputs/gpio/GpioDevices.h"
#include "outputs/gpio/GpioSections.h"
#include "outputs/gpio/GpioTimings.h"

#include <memory>
#include <vector>

class TGpioOutputs final : public TThreadedOutputs {
    Q_OBJECT
public:
    // `sections` are gpio sections only.
    TGpioOutputs(std::vector<outputs::TOutputModule> sections, std::shared_ptr<gpio::TGpioChips> chips,
        const TGpioTimings &timings = {}, QObject *parent = nullptr);

    TOutputsDescription Description() const override;
    QString Reach() override;

    // Reach, section by section in file order.
    std::vector<TGpioSectionReach> ReachEach();
    const std::vector<outputs::TOutputModule> &Sections() const { return m_sections->Sections(); }

private:
    // The sections made first: the base holds their wishes.
    TGpioOutputs(std::shared_ptr<TGpioSections> sections, const TGpioTimings &timings, QObject *parent);

    const TGpioTimings m_timings;
    const std::shared_ptr<TGpioSections> m_sections;
};
