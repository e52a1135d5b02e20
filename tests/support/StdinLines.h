#pragma once
// The test harnesses' commands: each line on standard input handed to
// `line` as it comes, from the event loop; the end of the input quits it.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

inline std::unique_ptr<QSocketNotifier> FollowStdinLines(std::function<void(const std::string &)> line)
{
    auto commands = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(
        commands.get(), &QSocketNotifier::activated, [line = std::move(line), pending = std::string()]() mutable {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
            if (got <= 0) {
                QCoreApplication::quit();
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string text = pending.substr(0, end);
                pending.erase(0, end + 1);
                line(text);
            }
        });
    return commands;
}
