#pragma once
// Where our controls' notifications to assistive technology go: to
// QAccessible, or to a sink that a test sets. The offscreen platform has no
// accessibility bridge, so tests watch the events there.
#include <functional>

class QAccessibleEvent;

namespace AccessibleEvents {

using Sink = std::function<void(QAccessibleEvent &event)>;

// Takes the place of QAccessible::updateAccessibility and counts as assistive
// technology listening; an empty function restores the normal path.
void setSink(Sink sink);
// Whether anyone listens: without a listener the notifications are not worked out.
bool listening();
void deliver(QAccessibleEvent &event);

} // namespace AccessibleEvents
