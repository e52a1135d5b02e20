/*
 * Ties the outputs' use of the port library to the time it is loaded. Bind releases an earlier
 * library, loads anew and, on success, passes its functions to m_outputs; Open also switches every
 * output off. Release unbinds the outputs before unloading, so they never hold pointers into a
 * library that is gone.
 */
#include "run/core/PortSession.h"

#include "platform/DynamicLibrary.h"

TPortSession::~TPortSession()
{
    Release();
}

TPortBindOutcome TPortSession::Bind(const std::function<void(const QString &message)> &report)
{
    Release();
    m_binding = port::BindPortLibrary(report);
    if (m_binding.Outcome == TPortBindOutcome::Bound)
        m_outputs.Bind(m_binding.Out32,
            reinterpret_cast<PortDescriptionFunction>(GetProcAddress(m_binding.Library, "PortDescription")));
    return m_binding.Outcome;
}

TPortBindOutcome TPortSession::Open(const std::function<void(const QString &message)> &report)
{
    const TPortBindOutcome outcome = Bind(report);
    if (outcome == TPortBindOutcome::Bound)
        m_outputs.AllOff();
    return outcome;
}

void TPortSession::Release()
{
    // A failed Bind leaves no library, and a release empties the binding, so repeated calls end
    // here.
    if (!m_binding.Library)
        return;
    m_outputs.Unbind();
    port::ReleasePortLibrary(m_binding);
}
