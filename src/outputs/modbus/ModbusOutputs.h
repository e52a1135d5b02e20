#pragma once
// Relay modules on the network that speak Modbus TCP, or relay boards on
// RS-485 buses that speak Modbus RTU, as the run's outputs. Each module
// drives a range of channels through a range of its coils (the outputs
// file's modbus-tcp and modbus-rtu sections); the sections that name one
// bus share its client (RtuBus.h).
//
// The modules live on a thread of their own with its own event loop: the
// caller's thread (the window's, the runner's) only hands over what the
// outputs should be and never waits for the network, except in Reach and
// SwitchOffAndWait, which are bounded. Every Follow writes every module's
// whole bank, changed or not, so that a module that restarted is brought
// back within one second of the run; all modules and buses are written in
// parallel, the units of one bus one after another.
#include "outputs/DeviceOutputs.h"
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusShared.h"
#include "outputs/modbus/ModbusTimings.h"

#include <future>
#include <thread>

#include <vector>

class QEventLoop;
class TModbusLink;

class TModbusOutputs final : public TDeviceOutputs {
    Q_OBJECT
public:
    // `modules` are modbus-tcp and modbus-rtu sections only.
    explicit TModbusOutputs(
        std::vector<outputs::TOutputModule> modules, const TModbusTimings &timings = {}, QObject *parent = nullptr);
    ~TModbusOutputs() override;
    TModbusOutputs(const TModbusOutputs &) = delete;
    TModbusOutputs &operator=(const TModbusOutputs &) = delete;

    TOutputsDescription Description() const override;
    QString Reach() override;

    // Reach, module by module in file order: empty when it answered, else why not.
    std::vector<QString> ReachEach();
    const std::vector<outputs::TOutputModule> &Modules() const { return m_config; }

private:
    void Kick() override;
    void TellFailuresAgain() override;
    bool WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> *unanswered) override;
    // Runs `action` on every module, on the modules' thread; returns at once.
    template<typename Action> void ForEachModule(Action action);
    void RunThread(std::promise<void> &ready) noexcept;
    // Each module that did not answer `waiter`, named with its fault.
    QString Unanswered(const outputs::TOutputWaiter &waiter, std::chrono::milliseconds bound) const;

    const std::vector<outputs::TOutputModule> m_config;
    const TModbusTimings m_timings;
    outputs::TOutputWishes m_wishes;
    TModbusMailbox m_mailbox;
    std::thread m_thread; // the modules' thread
    QEventLoop *m_loop = nullptr; // its loop, ended by the destructor
    std::vector<TModbusLink *> m_modules; // used on m_thread only: a module or a bus each
};
