// Which port the library takes, decided from a fake /proc and /dev tree and
// a fake opener, so no hardware is needed.
#include "PortChoice.h"
#include "BackendChoice.h"
#include "PpdevPort.h"
#include "TempDir.h"
#include "inpout32.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace inpout32 {
namespace {

using Kind = PortSetting::Kind;

// The expected strings are never null: a form without a device expects an empty string, which is
// also what tells "ppdev:" apart from "ppdev:/dev/parport1".
struct SettingCase {
    const char *value;
    Kind kind;
    const char *device;
    const char *raw;
};

// White space is cut from both ends before the kind is decided, so blank input counts as unset.
// After that the match is exact: case matters, and "ppdev" must stand alone or be followed by a
// colon, so "ppdevx" and "ppdev/dev/parport0" are unknown. For "ppdev: /dev/parport2 " the device
// loses the space after the colon while raw keeps it, because raw is quoted back in messages.
// Parsing does not look at the disk, so "/nonexistent" passes here and fails only on opening.
TEST(Inpout32PortSetting, ParsesEveryForm)
{
    const SettingCase cases[] = {
        {"", Kind::Automatic, "", ""},
        {"  ", Kind::Automatic, "", ""},
        {"sim", Kind::Sim, "", "sim"},
        {" sim\n", Kind::Sim, "", "sim"},
        {"ppdev", Kind::Ppdev, "", "ppdev"},
        {"ppdev:", Kind::Ppdev, "", "ppdev:"},
        {"ppdev:/dev/parport1", Kind::Ppdev, "/dev/parport1", "ppdev:/dev/parport1"},
        {"ppdev: /dev/parport2 ", Kind::Ppdev, "/dev/parport2", "ppdev: /dev/parport2"},
        {"ppdev:/nonexistent", Kind::Ppdev, "/nonexistent", "ppdev:/nonexistent"},
        {"SIM", Kind::Unknown, "", "SIM"},
        {"ppdevx", Kind::Unknown, "", "ppdevx"},
        {"ppdev/dev/parport0", Kind::Unknown, "", "ppdev/dev/parport0"},
        {"/dev/parport0", Kind::Unknown, "", "/dev/parport0"},
        {"lpt1", Kind::Unknown, "", "lpt1"},
    };
    for (const auto &c : cases) {
        const PortSetting s = parsePortSetting(c.value);
        EXPECT_EQ(s.kind, c.kind) << '"' << c.value << '"';
        EXPECT_EQ(s.device, c.device) << '"' << c.value << '"';
        EXPECT_EQ(s.raw, c.raw) << '"' << c.value << '"';
    }
}

// The file holds decimal numbers separated by white space, and only the first counts. It must end
// at white space or at the end of the text: "888x" gives nothing rather than 888, and "0x378"
// gives nothing rather than 0. Negative numbers and empty text give nothing too.
TEST(Inpout32PortChoice, BaseAddressIsTheFirstNumber)
{
    const std::pair<const char *, std::optional<long>> cases[] = {
        {"888\t1912\n", 888},
        {"53504\t53496\n", 53504},
        {"888", 888},
        {" 632 1656", 632},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"0x378", std::nullopt},
        {"-1\t0", std::nullopt},
        {"abc", std::nullopt},
        {"888x\t1", std::nullopt},
    };
    for (const auto &[text, base] : cases)
        EXPECT_EQ(parseBaseAddress(text), base) << '"' << text << '"';
}

TEST(Inpout32PortChoice, HexAddressForMessages)
{
    // 888 is 3*256 + 7*16 + 8, hence 0x378. Digits are lower case and not padded; the messages
    // compared further down rely on this exact form.
    EXPECT_EQ(hexAddress(888), "0x378");
    EXPECT_EQ(hexAddress(0xD100), "0xd100");
}

// A fake system: parport name -> base-addr file contents.
struct FakeSystem {
    test::TempDir dir;
    // Built from dir, so dir has to stay declared above it: members are initialised in the order
    // of declaration.
    SystemRoots roots {dir.path() / "proc", dir.path() / "dev"};

