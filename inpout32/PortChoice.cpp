/*
 * Turns the port setting into a kind and a device, and finds a device by itself when none is
 * named. The search walks the kernel's listing, takes each parportN directory, reads its base-addr
 * file and keeps the lowest number at the conventional base. Nothing here opens a port or keeps
 * state between calls. Parsing and reading failures come back as empty optionals or the Unknown
 * kind, not as exceptions.
 */
#include "PortChoice.h"

#include <charconv>
#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace inpout32 {

namespace fs = std::filesystem;

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    // For "\tsim\n", first is 1 and last is 3, so the length is 3 and the view is "sim". The view
    // points into the caller's text and must not outlive it.
    return text.substr(first, last - first + 1);
}

// "parport12" -> 12; anything else (e.g. "default") -> none.
std::optional<int> portNumber(std::string_view name)
{
    constexpr std::string_view prefix = "parport";
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Digits that overflow an int set ec, "parport1x" stops before its end, and "parport-1" parses
    // as a negative number; none of them is a port.
    if (ec != std::errc() || end != digits.data() + digits.size() || number < 0)
        return std::nullopt;
    return number;
}

} // namespace

fs::path parportListing(const SystemRoots &roots)
{
    return roots.proc / "sys" / "dev" / "parport";
}

PortSetting parsePortSetting(std::string_view value)
{
    const std::string_view v = trimmed(value);
    PortSetting setting;
    setting.raw = std::string(v);
    constexpr std::string_view ppdev = "ppdev";
    if (v.empty()) {
        setting.kind = PortSetting::Kind::Automatic;
    } else if (v == "sim") {
        setting.kind = PortSetting::Kind::Sim;
    } else if (v == ppdev) {
        setting.kind = PortSetting::Kind::Ppdev;
    } else if (v.size() > ppdev.size() && v.substr(0, ppdev.size()) == ppdev && v[ppdev.size()] == ':') {
        // The size test above makes the index of the colon valid. "ppdev: /dev/parport1" yields
        // the device "/dev/parport1", while "ppdev:" leaves it empty, the same as plain "ppdev".
        setting.kind = PortSetting::Kind::Ppdev;
        setting.device = std::string(trimmed(v.substr(ppdev.size() + 1)));
    } else {
        setting.kind = PortSetting::Kind::Unknown;
    }
    return setting;
}

std::optional<long> parseBaseAddress(std::string_view text)
{
    const std::string_view t = trimmed(text);
    const auto end = t.find_first_of(" \t\r\n");
    const std::string_view first = t.substr(0, end);
    long base = 0;
    const auto [stop, ec] = std::from_chars(first.data(), first.data() + first.size(), base);
    // Only a whole decimal word counts: "0x378" stops at the x and gives nothing.
    if (first.empty() || ec != std::errc() || stop != first.data() + first.size() || base < 0)
        return std::nullopt;
    return base;
}

std::optional<long> readBaseAddress(const SystemRoots &roots, const std::string &portName)
{
    std::ifstream in(parportListing(roots) / portName / "base-addr");
    if (!in)
        return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseBaseAddress(text);
}

PortCandidate findDefaultPort(const SystemRoots &roots)
{
    std::error_code ec;
    int best = INT_MAX;
    std::optional<long> parport0Base;
    bool anyListed = false;
    // A listing that can't be opened sets ec, so the loop is skipped and the parport0 fallback
    // applies.
    for (fs::directory_iterator it(parportListing(roots), ec), end; !ec && it != end; it.increment(ec)) {
        const auto number = portNumber(it->path().filename().native());
        if (!number)
            continue;
        anyListed = true;
        const auto base = readBaseAddress(roots, it->path().filename().native());
        if (*number == 0)
            parport0Base = base;
        // Directory order is unspecified, hence the minimum. A port without a readable base holds
        // an empty optional, which never equals the number.
        if (base == kFirstPortBase && *number < best)
            best = *number;
    }

    PortCandidate candidate;
    if (best != INT_MAX) {
        const std::string name = "parport" + std::to_string(best);
        candidate.device = (roots.dev / name).native();
        candidate.base = kFirstPortBase;
        candidate.why = "base " + hexAddress(kFirstPortBase) + " is " + name;
        return candidate;
    }
    candidate.device = (roots.dev / "parport0").native();
    candidate.base = parport0Base;
    candidate.why = anyListed ? "no port at " + hexAddress(kFirstPortBase) + ", taking parport0"
                              : "the kernel lists no parallel port, trying parport0";
    return candidate;
}

std::string hexAddress(long address)
{
    std::ostringstream out;
    out << "0x" << std::hex << address;
    return out.str();
}

} // namespace inpout32
