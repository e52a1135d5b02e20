/*
 * Stands in for the kernel's GPIO chips with a table in memory, which the test changes and the
 * code under test reaches through the usual interface. Find turns a name, path or label into a
 * chip's description, Request checks and takes the lines, and the TFakeLines it hands out then
 * sets, reads and at last releases them. All of them work on one TState under one mutex, so
 * threads of the outputs and the test may call at the same time. A chip must be added before a
 * test names it: the lookups by name throw for an unknown one.
 */
#include "outputs/FakeGpioChips.h"

#include "outputs/OutputsFile.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace gpiotest {

// Shared by the layer and the lines it handed out. A chip is never erased from Chips, only marked
// as gone, so lines that outlive their chip still find its entry, even in their destructor, where
// a throw would end the program.
struct TFakeGpioChips::TState {
    struct TChip {
        QString Label;
        std::vector<char> Levels; // '0', '1', '-'
        // One entry for each line, empty while the line is free; as long as Levels.
        QStringList Holders;
        bool Gone = false;
        bool Denied = false;
        bool Stalled = false; // a bridge that does not answer: reads wait
        int Generation = 0; // a chip that came back is another device
        QStringList Events;
        int Sets = 0;
    };
    mutable std::mutex Mutex;
    std::condition_variable Unstalled;
    std::map<QString, TChip> Chips;

    // Takes no lock: the caller holds Mutex already.
    static QString LevelsOf(const TChip &chip)
    {
        return QString::fromLatin1(chip.Levels.data(), static_cast<qsizetype>(chip.Levels.size()));
    }
};

namespace {

gpio::TGpioError errorOf(int error)
{
    return gpio::TGpioError::FromErrno(error);
}

class TFakeLines final : public gpio::TGpioLines {
public:
    TFakeLines(std::shared_ptr<TFakeGpioChips::TState> state, QString chip, int generation, std::vector<int> lines,
        bool activeLow)
        : m_state(std::move(state)),
          m_chip(std::move(chip)),
          m_generation(generation),
          m_lines(std::move(lines)),
          m_activeLow(activeLow)
    { }

    ~TFakeLines() override
    {
        const std::lock_guard lock(m_state->Mutex);
        auto &chip = m_state->Chips.at(m_chip);
        // Lines of a chip that went have nothing to release. After the chip came back, clearing
        // the holders here would free lines that a newer request holds.
        if (chip.Gone || chip.Generation != m_generation)
            return;
        for (const int line : m_lines)
            chip.Holders[line].clear();
        chip.Events.append(u"release "_s + TFakeGpioChips::TState::LevelsOf(chip));
    }
    TFakeLines(const TFakeLines &) = delete;
    TFakeLines &operator=(const TFakeLines &) = delete;

    gpio::TGpioError SetValues(std::uint64_t active, std::uint64_t mask) override
    {
        const std::lock_guard lock(m_state->Mutex);
        auto &chip = m_state->Chips.at(m_chip);
        if (chip.Gone || chip.Generation != m_generation)
            return errorOf(ENODEV);
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if ((mask >> i & 1U) == 0)
                continue;
            // Active and active-low cancel out: an active line is '1' as a rule, but '0' when the
            // request is active-low.
            const bool high = ((active >> i & 1U) != 0) != m_activeLow;
            chip.Levels[static_cast<std::size_t>(m_lines[i])] = high ? '1' : '0';
        }
        ++chip.Sets;
        chip.Events.append(u"set "_s + TFakeGpioChips::TState::LevelsOf(chip));
        return {};
    }

