#pragma once
// The port as the window and the command-line runner both have it: the
// port library bound by name with its Out32 and its optional description,
// the latch board's outputs on it, every output switched off at start-up,
// and the library given back at the end.
#include "outputs/latch/LatchOutputs.h"
#include "run/core/PortLibrary.h"

#include <QString>

#include <functional>

class TPortSession {
public:
    TPortSession() = default;
    ~TPortSession(); // Release()
    TPortSession(const TPortSession &) = delete;
    TPortSession &operator=(const TPortSession &) = delete;

    // Binds the library; a failure is reported through `report` first
    // (port::BindPortLibrary) and leaves the session unbound.
    TPortBindOutcome Bind(const std::function<void(const QString &message)> &report);
    // Start-up: Bind, then every output off.
    TPortBindOutcome Open(const std::function<void(const QString &message)> &report);
    // The outputs let go of the library first: no write reaches it afterwards.
    void Release();

    bool Bound() const { return m_binding.Library != nullptr; }
    void *Library() const { return m_binding.Library; } // the module handle (DynamicLibrary.h)
    TLatchOutputs &Outputs() { return m_outputs; }
    const TLatchOutputs &Outputs() const { return m_outputs; }

private:
    TPortBinding m_binding;
    TLatchOutputs m_outputs;
};
