#pragma once
// A live run of the runner (in-process) on the driven clock, for the tests
// of every kind of outputs: the clock moves on one second at a time, each
// time the second before has been printed and the devices hold its lamps.
#include "cli/CliTestSupport.h"
#include "platform/MmTimer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <functional>
#include <set>

namespace outputstest {

// Twelve channels over three devices of four: 1 and 2 at once, then 5 after
// 1, then 9 after 5, each for two seconds; channel 2 for six.
inline const std::vector<clitest::Channel> Chained {{2, 0, 0, true}, {6, 0, 0, true}, {1, 0, 0, false},
    {1, 0, 0, false}, {2, 1, 0, true}, {1, 0, 0, false}, {1, 0, 0, false}, {1, 0, 0, false}, {2, 5, 0, true},
    {1, 0, 0, false}, {1, 0, 0, false}, {1, 0, 0, false}};

// The channels whose lamps the printed lines leave on.
inline std::set<int> LampsOf(const QStringList &lines)
{
    std::set<int> on;
    static const QRegularExpression part(QStringLiteral("(вкл|выкл) ([0-9, ]+)"));
    for (const QString &line : lines) {
        for (auto match = part.globalMatch(line); match.hasNext();) {
            const auto m = match.next();
            for (const QString &number : m.captured(2).split(QStringLiteral(", ")))
                m.captured(1) == QStringLiteral("вкл") ? (void)on.insert(number.toInt())
                                                       : (void)on.erase(number.toInt());
        }
    }
    return on;
}

struct TDrivenRun {
    clitest::Outcome Outcome;
    int SecondsFollowed = 0; // seconds whose lamps the devices came to
};

// `follows(lamps)` tells the devices hold the lamps. `endWhen` may raise a
// signal or take a device away, looking at the lines so far; it returns true
// when the driving stops. A run that stops moving is ended by SIGTERM after
// five seconds, and the test fails.
inline TDrivenRun RunDriven(const QStringList &arguments, const std::function<bool(const std::set<int> &)> &follows,
    const std::function<bool(const QStringList &)> &endWhen = {})
{
    TDrivenRun run;
    QTextStream out(&run.Outcome.out);
    QTextStream err(&run.Outcome.err);
    QTimer driver;
    driver.setInterval(5);
    qsizetype advanced = 0;
    QElapsedTimer sinceLastSecond;
    sinceLastSecond.start();
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const QStringList printed = run.Outcome.out.split(u'\n', Qt::SkipEmptyParts);
        if (printed.size() != advanced + 1 || !follows(LampsOf(printed))) {
            if (sinceLastSecond.elapsed() > 5000) {
                driver.stop();
                ADD_FAILURE() << "the devices did not follow the lamps at second " << advanced;
                std::raise(SIGTERM);
            }
            return;
        }
        ++run.SecondsFollowed;
        if (endWhen && endWhen(printed)) {
            driver.stop();
            return;
        }
        ++advanced;
        sinceLastSecond.restart();
        mmtimer::advance(std::chrono::milliseconds(1000));
    });
    driver.start();
    cli::UseDevices();
    run.Outcome.status = cli::Run(QStringList {QStringLiteral("lpt-channels")} + arguments, out, err);
    return run;
}

} // namespace outputstest
