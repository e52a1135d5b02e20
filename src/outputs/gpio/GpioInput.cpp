/*
 * Polls a single GPIO line on a timer and emits Raw after each poll, either with the level or with
 * the reason it could not be read. Read takes the line when none is held and keeps it in m_line
 * between polls; any error makes Poll drop it, so the next poll starts again from the chip lookup.
 */
#include "outputs/gpio/GpioInput.h"

#include "outputs/gpio/GpioTexts.h"

TGpioInputReader::TGpioInputReader(const outputs::TGpioInputSettings &settings, std::shared_ptr<gpio::TGpioChips> chips,
    const TInputTimings &timings, QObject *parent)
    : TInputReader(parent), m_settings(settings), m_chips(std::move(chips))
{
    m_poll.setInterval(timings.Period);
    connect(&m_poll, &QTimer::timeout, this, &TGpioInputReader::Poll);
}

TGpioInputReader::~TGpioInputReader() = default;

void TGpioInputReader::Begin()
{
    m_poll.start();
    // The first reading goes out from within Begin, not one period later: a receiver connected
    // after Begin misses it.
    Poll();
}

void TGpioInputReader::Poll()
{
    bool high = false;
    if (const gpio::TGpioError error = Read(high)) {
        // Requested afresh next time: a chip that came back is another device.
        m_line.reset();
        emit Raw(false, false, gpiotext::Failure(m_settings.Chip, error));
        return;
    }
    emit Raw(true, high, {});
}

gpio::TGpioError TGpioInputReader::Read(bool &high)
{
    if (!m_line) {
        gpio::TGpioChipInfo chip;
        if (gpio::TGpioError error = m_chips->Find(m_settings.Chip, chip))
            return error;
        gpio::TLineRequest request;
        request.Lines = {m_settings.Line};
        request.Input = true;
        request.Consumer = QString::fromUtf16(gpiotext::Consumer);
        if (gpio::TGpioError error = m_chips->Request(chip, request, m_line)) {
            m_line.reset();
            return error;
        }
    }
    std::uint64_t active = 0;
    // The mask counts the request's lines, not the chip's: with Line = 5 it is still bit 0.
    if (gpio::TGpioError error = m_line->GetValues(1, active))
        return error;
    high = (active & 1U) != 0;
    return {};
}
