/*
 * Passes accessibility events to the sink when one is set, otherwise to QAccessible.
 */
#include "platform/widgets/AccessibleEvents.h"

#include <QAccessible>

#include <utility>

namespace {

AccessibleEvents::Sink &sink()
{
    // Built on first use, so callers during static initialisation find it ready.
    static AccessibleEvents::Sink s;
    return s;
}

} // namespace

namespace AccessibleEvents {

void setSink(Sink s)
{
    sink() = std::move(s);
}

bool listening()
{
    return sink() || QAccessible::isActive();
}

void deliver(QAccessibleEvent &event)
{
    if (const Sink &s = sink())
        s(event);
    else
        QAccessible::updateAccessibility(&event);
}

} // namespace AccessibleEvents
