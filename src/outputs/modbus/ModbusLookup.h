#pragma once
// A module's name looked up on a thread of its own, so that a resolver that
// does not answer holds up neither the modules' thread nor any ending: the
// system's lookup cannot be cut short, and Qt's own one is waited for when
// the program ends. The thread is let go; its answer reaches the module
// through the module's event loop, or nobody once the module is gone.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace modbuslookup {

struct TLookupResult {
    QString Address; // the first address found, as a literal (a zone index too)
    QString Reason; // empty when found: «имя не найдено», «нет ответа от DNS»
};

class THostLookup {
public:
    // `done` is called on `receiver`'s thread, never after this is destroyed.
    THostLookup(QObject *receiver, std::function<void(const TLookupResult &)> done);
    ~THostLookup();
    THostLookup(const THostLookup &) = delete;
    THostLookup &operator=(const THostLookup &) = delete;

    // Looks `host` up unless a lookup is under way already (its answer
    // then stands for both): a resolver that hangs gets one thread, not one
    // a try.
    void Start(const QString &host);
    bool Pending() const;

private:
    struct TShared;
    std::shared_ptr<TShared> m_shared;
};

// Why getaddrinfo failed, in the outputs' words.
QString LookupFailure(int error);

} // namespace modbuslookup
