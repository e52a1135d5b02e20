#include "cli/Notify.h"

#include <systemd/sd-daemon.h>

namespace cli::notify {

namespace {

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
    else
        sd_notify(0, message.constData());
}

} // namespace

void Ready(const QString &status)
{
    send("READY=1\nSTATUS=" + status.toUtf8());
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
