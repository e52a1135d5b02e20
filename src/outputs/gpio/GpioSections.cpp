#include "outputs/gpio/GpioSections.h"

#include "outputs/gpio/GpioLines.h"
#include "outputs/gpio/GpioTexts.h"

TGpioSections::TGpioSections(
    std::vector<outputs::TOutputModule> sections, std::shared_ptr<gpio::TGpioChips> chips, const TGpioTimings &timings)
    : TDeviceThreads(sections.size(), timings),
      m_config(std::move(sections)),
      m_chips(std::move(chips)),
      m_lines(m_config.size()),
      m_found(m_config.size())
{ }

TGpioSections::TTry TGpioSections::Attempt(std::size_t index, std::uint64_t written)
{
    const outputs::TOutputModule &section = m_config[index];
    const auto &settings = std::get<outputs::TGpioSettings>(section.Settings);
    std::unique_ptr<gpio::TGpioLines> &lines = m_lines[index];
    TTry attempt;
    if (!lines) {
        gpio::TGpioChipInfo chip;
        gpio::TGpioError error = m_chips->Find(settings.Chip, chip);
        if (!error) {
            gpio::TLineRequest request;
            request.Lines = settings.Lines;
            request.ActiveLow = settings.ActiveLow;
            request.Consumer = QString::fromUtf16(gpiotext::Consumer);
            error = m_chips->Request(chip, request, lines);
        }
        if (error) {
            lines.reset();
            attempt.Failure = gpiotext::Failure(section, error);
            return attempt;
        }
        const std::lock_guard lock(m_foundMutex);
        m_found[index] = chip;
    }
    attempt.Answered = true;
    // The values are taken under the wishes' lock, so that no wish dropped
    // (the end of a run) is set once DropPending has returned; the one
    // SET_VALUES that follows is the write under way, all lines at once.
    std::uint64_t claimed = 0;
    gpio::TLineValues values;
    const bool stood = Wishes().SendNewest(written, [&](const TOutputImage &image, std::uint64_t serial) {
        claimed = serial;
        values = gpio::LineValuesOf(image, section);
        return true;
    });
    if (!stood)
        return attempt; // nothing to set: the lines were only requested
    if (const gpio::TGpioError error = lines->SetValues(values.Active, values.Mask)) {
        attempt.Answered = false;
        attempt.Failure = gpiotext::Failure(section, error);
        // A chip that is gone (a USB bridge unplugged) is looked for again.
        if (error.Fault == gpio::TGpioFault::NoChip)
            lines.reset();
        return attempt;
    }
    attempt.Wrote = true;
    attempt.Serial = claimed;
    return attempt;
}

// A line the kernel lets go keeps its last value on many chips: every line
// is set inactive before the request is released, whatever the ending.
void TGpioSections::Finish(std::size_t index) noexcept
{
    std::unique_ptr<gpio::TGpioLines> &lines = m_lines[index];
    if (!lines)
        return;
    const gpio::TLineValues all = gpio::LineValuesOf({}, m_config[index]);
    (void)lines->SetValues(all.Active, all.Mask);
    lines.reset();
}

QString TGpioSections::Fault(std::size_t index, const QString &failure) const
{
    return gpiotext::SectionFault(m_config[index], failure);
}

QString TGpioSections::FailedMessage(std::size_t index, const QString &failure) const
{
    return gpiotext::FailedMessage(m_config[index], m_timings.FailureSpan, failure);
}

QString TGpioSections::NotAnswering() const
{
    return gpiotext::NotAnswering();
}

std::vector<TGpioSectionReach> TGpioSections::ReachEach(TClock::time_point deadline)
{
    const std::vector<std::optional<QString>> answers = ReachAnswers(deadline);
    std::vector<TGpioSectionReach> reaches(answers.size());
    const std::lock_guard lock(m_foundMutex);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        reaches[i].Reason = answers[i] ? *answers[i] : gpiotext::NotAnsweredWithin(m_timings.ReachBound);
        if (answers[i] && answers[i]->isEmpty())
            reaches[i].Chip = m_found[i];
    }
    return reaches;
}