    // Only the base-addr files are written. The dev directory stays empty, since whether a device
    // opens is decided by the opener and not by a file. With an empty map there is no parport
    // listing at all, which is the case of a kernel without parallel ports.
    explicit FakeSystem(const std::map<std::string, std::string> &ports)
    {
        std::filesystem::create_directories(roots.dev);
        for (const auto &[name, base] : ports)
            dir.write(std::filesystem::path("proc/sys/dev/parport") / name / "base-addr", base);
    }
    std::string dev(const std::string &name) const { return (roots.dev / name).native(); }
};

// The device is a bare name here and gets the dev root put in front before it is compared. An
// empty base means that the chosen port has no readable address, not that no port was chosen.
struct DefaultPortCase {
    const char *name;
    std::map<std::string, std::string> ports;
    const char *device;
    std::optional<long> base;
    const char *why;
};

// GoogleTest finds this by argument lookup and prints the case name on failure, instead of a dump
// of the bytes of the struct.
void PrintTo(const DefaultPortCase &c, std::ostream *os)
{
    *os << c.name;
}

class DefaultPort : public ::testing::TestWithParam<DefaultPortCase> { };

// The search reads only the proc side of the tree. A candidate therefore comes back even when
// nothing is listed, and the opener finds out later whether it exists.
TEST_P(DefaultPort, PrefersTheOneAt0x378)
{
    const DefaultPortCase &c = GetParam();
    FakeSystem system(c.ports);
    const PortCandidate candidate = findDefaultPort(system.roots);
    EXPECT_EQ(candidate.device, system.dev(c.device));
    EXPECT_EQ(candidate.base, c.base);
    EXPECT_EQ(candidate.why, c.why);
}

// The map hands parport10 over before parport2, as text sorts that way, so the row with both shows
// that numbers are compared as numbers. Names without a number after "parport", such as "default"
// and "parportx", do not count as ports even with 888 in their file. With no match the choice is
// parport0, also when only parport3 is listed, and its base stays empty unless its own file can be
// read.
const DefaultPortCase kDefaultPortCases[] = {
    {"BaseFoundAtParport1", {{"parport0", "53504\t53496\n"}, {"parport1", "888\t1912\n"}, {"default", ""}}, "parport1",
        888, "base 0x378 is parport1"},
    {"BaseFoundAtParport0", {{"parport0", "888\t1912\n"}, {"parport1", "632\t1656\n"}}, "parport0", 888,
        "base 0x378 is parport0"},
    {"LowestNumberWinsNumerically", {{"parport10", "888\t1912\n"}, {"parport2", "888\t1912\n"}}, "parport2", 888,
        "base 0x378 is parport2"},
    {"NoneAt888TakesParport0", {{"parport0", "53504\t53496\n"}, {"parport1", "56320\t0\n"}}, "parport0", 53504,
        "no port at 0x378, taking parport0"},
    {"NoneAt888AndNoParport0", {{"parport3", "632\t0\n"}}, "parport0", std::nullopt,
        "no port at 0x378, taking parport0"},
    {"UnreadableBaseIsNotAMatch", {{"parport0", "garbage"}, {"parport1", ""}}, "parport0", std::nullopt,
        "no port at 0x378, taking parport0"},
    {"NoneListedAtAll", {}, "parport0", std::nullopt, "the kernel lists no parallel port, trying parport0"},
    {"OnlyNonPortEntries", {{"default", ""}, {"parportx", "888\t0"}}, "parport0", std::nullopt,
        "the kernel lists no parallel port, trying parport0"},
};

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Inpout32, DefaultPort, ::testing::ValuesIn(kDefaultPortCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Inpout32PortChoice, MissingProcTreeStillTriesParport0)
{
    // Neither root is created, so walking the listing meets a directory that does not exist. That
    // has to end in the fallback and not in an exception.
    test::TempDir dir;
    const SystemRoots roots {dir.path() / "no-proc", dir.path() / "dev"};
    EXPECT_EQ(findDefaultPort(roots).device, (dir.path() / "dev" / "parport0").native());
}

