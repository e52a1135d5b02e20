#pragma once
// One input on a GPIO line (Kind=gpio-input), read every period on the
// inputs' thread: the chip looked up and the line requested as an input
// under our consumer name, its level read with one GET_VALUES. A chip or a
// line that cannot be had or read counts as unreadable, and is looked for
// again at the next period (a USB bridge plugged back in). The line is
// released with the reader.
#include "outputs/InputReader.h"
#include "outputs/OutputsFile.h"
#include "outputs/gpio/GpioDevices.h"

#include <QTimer>

#include <memory>

class TGpioInputReader final : public TInputReader {
    Q_OBJECT
public:
    TGpioInputReader(const outputs::TGpioInputSettings &settings, std::shared_ptr<gpio::TGpioChips> chips,
        const TInputTimings &timings, QObject *parent);
    ~TGpioInputReader() override;

    void Begin() override;

private:
    void Poll();
    gpio::TGpioError Read(bool &high);

    const outputs::TGpioInputSettings m_settings;
    const std::shared_ptr<gpio::TGpioChips> m_chips;
    std::unique_ptr<gpio::TGpioLines> m_line; // held from the first good request on
    QTimer m_poll;
};
