#pragma once

#include "PortBackend.h"
#include "PortChoice.h"
#include "SimBackend.h"

#include <memory>
#include <string>

namespace inpout32 {

// The backend the library uses for its whole life, and what it says about
// it: one line on stderr and the description the program may ask for. The
// library never gives up: whatever cannot be opened is reported and the
// board is simulated, so the program still runs.
struct BackendChoice {
    std::unique_ptr<PortBackend> backend;
    SimBackend *sim = nullptr; // the same object when simulated, else null
    int reason = 0; // Inpout32Reason: why simulated, 0 for a port
    bool shared = false; // the port is claimed without exclusive use
    std::string device; // driven or tried; "" when none
    std::string detail; // why, in the words of the message's brackets
    std::string message; // "using simulated board (...)", no prefix
};

// `open` tries a real port (PpdevPort::open outside tests). `simStateFile`
// is INPOUT32_SIM_STATE, used only when the board is simulated.
BackendChoice chooseBackend(
    const PortSetting &setting, const SystemRoots &roots, const PortOpener &open, const std::string &simStateFile);

} // namespace inpout32