// Stands in for a claimed port.
class NullPort final : public PortBackend {
public:
    // Writes answer 0 for success or an errno value.
    int writeData(std::uint8_t) override { return 0; }
    int writeControl(std::uint8_t) override { return 0; }
};

struct ChoiceCase {
    const char *name;
    const char *setting;
    std::map<std::string, std::string> ports; // fake /proc
    // A device left out of this map answers as missing, so a row needs an entry only for what
    // exists.
    std::map<std::string, std::string> devices; // device -> "" (claims), "shared" or the error
    std::vector<std::string> opened; // devices tried, in order; "@x" is <dev root>/x
    int reason; // Inpout32Reason
    const char *device; // described; "@x" as above
    std::string message; // "@x" expands to <dev root>/x
};

// How the opener names the error texts of the table.
OpenFailure failureOf(const std::string &error)
{
    // The texts are compared whole. Anything not named here, such as "PPCLAIM: Invalid argument",
    // counts as refused, so a new error text in the table needs a line here if it should mean
    // something else.
    if (error == "Permission denied")
        return OpenFailure::NoAccess;
    if (error == "in use by another program")
        return OpenFailure::Busy;
    if (error == "No such file or directory")
        return OpenFailure::Missing;
    return OpenFailure::Refused;
}

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class Choice : public ::testing::TestWithParam<ChoiceCase> { };

