#include "outputs/modbus/ModbusLookup.h"

#include <QHostAddress>
#include <QMetaObject>

#include <mutex>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace modbuslookup {

struct THostLookup::TShared {
    std::mutex Mutex;
    QObject *Receiver = nullptr; // null once the lookup's owner is gone
    std::function<void(const TLookupResult &)> Done;
    bool Pending = false;
};

namespace {

TLookupResult lookUp(const QByteArray &host)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    const int error = ::getaddrinfo(host.constData(), nullptr, &hints, &found);
    if (error != 0 || !found)
        return {{}, LookupFailure(error == 0 ? EAI_NONAME : error)};
    const QHostAddress address(found->ai_addr);
    ::freeaddrinfo(found);
    return {address.toString(), {}};
}

} // namespace

QString LookupFailure(int error)
{
    switch (error) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return u"имя не найдено"_s;
    case EAI_AGAIN:
        return u"нет ответа от DNS"_s;
    default:
        return u"имя не найдено ("_s + QString::fromLocal8Bit(::gai_strerror(error)) + u')';
    }
}

THostLookup::THostLookup(QObject *receiver, std::function<void(const TLookupResult &)> done)
    : m_shared(std::make_shared<TShared>())
{
    m_shared->Receiver = receiver;
    m_shared->Done = std::move(done);
}

THostLookup::~THostLookup()
{
    const std::lock_guard lock(m_shared->Mutex);
    m_shared->Receiver = nullptr;
}

void THostLookup::Start(const QString &host)
{
    {
        const std::lock_guard lock(m_shared->Mutex);
        if (m_shared->Pending)
            return;
        m_shared->Pending = true;
    }
    try {
        std::thread([shared = m_shared, name = host.toUtf8()] {
            const TLookupResult result = lookUp(name);
            const std::lock_guard lock(shared->Mutex);
            shared->Pending = false;
            // Under the lock: the receiver lives while the answer is posted.
            if (shared->Receiver)
                QMetaObject::invokeMethod(
                    shared->Receiver, [shared, result] { shared->Done(result); }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the module tries again as after any failure.
        const std::lock_guard lock(m_shared->Mutex);
        m_shared->Pending = false;
        QMetaObject::invokeMethod(
            m_shared->Receiver,
            [shared = m_shared] {
                shared->Done({{}, u"нет ответа от DNS"_s});
            },
            Qt::QueuedConnection);
    }
}

bool THostLookup::Pending() const
{
    const std::lock_guard lock(m_shared->Mutex);
    return m_shared->Pending;
}

} // namespace modbuslookup
