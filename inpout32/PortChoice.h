#pragma once

#include "PortBackend.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace inpout32 {

// What INPOUT32_PORT asks for.
struct PortSetting {
    enum class Kind {
        Automatic, // unset or empty: a real port if one can be claimed, else sim
        Ppdev, // "ppdev" or "ppdev:DEVICE"
        Sim, // "sim"
        Unknown, // anything else: reported, then sim
    };
    Kind kind = Kind::Automatic;
    std::string device; // Ppdev only; empty means "find the port at 0x378"
    std::string raw; // the value without surrounding blanks, for messages
};

// Surrounding blanks are ignored; the keywords are lower case.
PortSetting parsePortSetting(std::string_view value);

// Where the system's parport listing and device nodes live; tests point
// these at a temporary tree.
struct SystemRoots {
    std::filesystem::path proc = "/proc";
    std::filesystem::path dev = "/dev";
};

inline constexpr long kFirstPortBase = 888; // 0x378

// The kernel's listing of parallel ports: /proc/sys/dev/parport.
std::filesystem::path parportListing(const SystemRoots &roots);

// The first number of a base-addr file ("888\t1912\n" -> 888).
std::optional<long> parseBaseAddress(std::string_view text);

// The base of parportN as the kernel lists it, if it does.
std::optional<long> readBaseAddress(const SystemRoots &roots, const std::string &portName);

// The port to try when none is named: the lowest-numbered parportN whose
// base is 0x378, else parport0 (also when the kernel lists no port at all,
// since /proc may simply not be mounted).
struct PortCandidate {
    std::string device; // e.g. "/dev/parport1"
    std::optional<long> base; // as listed, if listed
    std::string why; // for the load-time message
};
PortCandidate findDefaultPort(const SystemRoots &roots);

// "0x378"
std::string hexAddress(long address);

} // namespace inpout32
