#include "BackendChoice.h"

#include <filesystem>

namespace inpout32 {

namespace {

BackendChoice simulated(const std::string &reason, const std::string &stateFile)
{
    BackendChoice choice;
    auto sim = std::make_unique<SimBackend>(stateFile);
    choice.sim = sim.get();
    choice.backend = std::move(sim);
    choice.message = "using simulated board (" + reason + ")";
    if (!stateFile.empty())
        choice.message += "; latch values in " + stateFile;
    return choice;
}

BackendChoice real(OpenResult opened, const std::string &device, const std::string &reason)
{
    BackendChoice choice;
    choice.backend = std::move(opened.port);
    choice.message = "using parallel port " + device + " via ppdev (" + reason + ")";
    return choice;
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
        return simulated(settingText(setting), simStateFile);

    case PortSetting::Kind::Unknown:
        return simulated(
            "unknown INPOUT32_PORT value \"" + setting.raw + "\"; expected ppdev, ppdev:/dev/parportN or sim",
            simStateFile);

    case PortSetting::Kind::Automatic: {
        const PortCandidate candidate = findDefaultPort(roots);
        OpenResult opened = open(candidate.device);
        if (!opened.port)
            return simulated("no parallel port could be claimed: " + opened.error, simStateFile);
        return real(std::move(opened), candidate.device, "INPOUT32_PORT unset; " + candidate.why);
    }

    case PortSetting::Kind::Ppdev:
        break;
    }

    std::string device = setting.device;
    std::string where;
    if (device.empty()) {
        const PortCandidate candidate = findDefaultPort(roots);
        device = candidate.device;
        where = candidate.why;
    } else {
        const std::string name = std::filesystem::path(device).filename().native();
        if (const auto base = readBaseAddress(roots, name))
            where = "base " + hexAddress(*base);
    }
    OpenResult opened = open(device);
    if (!opened.port)
        return simulated(settingText(setting) + ", but " + opened.error, simStateFile);
    return real(std::move(opened), device, settingText(setting) + (where.empty() ? "" : "; " + where));
}

} // namespace inpout32
