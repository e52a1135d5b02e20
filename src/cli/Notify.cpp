#include "cli/Notify.h"

#include <QtGlobal>

#include <systemd/sd-daemon.h>

#include <dlfcn.h>

namespace cli::notify {

namespace {

// libsystemd is loaded only where a manager listens (NOTIFY_SOCKET): a run
// from a terminal or a script maps none of it, nor what it pulls in.
decltype(&sd_notify) loadedSdNotify()
{
    static const auto loaded = []() -> decltype(&sd_notify) {
        void *library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<decltype(&sd_notify)>(::dlsym(library, "sd_notify")) : nullptr;
    }();
    return loaded;
}

std::function<void(const QByteArray &)> &sender()
{
    static std::function<void(const QByteArray &)> installed;
    return installed;
}

// The manager's answer does not matter to the run: a socket that is gone
// or refuses costs the message, never the show.
void send(const QByteArray &message)
{
    if (sender())
        sender()(message);
    else if (!qEnvironmentVariableIsEmpty("NOTIFY_SOCKET"))
        if (const auto notify = loadedSdNotify())
            notify(0, message.constData());
}

} // namespace

void Ready(const QString &status)
{
    send("READY=1\nSTATUS=" + status.toUtf8());
}

void Status(const QString &status)
{
    send("STATUS=" + status.toUtf8());
}

void Watchdog()
{
    send("WATCHDOG=1");
}

void Stopping()
{
    send("STOPPING=1");
}

void UseSender(std::function<void(const QByteArray &message)> sender)
{
    notify::sender() = std::move(sender);
}

} // namespace cli::notify