// The dev root differs from run to run, so the tables write "@parport1" and the full path is
// filled in here. A name runs up to the next space or one of ; , : ) and so cannot contain these.
// In "(@parport0: x" the @ is at 1 and the colon at 10, which makes the name the 8 characters from
// 2 on.
std::string expand(const std::string &text, const FakeSystem &system)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '@') {
            std::size_t end = text.find_first_of(" ;,:)", i);
            if (end == std::string::npos)
                end = text.size();
            out += system.dev(text.substr(i + 1, end - i - 1));
            // One before the delimiter, because the loop steps on by one. The delimiter is then
            // copied as ordinary text in the next round.
            i = end - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The expected list of opened devices matters as much as the result: it shows that one device is
// tried and that a refusal does not lead on to another port.
TEST_P(Choice, PicksBackendAndSaysWhy)
{
    const ChoiceCase &c = GetParam();
    FakeSystem system(c.ports);
    std::vector<std::string> opened;
    const PortOpener opener = [&](const std::string &device) {
        // Noted before the answer is looked up, so refused and missing devices are in the list as
        // well.
        opened.push_back(device);
        for (const auto &[name, error] : c.devices) {
            if (expand(name, system) != device)
                continue;
            // Both texts mean success. The shared flag is then simply whether the text is
            // non-empty, as "shared" is the only non-empty one that gets here.
            if (error.empty() || error == "shared")
                return OpenResult {std::make_unique<NullPort>(), {}, OpenFailure::None, !error.empty()};
            // The error starts with the device path, as the real opener's does, and the expected
            // messages take it over unchanged.
            return OpenResult {nullptr, device + ": " + error, failureOf(error)};
        }
        return OpenResult {nullptr, device + ": No such file or directory", OpenFailure::Missing};
    };

    // The setting is expanded too, so "ppdev:@parport0" names a path below the temporary root. The
    // empty last argument means no state file, which keeps the latch text out of the messages.
    const BackendChoice choice = chooseBackend(parsePortSetting(expand(c.setting, system)), system.roots, opener, {});

    std::vector<std::string> expectedOpened;
    for (const auto &d : c.opened)
        expectedOpened.push_back(expand(d, system));
    EXPECT_EQ(opened, expectedOpened);
    // A backend exists whatever went wrong, since the simulated board steps in. The checks below
    // would be pointless without one, hence the assert.
    ASSERT_NE(choice.backend, nullptr);
    // A reason is given exactly when the board is simulated; a claimed port has none.
    EXPECT_EQ(choice.sim != nullptr, c.reason != INPOUT32_REASON_NONE);
    EXPECT_EQ(choice.reason, c.reason);
    EXPECT_EQ(choice.device, expand(c.device, system));
    if (choice.sim) {
        // The sim pointer is a second view of the object that backend owns, so it must not be
        // deleted and lives no longer than backend. The cast compares both as the same base type.
        EXPECT_EQ(static_cast<PortBackend *>(choice.sim), choice.backend.get());
    }
    EXPECT_EQ(choice.message, expand(c.message, system));
}

// parport0 sits at 53504, which is 0xd100, and parport1 at 0x378. A result of parport1 therefore
// shows that the base decided and not the lowest number.
const std::map<std::string, std::string> kPortAt1 = {{"parport0", "53504\t0\n"}, {"parport1", "888\t1912\n"}};

// The same failure can have a different reason depending on who asked: a missing parport0 is
// NO_PORT when the setting is unset, but DEVICE_MISSING when ppdev was requested. A named device
// is tried as it is, whatever its base. Its base goes into the message if the listing has it, as
// with 0xd100, and is left out for lp-board. "sim" and an unknown value open nothing, even though
// parport1 could be claimed.
const ChoiceCase kChoiceCases[] = {
    {"UnsetClaimsPortAt0x378", "", kPortAt1, {{"@parport1", ""}}, {"@parport1"}, INPOUT32_REASON_NONE, "@parport1",
        "using parallel port @parport1 via ppdev (INPOUT32_PORT unset; base 0x378 is parport1)"},
    {"UnsetSharesWithAnotherDriver", "", kPortAt1, {{"@parport1", "shared"}}, {"@parport1"}, INPOUT32_REASON_NONE,
        "@parport1",
        "using parallel port @parport1 via ppdev (INPOUT32_PORT unset; base 0x378 is parport1; shared with another "
        "driver)"},
    {"UnsetFallsBackToSimWhenAccessDenied", "", {}, {{"@parport0", "Permission denied"}}, {"@parport0"},
        INPOUT32_REASON_NO_ACCESS, "@parport0",
        "using simulated board (no parallel port could be claimed: @parport0: Permission denied)"},
    {"UnsetFallsBackToSimWhenBusy", "", kPortAt1, {{"@parport1", "in use by another program"}}, {"@parport1"},
        INPOUT32_REASON_DEVICE_BUSY, "@parport1",
        "using simulated board (no parallel port could be claimed: @parport1: in use by another program)"},
    {"UnsetWithoutAnyPortIsSim", "", {}, {}, {"@parport0"}, INPOUT32_REASON_NO_PORT, "@parport0",
        "using simulated board (no parallel port could be claimed: @parport0: No such file or directory)"},
    {"PpdevFindsPortAt0x378", "ppdev", kPortAt1, {{"@parport1", ""}}, {"@parport1"}, INPOUT32_REASON_NONE, "@parport1",
        "using parallel port @parport1 via ppdev (INPOUT32_PORT=ppdev; base 0x378 is parport1)"},
    {"PpdevWithoutAnyPortIsMissing", "ppdev", {}, {}, {"@parport0"}, INPOUT32_REASON_DEVICE_MISSING, "@parport0",
        "using simulated board (INPOUT32_PORT=ppdev, but @parport0: No such file or directory)"},
    {"NamedDeviceAtOtherBase", "ppdev:@parport0", kPortAt1, {{"@parport0", ""}}, {"@parport0"}, INPOUT32_REASON_NONE,
        "@parport0", "using parallel port @parport0 via ppdev (INPOUT32_PORT=ppdev:@parport0; base 0xd100)"},
    {"NamedDeviceNotListed", "ppdev:@lp-board", kPortAt1, {{"@lp-board", ""}}, {"@lp-board"}, INPOUT32_REASON_NONE,
        "@lp-board", "using parallel port @lp-board via ppdev (INPOUT32_PORT=ppdev:@lp-board)"},
    {"NamedDeviceBusyIsSimulated", "ppdev:@parport1", kPortAt1, {{"@parport1", "in use by another program"}},
        {"@parport1"}, INPOUT32_REASON_DEVICE_BUSY, "@parport1",
        "using simulated board (INPOUT32_PORT=ppdev:@parport1, but @parport1: in use by another program)"},
    {"NamedDeviceRefusedIsSimulated", "ppdev:@parport1", kPortAt1, {{"@parport1", "PPCLAIM: Invalid argument"}},
        {"@parport1"}, INPOUT32_REASON_CLAIM_REFUSED, "@parport1",
        "using simulated board (INPOUT32_PORT=ppdev:@parport1, but @parport1: PPCLAIM: Invalid argument)"},
    {"NonexistentDeviceIsSimulated", "ppdev:/nonexistent", {}, {}, {"/nonexistent"}, INPOUT32_REASON_DEVICE_MISSING,
        "/nonexistent",
        "using simulated board (INPOUT32_PORT=ppdev:/nonexistent, but /nonexistent: No such file or directory)"},
    {"SimOpensNothing", "sim", kPortAt1, {{"@parport1", ""}}, {}, INPOUT32_REASON_ASKED, "",
        "using simulated board (INPOUT32_PORT=sim)"},
    {"UnknownValueIsSimulated", "parport0", kPortAt1, {{"@parport1", ""}}, {}, INPOUT32_REASON_BAD_SETTING, "",
        "using simulated board (unknown INPOUT32_PORT value \"parport0\"; expected ppdev, ppdev:/dev/parportN or sim)"},
};

// Each row runs as a test of its own, so a single one can be picked by name with --gtest_filter.
INSTANTIATE_TEST_SUITE_P(
    Inpout32, Choice, ::testing::ValuesIn(kChoiceCases), [](const auto &info) { return std::string(info.param.name); });

TEST(Inpout32BackendChoiceState, SimulatedBoardNamesItsStateFile)
{
    FakeSystem system({});
    // The opener type takes just the device, while PpdevPort::open also accepts roots and a
    // kernel, so a lambda bridges the two. Asking for "sim" opens no port, so no hardware is
    // touched here.
    const PortOpener open = [](const std::string &device) { return PpdevPort::open(device); };
    const BackendChoice choice = chooseBackend(parsePortSetting("sim"), system.roots, open, "/tmp/board-state");
    ASSERT_NE(choice.sim, nullptr);
    EXPECT_EQ(choice.sim->stateFile(), "/tmp/board-state");
    EXPECT_EQ(choice.message, "using simulated board (INPOUT32_PORT=sim); latch values in /tmp/board-state");
}

// The real opener, on things that are not a parallel port.
TEST(Inpout32PpdevPortOpen, FailsCleanlyWithoutAPort)
{
    test::TempDir dir;
    const auto plain = dir.write("plain-file", "x");
    // The first two fail in open itself; a directory cannot be opened for writing. The plain file
    // does open and fails only at the claim, because it does not know the ioctl. That is why its
    // text names PPCLAIM and the others do not.
    const std::tuple<std::string, OpenFailure, std::string> cases[] = {
        {(dir.path() / "missing").native(), OpenFailure::Missing, ": No such file or directory"},
        {dir.path().native(), OpenFailure::Refused, ": Is a directory"},
        {plain.native(), OpenFailure::Refused, ": PPCLAIM: Inappropriate ioctl for device"},
    };
    for (const auto &[device, failure, reason] : cases) {
        const OpenResult result = PpdevPort::open(device);
        EXPECT_EQ(result.port, nullptr) << device;
        EXPECT_EQ(result.failure, failure) << device;
        EXPECT_EQ(result.error, device + reason);
    }
}

} // namespace
} // namespace inpout32
