#pragma once
// GPIO chips for the tests of the GPIO outputs and inputs: a layer in the kernel's
// place that keeps chips of its own and answers as the kernel does (a
// request holds its lines, inactive at once, an active-low line driven low
// when active; a line another request holds is busy; released lines keep
// their levels) and records, chip by chip, every request, every set with
// the levels the chip's lines then stand at, and every release.
#include "outputs/gpio/GpioDevices.h"
#include "outputs/gpio/GpioTimings.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace gpiotest {

class TFakeGpioChips final : public gpio::TGpioChips {
public:
    TFakeGpioChips();
    ~TFakeGpioChips() override;
    TFakeGpioChips(const TFakeGpioChips &) = delete;
    TFakeGpioChips &operator=(const TFakeGpioChips &) = delete;

    // A chip "/dev/NAME" with `lines` lines, all low and free.
    void Add(const QString &name, const QString &label, int lines);
    // The chip goes (a USB bridge unplugged: its requests fail with ENODEV) or comes back.
    void Remove(const QString &name);
    void Restore(const QString &name);
    // Its node may not be opened (EACCES).
    void Deny(const QString &name, bool denied = true);
    // Reads of its lines wait until it is let go again (a USB bridge that
    // does not answer); let go before the readers end.
    void Stall(const QString &name, bool stalled = true);
    // Another program holds the line under `consumer`.
    void Hold(const QString &name, int line, const QString &consumer);

    // What the wire on an input line stands at (a button pressed, released).
    void SetLevel(const QString &name, int line, bool high);
    // The levels the chip drives, "10100001" from line 0 up; '-' for a line no one ever drove.
    QString Levels(const QString &name) const;
    // Who holds each line now, empty where nobody does.
    QStringList Holders(const QString &name) const;
    // "request 0-7 low LEVELS" / "request 17,27,22 high LEVELS" (the active
    // level, then the chip's levels once the lines are held; "input" for an input's line), "set LEVELS"
    // for each SET_VALUES, "release LEVELS"; cleared by taking.
    QStringList TakeEvents(const QString &name);
    int Sets(const QString &name) const;

    gpio::TGpioError Find(const QString &chip, gpio::TGpioChipInfo &info) override;
    gpio::TGpioError Probe(const gpio::TGpioChipInfo &chip, const std::vector<int> &lines) override;
    gpio::TGpioError Request(const gpio::TGpioChipInfo &chip, const gpio::TLineRequest &request,
        std::unique_ptr<gpio::TGpioLines> &lines) override;

    struct TState;

private:
    std::shared_ptr<TState> m_state;
};

// A fault shows within a fraction of a second: failure after 300 ms, tries
// 20 ms apart, Reach 1 s, an ending's switch-off 300 ms, the threads' end 100 ms.
TGpioTimings ShortTimings();

} // namespace gpiotest
