#include "outputs/modbus/ModbusOutputs.h"

#include "outputs/modbus/ModbusModule.h"
#include "outputs/modbus/ModbusTexts.h"
#include "outputs/modbus/RtuBus.h"

#include <QEventLoop>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A module for each modbus-tcp section, a bus for each device the
// modbus-rtu sections name, in the order they first appear.
std::vector<TModbusLink *> makeLinks(const std::vector<outputs::TOutputModule> &config, outputs::TOutputWishes &wishes,
    const TModbusTimings &timings, QObject *home)
{
    std::vector<TModbusLink *> links;
    std::vector<std::vector<TRtuMember>> buses;
    for (std::size_t i = 0; i < config.size(); ++i) {
        const auto *rtu = std::get_if<outputs::TModbusRtuSettings>(&config[i].Settings);
        if (!rtu) {
            links.push_back(new TModbusModule(config[i], i, wishes, timings, home));
            continue;
        }
        const auto bus = std::find_if(buses.begin(), buses.end(), [&](const std::vector<TRtuMember> &members) {
            return std::get<outputs::TModbusRtuSettings>(members.front().Module.Settings).Device == rtu->Device;
        });
        (bus == buses.end() ? buses.emplace_back() : *bus).push_back({config[i], i});
    }
    for (std::vector<TRtuMember> &members : buses)
        links.push_back(new TRtuBus(std::move(members), wishes, timings, home));
    return links;
}

} // namespace

TModbusOutputs::TModbusOutputs(
    std::vector<outputs::TOutputModule> modules, const TModbusTimings &timings, QObject *parent)
    : TDeviceOutputs(m_wishes, timings, parent),
      m_config(std::move(modules)),
      m_timings(timings),
      m_wishes(m_config.size())
{
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    m_thread = std::thread([this, &ready] { RunThread(ready); });
    try {
        started.get();
    } catch (...) {
        // The thread has ended already: nothing of it outlives the throw.
        m_thread.join();
        throw;
    }
}

TModbusOutputs::~TModbusOutputs()
{
    // The thread never waits for the network, so this returns promptly;
    // closing a client only closes its socket.
    m_mailbox.Post([this] { m_loop->quit(); });
    m_thread.join();
}

// A std::thread rather than a QThread: the thread checker sees its start
// and end, which for a thread started inside Qt it cannot. An event loop on
// it is all that Qt's sockets and timers need.
void TModbusOutputs::RunThread(std::promise<void> &ready) noexcept
{
    QEventLoop loop;
    QObject home; // the modules' parent: they and their clients end with the thread
    try {
        connect(
            &m_mailbox, &TModbusMailbox::Posted, &home, [this] { m_mailbox.RunPosted(); }, Qt::QueuedConnection);
        m_modules = makeLinks(m_config, m_wishes, m_timings, &home);
        for (TModbusLink *link : m_modules)
            connect(link, &TModbusLink::Failed, this, &TChannelOutputs::Failed, Qt::DirectConnection);
    } catch (...) {
        // No memory for the modules: the constructor throws it on.
        m_modules.clear();
        ready.set_exception(std::current_exception());
        return;
    }
    m_loop = &loop;
    ready.set_value();
    loop.exec();
    m_modules.clear();
}

template<typename Action> void TModbusOutputs::ForEachModule(Action action)
{
    m_mailbox.Post([this, action] {
        for (TModbusLink *link : m_modules)
            action(*link);
    });
}

void TModbusOutputs::Kick()
{
    ForEachModule([](TModbusLink &module) { module.Kick(); });
}

TOutputsDescription TModbusOutputs::Description() const
{
    return modbustext::Describe(m_config);
}

std::vector<QString> TModbusOutputs::ReachEach()
{
    const auto deadline = std::chrono::steady_clock::now() + m_timings.ReachBound;
    auto waiter = std::make_shared<outputs::TOutputWaiter>(m_config.size());
    ForEachModule([waiter](TModbusLink &module) { module.Reach(waiter); });
    waiter->WaitUntil(deadline);
    std::vector<QString> reasons;
    const auto answers = waiter->Answers();
    reasons.reserve(answers.size());
    const QString late = u"не ответил за "_s + QString::number(m_timings.ReachBound.count()) + u" мс"_s;
    for (const auto &answer : answers)
        reasons.push_back(answer ? *answer : late);
    return reasons;
}

QString TModbusOutputs::Reach()
{
    const std::vector<QString> reasons = ReachEach();
    std::vector<QString> faults;
    for (std::size_t i = 0; i < reasons.size(); ++i)
        if (!reasons[i].isEmpty())
            faults.push_back(modbustext::ModuleFault(m_config[i], reasons[i]));
    return JoinFaults(faults);
}

void TModbusOutputs::TellFailuresAgain()
{
    ForEachModule([](TModbusLink &module) { module.TellFailureAgain(); });
}

QString TModbusOutputs::Unanswered(const outputs::TOutputWaiter &waiter, std::chrono::milliseconds bound) const
{
    const auto answers = waiter.Answers();
    const std::vector<QString> failures = m_wishes.Failures();
    QStringList names;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i])
            continue;
        names.append(failures[i].isEmpty() ? modbustext::ModuleFault(m_config[i], modbustext::NotConfirmed(bound))
                                           : failures[i]);
    }
    return names.join(u"; "_s);
}

bool TModbusOutputs::WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> *unanswered)
{
    const auto start = TClock::now();
    const std::uint64_t serial = m_wishes.Newest();
    auto waiter = std::make_shared<outputs::TOutputWaiter>(m_config.size());
    ForEachModule([waiter, serial](TModbusLink &module) { module.ConfirmWhenWritten(serial, waiter); });
    const bool confirmed = waiter->WaitUntil(deadline);
    if (unanswered)
        *unanswered = confirmed
            ? QString()
            : Unanswered(*waiter, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - start));
    return confirmed;
}
