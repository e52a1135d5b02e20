#pragma once

#include "PortBackend.h"
#include "PortChoice.h"
#include "SimBackend.h"

#include <memory>
#include <string>

namespace inpout32 {

// The backend the library uses for its whole life, and the one line that
// says which and why. The library never gives up: whatever cannot be opened
// is reported and the board is simulated, so the program still runs.
struct BackendChoice {
    std::unique_ptr<PortBackend> backend;
    SimBackend *sim = nullptr; // the same object when simulated, else null
    std::string message; // "using simulated board (...)", no prefix
};

// `open` tries a real port (PpdevPort::open outside tests). `simStateFile`
// is INPOUT32_SIM_STATE, used only when the board is simulated.
BackendChoice chooseBackend(
    const PortSetting &setting, const SystemRoots &roots, const PortOpener &open, const std::string &simStateFile);

} // namespace inpout32