    gpio::TGpioError GetValues(std::uint64_t mask, std::uint64_t &active) override
    {
        std::unique_lock lock(m_state->Mutex);
        // The wait gives the mutex up, so the test can still change the chip and let it go.
        // Removing a stalled chip does not wake the reader; only Stall with false does. The chip
        // is looked at afterwards, as it may have gone meanwhile.
        m_state->Unstalled.wait(lock, [this] { return !m_state->Chips.at(m_chip).Stalled; });
        const auto &chip = m_state->Chips.at(m_chip);
        if (chip.Gone || chip.Generation != m_generation)
            return errorOf(ENODEV);
        active = 0;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            // A line still at '-' counts as low, so an active-low input reads as active until
            // SetLevel raises it.
            const bool high = chip.Levels[static_cast<std::size_t>(m_lines[i])] == '1';
            if ((mask >> i & 1U) != 0 && high != m_activeLow)
                active |= std::uint64_t {1} << i;
        }
        return {};
    }

private:
    // Shared ownership keeps the state alive for lines that are released after the layer itself is
    // gone.
    std::shared_ptr<TFakeGpioChips::TState> m_state;
    QString m_chip;
    int m_generation;
    std::vector<int> m_lines;
    bool m_activeLow;
};

} // namespace

TFakeGpioChips::TFakeGpioChips() : m_state(std::make_shared<TState>()) { }

TFakeGpioChips::~TFakeGpioChips() = default;

void TFakeGpioChips::Add(const QString &name, const QString &label, int lines)
{
    const std::lock_guard lock(m_state->Mutex);
    TState::TChip chip;
    chip.Label = label;
    chip.Levels.assign(static_cast<std::size_t>(lines), '-');
    for (int i = 0; i < lines; ++i)
        chip.Holders.append(QString());
    m_state->Chips[name] = std::move(chip);
}

void TFakeGpioChips::Remove(const QString &name)
{
    const std::lock_guard lock(m_state->Mutex);
    auto &chip = m_state->Chips.at(name);
    chip.Gone = true;
    // Sets the lines handed out so far apart from later ones: lines taken at generation 0 keep
    // failing with ENODEV after Restore, since the chip is then at generation 1, and have to be
    // requested anew.
    ++chip.Generation;
    for (QString &holder : chip.Holders)
        holder.clear();
}

void TFakeGpioChips::Restore(const QString &name)
{
    const std::lock_guard lock(m_state->Mutex);
    auto &chip = m_state->Chips.at(name);
    chip.Gone = false;
    std::fill(chip.Levels.begin(), chip.Levels.end(), '-');
}

void TFakeGpioChips::Deny(const QString &name, bool denied)
{
    const std::lock_guard lock(m_state->Mutex);
    m_state->Chips.at(name).Denied = denied;
}

void TFakeGpioChips::Stall(const QString &name, bool stalled)
{
    {
        const std::lock_guard lock(m_state->Mutex);
        m_state->Chips.at(name).Stalled = stalled;
    }
    // Readers of every chip wait on this one condition, so all are woken and each checks its own
    // chip again.
    m_state->Unstalled.notify_all();
}

void TFakeGpioChips::Hold(const QString &name, int line, const QString &consumer)
{
    const std::lock_guard lock(m_state->Mutex);
    // A later request for the line fails with EBUSY and this name; an empty `consumer` frees the
    // line again.
    m_state->Chips.at(name).Holders[line] = consumer;
}

void TFakeGpioChips::SetLevel(const QString &name, int line, bool high)
{
    const std::lock_guard lock(m_state->Mutex);
    m_state->Chips.at(name).Levels.at(static_cast<std::size_t>(line)) = high ? '1' : '0';
}

QString TFakeGpioChips::Levels(const QString &name) const
{
    const std::lock_guard lock(m_state->Mutex);
    return TState::LevelsOf(m_state->Chips.at(name));
}

QStringList TFakeGpioChips::Holders(const QString &name) const
{
    const std::lock_guard lock(m_state->Mutex);
    return m_state->Chips.at(name).Holders;
}

QStringList TFakeGpioChips::TakeEvents(const QString &name)
{
    const std::lock_guard lock(m_state->Mutex);
    // Taken and cleared under one lock, so an event recorded by another thread is in this batch or
    // the next, never lost.
    return std::exchange(m_state->Chips.at(name).Events, {});
}

