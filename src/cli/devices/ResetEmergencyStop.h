#pragma once
// --reset-emergency-stop: the reset asked of a runner that serves its page
// (--serve), through the page's own API with the control token, so that the
// runner's rule (WhyNot) answers it and nothing but the API reaches the run.
#include <QTextStream>

namespace cli {

struct TCommand;

// 0 when reset; 14 when the stop holds still (an input pressed or unreadable),
// 12 when the token is refused, 1 when no runner answers there. Bounded.
int ResetEmergencyStop(const TCommand &command, QTextStream &err);

} // namespace cli
