/*
 * Presents the GPIO sections as the run's outputs: one sections object, shared with the threaded
 * base, supplies both the description and the answers about reach.
 */
#include "outputs/gpio/GpioOutputs.h"

#include "outputs/gpio/GpioTexts.h"

TGpioOutputs::TGpioOutputs(std::vector<outputs::TOutputModule> sections, std::shared_ptr<gpio::TGpioChips> chips,
    const TGpioTimings &timings, QObject *parent)
    : TGpioOutputs(std::make_shared<TGpioSections>(std::move(sections), std::move(chips), timings), timings, parent)
{ }

// The base is initialised before the members, so it copies the pointer while the parameter still
// holds it; only then is it moved into m_sections.
TGpioOutputs::TGpioOutputs(std::shared_ptr<TGpioSections> sections, const TGpioTimings &timings, QObject *parent)
    : TThreadedOutputs(sections, timings, timings.ThreadEndBound, parent),
      m_timings(timings),
      m_sections(std::move(sections))
{ }

TOutputsDescription TGpioOutputs::Description() const
{
    return gpiotext::Describe(m_sections->Sections());
}

std::vector<TGpioSectionReach> TGpioOutputs::ReachEach()
{
    return m_sections->ReachEach(TGpioSections::TClock::now() + m_timings.ReachBound);
}

QString TGpioOutputs::Reach()
{
    const std::vector<TGpioSectionReach> reaches = ReachEach();
    std::vector<QString> faults;
    // Answers stand in section order, so i names the section too; an empty reason means it was
    // reached.
    for (std::size_t i = 0; i < reaches.size(); ++i)
        if (!reaches[i].Reason.isEmpty())
            faults.push_back(gpiotext::SectionFault(Sections()[i], reaches[i].Reason));
    return JoinFaults(faults);
}
