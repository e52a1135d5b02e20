#include "outputs/modbus/ModbusOutputs.h"

#include "outputs/modbus/ModbusModule.h"
#include "outputs/modbus/ModbusTexts.h"

#include <QMetaObject>

using namespace Qt::StringLiterals;

TModbusOutputs::TModbusOutputs(
    std::vector<outputs::TOutputModule> modules, const TModbusTimings &timings, QObject *parent)
    : TChannelOutputs(parent),
      m_config(std::move(modules)),
      m_timings(timings),
      m_wishes(m_config.size()),
      m_home(new QObject)
{
    m_thread.setObjectName(u"modbus"_s);
    m_home->moveToThread(&m_thread);
    m_thread.start();
    // The clients and their sockets belong to the thread that drives them.
    QMetaObject::invokeMethod(
        m_home,
        [this] {
            for (std::size_t i = 0; i < m_config.size(); ++i) {
                auto *module = new TModbusModule(m_config[i], i, m_wishes, m_timings, m_home);
                connect(module, &TModbusModule::Failed, this, &TChannelOutputs::Failed, Qt::DirectConnection);
                m_modules.push_back(module);
            }
        },
        Qt::BlockingQueuedConnection);
}

TModbusOutputs::~TModbusOutputs()
{
    // The thread never waits for the network, so this returns promptly;
    // closing a client only closes its socket.
    QMetaObject::invokeMethod(
        m_home,
        [this] {
            m_modules.clear();
            delete m_home;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

template<typename Action> void TModbusOutputs::ForEachModule(Action action)
{
    QMetaObject::invokeMethod(
        m_home,
        [this, action] {
            for (TModbusModule *module : m_modules)
                action(*module);
        },
        Qt::QueuedConnection);
}

void TModbusOutputs::KickAll()
{
    ForEachModule([](TModbusModule &module) { module.Kick(); });
}

TOutputsDescription TModbusOutputs::Description() const
{
    return modbustext::Describe(m_config);
}

std::vector<QString> TModbusOutputs::ReachEach()
{
    const auto deadline = std::chrono::steady_clock::now() + m_timings.ReachBound;
    auto waiter = std::make_shared<TModbusWaiter>(m_config.size());
    ForEachModule([waiter](TModbusModule &module) { module.Reach(waiter); });
    waiter->WaitUntil(deadline);
    std::vector<QString> reasons;
    const auto answers = waiter->Answers();
    const QString late = u"не ответил за "_s + QString::number(m_timings.ReachBound.count()) + u" мс"_s;
    for (const auto &answer : answers)
        reasons.push_back(answer ? *answer : late);
    return reasons;
}

QString TModbusOutputs::Reach()
{
    const std::vector<QString> reasons = ReachEach();
    QStringList faults;
    for (std::size_t i = 0; i < reasons.size(); ++i)
        if (!reasons[i].isEmpty())
            faults.append(modbustext::ModuleFault(m_config[i], reasons[i]));
    return faults.join(u"; "_s);
}

QString TModbusOutputs::NoBoardMessage()
{
    QStringList faults;
    for (const QString &fault : m_wishes.Failures())
        if (!fault.isEmpty())
            faults.append(fault);
    return faults.join(u"; "_s);
}

void TModbusOutputs::SwitchChannel(int channel, bool on)
{
    if (!IsChannelNumber(channel))
        return;
    m_wishes.SwitchChannel(channel, on);
    KickAll();
}

void TModbusOutputs::AllOff()
{
    m_wishes.Set({});
    KickAll();
}

void TModbusOutputs::BeginFollowing(const TOutputImage &image)
{
    m_wishes.SetFollowing(true);
    m_wishes.Set(image);
    KickAll();
}

void TModbusOutputs::Follow(const TOutputImage &image)
{
    if (m_wishes.Follow(image))
        KickAll();
}

void TModbusOutputs::EndFollowing()
{
    m_wishes.DropPending();
}

bool TModbusOutputs::SwitchOffAndWait(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    m_wishes.SetFollowing(false);
    m_wishes.Set({});
    return WaitWrittenUntil(deadline);
}

bool TModbusOutputs::WaitWritten(std::chrono::milliseconds bound)
{
    return WaitWrittenUntil(std::chrono::steady_clock::now() + bound);
}

bool TModbusOutputs::WaitWrittenUntil(std::chrono::steady_clock::time_point deadline)
{
    const std::uint64_t serial = m_wishes.Newest();
    auto waiter = std::make_shared<TModbusWaiter>(m_config.size());
    ForEachModule([waiter, serial](TModbusModule &module) { module.ConfirmWhenWritten(serial, waiter); });
    return waiter->WaitUntil(deadline);
}
