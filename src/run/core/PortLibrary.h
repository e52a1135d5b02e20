#pragma once
// Binding the port library as start-up does: "Inpout32" by name, then its
// function "Out32". Each of the two failures has its own text, which the
// caller shows its own way (a plain message box, a line on standard error).
#include "outputs/latch/LatchPort.h"

#include <QString>

#include <functional>

enum class TPortBindOutcome {
    Bound,
    NoLibrary, // "Inpout32" cannot be loaded
    NoOut32, // loaded, but without "Out32"; the library has been released again
};

struct TPortBinding {
    TPortBindOutcome Outcome = TPortBindOutcome::NoLibrary;
    void *Library = nullptr; // the module handle (DynamicLibrary.h); null unless bound
    TOut32 Out32 = nullptr;
};

namespace port {

// The failure's text; empty for Bound.
QString BindFailureMessage(TPortBindOutcome outcome);

// A failure is reported through `report` with its text before anything else
// happens; a library without "Out32" is released after the report, as
// start-up releases it after its message.
TPortBinding BindPortLibrary(const std::function<void(const QString &message)> &report);

// Gives a bound library back; the binding is empty afterwards.
void ReleasePortLibrary(TPortBinding &binding);

} // namespace port
