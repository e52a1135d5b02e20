#pragma once
// What a run tells the service manager that started it (a systemd unit of
// Type=notify with WatchdogSec=): that it is ready once start-up's All off
// is done, that it is alive with each second it plays, and that it is
// stopping. Outside systemd (NOTIFY_SOCKET unset) each call does nothing.
#include <QByteArray>
#include <QString>

#include <functional>

namespace cli::notify {

void Ready(const QString &status);
// What the runner does now, for `systemctl status` (waiting for a start).
void Status(const QString &status);
void Watchdog();
void Stopping();

// The seam the tests drive: each message goes to `sender` instead of
// sd_notify; an empty function puts sd_notify back.
void UseSender(std::function<void(const QByteArray &message)> sender);

} // namespace cli::notify