int TFakeGpioChips::Sets(const QString &name) const
{
    const std::lock_guard lock(m_state->Mutex);
    // Counts the sets that succeeded since the chip was added; TakeEvents does not reset it.
    return m_state->Chips.at(name).Sets;
}

gpio::TGpioError TFakeGpioChips::Find(const QString &chip, gpio::TGpioChipInfo &info)
{
    const std::lock_guard lock(m_state->Mutex);
    for (const auto &[name, fake] : m_state->Chips) {
        // A chip that is gone is passed over and so ends in ENOENT, as if its node had vanished.
        // Where two chips share a label, the first by name is found.
        if (fake.Gone || (chip != name && chip != u"/dev/"_s + name && chip != fake.Label))
            continue;
        if (fake.Denied)
            return errorOf(EACCES);
        info.Path = u"/dev/"_s + name;
        info.Name = name;
        info.Label = fake.Label;
        info.Lines = static_cast<int>(fake.Levels.size());
        return {};
    }
    return errorOf(ENOENT);
}

gpio::TGpioError TFakeGpioChips::Probe(const gpio::TGpioChipInfo &info, const std::vector<int> &lines)
{
    const std::lock_guard lock(m_state->Mutex);
    const auto &chip = m_state->Chips.at(info.Name);
    for (const int line : lines) {
        gpio::TGpioError error;
        // Checked before the holder is looked up, which needs a valid index: a chip of 8 lines has
        // 0 to 7, and 8 is NoLine.
        if (line >= static_cast<int>(chip.Levels.size()))
            error.Fault = gpio::TGpioFault::NoLine;
        else if (!chip.Holders[line].isEmpty()) {
            error = errorOf(EBUSY);
            error.Text = chip.Holders[line];
        }
        if (error) {
            error.Line = line;
            return error;
        }
    }
    return {};
}

gpio::TGpioError TFakeGpioChips::Request(
    const gpio::TGpioChipInfo &info, const gpio::TLineRequest &request, std::unique_ptr<gpio::TGpioLines> &lines)
{
    // Probe locks the mutex itself, and it is not recursive, so this comes before the lock below.
    // As all lines are checked before one is taken, a refused request holds nothing and records no
    // event.
    if (const gpio::TGpioError error = Probe(info, request.Lines))
        return error;
    const std::lock_guard lock(m_state->Mutex);
    auto &chip = m_state->Chips.at(info.Name);
    // Probe does not look at Gone, and Remove has freed the holders, so a chip that went after
    // Find is caught here.
    if (chip.Gone)
        return errorOf(ENODEV);
    for (const int line : request.Lines) {
        chip.Holders[line] = request.Consumer;
        // An input is read as the wire holds it, never driven.
        if (!request.Input)
            chip.Levels[static_cast<std::size_t>(line)] = request.ActiveLow ? '1' : '0';
    }
    const QString how = request.Input ? u" input"_s : request.ActiveLow ? u" low"_s : u" high"_s;
    chip.Events.append(u"request "_s + outputs::LinesText(request.Lines) + how + u' ' + TState::LevelsOf(chip));
    // `lines` must not come in holding lines of this layer: the assignment would destroy them, and
    // their destructor takes the mutex that is held here.
    lines = std::make_unique<TFakeLines>(m_state, info.Name, chip.Generation, request.Lines, request.ActiveLow);
    return {};
}

TGpioTimings ShortTimings()
{
    // Starts from the defaults, which hold for whatever is not set below. About fifteen tries, 20
    // ms apart, fit into the failure span of 300 ms.
    TGpioTimings timings;
    timings.FailureSpan = 300ms;
    timings.RetryInterval = 20ms;
    timings.ReachBound = 1000ms;
    timings.SwitchOffBound = 300ms;
    timings.ThreadEndBound = 100ms;
    return timings;
}

} // namespace gpiotest
