/*
 * Chooses between a real parallel port and a simulated board, and records the reason with the
 * choice. The kind of setting decides whether a device is searched for, taken as named or not
 * tried at all. Every path ends in one of two builders, so the result holds a backend either way;
 * when opening fails, its error text becomes part of the simulated board's explanation.
 */
#include "BackendChoice.h"

#include "inpout32.h"

#include <filesystem>

namespace inpout32 {

namespace {

BackendChoice simulated(int reason, const std::string &device, const std::string &why, const std::string &stateFile)
{
    BackendChoice choice;
    auto sim = std::make_unique<SimBackend>(stateFile);
    // The raw pointer is taken before ownership moves into choice.backend. It owns nothing and is
    // valid only as long as that backend lives.
    choice.sim = sim.get();
    choice.backend = std::move(sim);
    choice.reason = reason;
    choice.device = device;
    choice.detail = why;
    choice.message = "using simulated board (" + why + ")";
    if (!stateFile.empty())
        choice.message += "; latch values in " + stateFile;
    return choice;
}

// Expects opened.port to be set, which both callers check first. The sim pointer and the reason
// keep their defaults, null and 0.
BackendChoice real(OpenResult opened, const std::string &device, const std::string &why)
{
    BackendChoice choice;
    choice.backend = std::move(opened.port);
    choice.shared = opened.shared;
    choice.device = device;
    choice.detail = why + (opened.shared ? "; shared with another driver" : "");
    choice.message = "using parallel port " + device + " via ppdev (" + choice.detail + ")";
    return choice;
}

int reasonOf(OpenFailure failure)
{
    switch (failure) {
    case OpenFailure::Missing:
        return INPOUT32_REASON_DEVICE_MISSING;
    case OpenFailure::Busy:
        return INPOUT32_REASON_DEVICE_BUSY;
    case OpenFailure::NoAccess:
        return INPOUT32_REASON_NO_ACCESS;
    case OpenFailure::None:
    case OpenFailure::Refused:
        break;
    }
    // Refused ends here, and so does None, so a failed open without a stated cause still gets a
    // reason.
    return INPOUT32_REASON_CLAIM_REFUSED;
}

std::string settingText(const PortSetting &setting)
{
    return "INPOUT32_PORT=" + setting.raw;
}

} // namespace

BackendChoice chooseBackend(
    const PortSetting &setting, const SystemRoots &roots, const PortOpener &open, const std::string &simStateFile)
{
    switch (setting.kind) {
    case PortSetting::Kind::Sim:
        return simulated(INPOUT32_REASON_ASKED, {}, settingText(setting), simStateFile);

    case PortSetting::Kind::Unknown:
        return simulated(INPOUT32_REASON_BAD_SETTING, {},
            "unknown INPOUT32_PORT value \"" + setting.raw + "\"; expected ppdev, ppdev:/dev/parportN or sim",
            simStateFile);

    case PortSetting::Kind::Automatic: {
        const PortCandidate candidate = findDefaultPort(roots);
        OpenResult opened = open(candidate.device);
        if (!opened.port) {
            // Looked for, not asked for: a machine without a port is no fault.
            const int reason
                = opened.failure == OpenFailure::Missing ? INPOUT32_REASON_NO_PORT : reasonOf(opened.failure);
            return simulated(
                reason, candidate.device, "no parallel port could be claimed: " + opened.error, simStateFile);
        }
        return real(std::move(opened), candidate.device, "INPOUT32_PORT unset; " + candidate.why);
    }

    case PortSetting::Kind::Ppdev:
        break;
    }

    std::string device = setting.device;
    std::string where;
    // A setting that names no device uses the same search as the automatic case, but a missing
    // device is then reported as missing, not as a machine without a port.
    if (device.empty()) {
        const PortCandidate candidate = findDefaultPort(roots);
        device = candidate.device;
        where = candidate.why;
    } else {
        // The base address is looked up by file name, "parport0" for "/dev/parport0". It only adds
        // to the explanation: when none is found, where stays empty and the device is opened all
        // the same.
        const std::string name = std::filesystem::path(device).filename().native();
        if (const auto base = readBaseAddress(roots, name))
            where = "base " + hexAddress(*base);
    }
    OpenResult opened = open(device);
    if (!opened.port)
        return simulated(
            reasonOf(opened.failure), device, settingText(setting) + ", but " + opened.error, simStateFile);
    return real(std::move(opened), device, settingText(setting) + (where.empty() ? "" : "; " + where));
}

} // namespace inpout32
