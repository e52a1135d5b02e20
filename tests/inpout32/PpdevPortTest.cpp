// Taking a ppdev port: our lock, the exclusive claim, the shared claim and
// what each refusal is called, on plain files standing in for the devices
// and a fake kernel answering the claims. The lock is the system's own.
#include "PpdevPort.h"
#include "BoundedCall.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace inpout32 {
namespace {

// Plays ppdev on plain files: open, close and flock are real, claims and
// writes answer as the case says.
class FakeKernel final : public PpdevSystem {
public:
    // Each of these is what the matching call returns: 0 for success, otherwise an errno value.
    // The claim answers have to be set before the port is opened; writeError may change at any
    // time after.
    int openError = 0;
    int exclusiveClaim = 0;
    int sharedClaim = 0;
    int writeError = 0;
    // Claims in the order they were asked for, including refused ones.
    std::vector<std::string> claims;
    std::vector<int> released;
    std::vector<std::pair<char, int>> writes;

    int open(const std::string &device, int &fd) override
    {
        // Answers before the real open, so no descriptor exists that would have to be closed
        // again.
        if (openError)
            return openError;
        // A real descriptor is needed: the lock is taken on it, and the leak check counts it.
        return KernelPpdev::instance().open(device, fd);
    }
    void close(int fd) override { ::close(fd); }
    int lock(int fd) override { return KernelPpdev::instance().lock(fd); }
    int claim(int, bool exclusive) override
    {
        claims.emplace_back(exclusive ? "exclusive" : "shared");
        return exclusive ? exclusiveClaim : sharedClaim;
    }
    // Only noted. Giving back the lock and the descriptor is left to the real close.
    void release(int fd) override { released.push_back(fd); }
    int writeData(int, std::uint8_t value) override
    {
        writes.emplace_back('D', value);
        return writeError;
    }
    int writeControl(int, std::uint8_t value) override
    {
        writes.emplace_back('C', value);
        return writeError;
    }
};

// Whether another open file of `device` gets the lock now.
bool lockIsFree(const std::string &device)
{
    // An flock lock belongs to the open file and not to the process. A fresh open therefore
    // competes with the port's own lock even within this one process, which a duplicated
    // descriptor would not.
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Does not wait, so a held lock shows up as false instead of hanging the test. The close that
    // follows drops the lock again if it was won.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The iterator's own descriptor is counted too. The number is therefore only good for comparing
// with another call of this function, where the surplus cancels out.
int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Whether the listing exists and whether the port is in it are separate fields, because they lead
// to different answers: a port missing from an existing listing does not exist, while without a
// listing nothing can be said about it.
struct ClaimCase {
    const char *name;
    bool deviceExists;
    int openError;
    bool lockedElsewhere; // another program of ours holds the device
    int exclusiveClaim;
    int sharedClaim;
    const char *active; // the kernel's devices/active; nullptr: port not listed
    bool listing; // /proc/sys/dev/parport exists
    OpenFailure failure;
    bool shared;
    std::vector<std::string> claims;
    const char *error; // after the device's path
};

void PrintTo(const ClaimCase &c, std::ostream *os)
{
    *os << c.name;
}

class PpdevClaim : public ::testing::TestWithParam<ClaimCase> { };

// One body serves both outcomes. A refusal must leave neither descriptor nor lock behind and
// release nothing, as nothing was claimed. A success must hold the lock for as long as the port
// lives and let go of everything with it.
TEST_P(PpdevClaim, TakesThePortOrSaysWhyNot)
{
    const ClaimCase &c = GetParam();
    test::TempDir dir;
    const SystemRoots roots {dir.path() / "proc", dir.path() / "dev"};
    // Made even when the port is not listed, so that "no such port" can be told from "no listing".
    if (c.listing)
        std::filesystem::create_directories(parportListing(roots));
    if (c.active)
        dir.write("proc/sys/dev/parport/parport0/devices/active", std::string(c.active) + "\n");
    const std::string device = (roots.dev / "parport0").native();
    if (c.deviceExists)
        dir.write("dev/parport0", "");

    int other = -1;
    if (c.lockedElsewhere) {
        // A second open of the same file stands in for the other program. The device file has to
        // exist by now, so this comes after it is written.
        other = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    }
    FakeKernel kernel;
    kernel.openError = c.openError;
    kernel.exclusiveClaim = c.exclusiveClaim;
    kernel.sharedClaim = c.sharedClaim;
    // Taken after the other program's descriptor is opened, and compared before that one is
    // closed, so it is in both counts.
    const int descriptorsBefore = openDescriptors();

    OpenResult result = PpdevPort::open(device, roots, kernel);

    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(kernel.claims, c.claims);
    if (c.failure != OpenFailure::None) {
        EXPECT_EQ(result.port, nullptr);
        EXPECT_EQ(result.error, device + c.error);
        EXPECT_EQ(openDescriptors(), descriptorsBefore) << "nothing left open";
        EXPECT_TRUE(kernel.released.empty());
        // Has to come before the lock check below, as this descriptor would otherwise still hold
        // the lock and the port would look kept.
        if (other >= 0)
            ::close(other);
        if (c.deviceExists) {
            EXPECT_TRUE(lockIsFree(device)) << "a refused port is not kept locked";
        }
        return;
    }

    ASSERT_NE(result.port, nullptr);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.shared, c.shared);
    EXPECT_FALSE(lockIsFree(device)) << "locked while ours";
    // Destroying the port is the only way to give it back: it releases the claim once and closes
    // the descriptor, which frees the lock.
    result.port.reset();
    EXPECT_EQ(kernel.released.size(), 1u);
    EXPECT_TRUE(lockIsFree(device)) << "let go with the port";
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

const std::vector<std::string> kExclusive = {"exclusive"};
// The exclusive claim comes first, and the shared one follows only if that was answered with ENXIO
// and no other driver is named as holder.
const std::vector<std::string> kBoth = {"exclusive", "shared"};

// ENXIO alone does not say who is in the way, so the listing decides. With "lp" active the answer
// is busy at once; with "none" a shared claim is tried. If that gets ENXIO too, "none" means an
// exclusive holder elsewhere, an unlisted port means missing, and no listing leaves the plain
// error text. Other errors, such as EINVAL or a timeout, end the attempt without a shared claim.
// In the locked row no claim is made at all, since our own lock is asked first.
const ClaimCase kClaimCases[] = {
    {"Free", true, 0, false, 0, 0, "none", true, OpenFailure::None, false, kExclusive, ""},
    {"LockedByAnotherProgram", true, 0, true, 0, 0, "ppdev0", true, OpenFailure::Busy, false, {},
        ": in use by another program"},
    {"HeldByAnotherDriver", true, 0, false, ENXIO, 0, "lp", true, OpenFailure::Busy, false, kExclusive, ": held by lp"},
    {"Missing", false, 0, false, 0, 0, nullptr, true, OpenFailure::Missing, false, {}, ": No such file or directory"},
    {"NoAccess", true, EACCES, false, 0, 0, "none", true, OpenFailure::NoAccess, false, {}, ": Permission denied"},
    {"Refused", true, 0, false, EINVAL, 0, "none", true, OpenFailure::Refused, false, kExclusive,
        ": PPCLAIM: Invalid argument"},
    {"SharedOnly", true, 0, false, ENXIO, 0, "none", true, OpenFailure::None, true, kBoth, ""},
    {"TakenExclusivelyElsewhere", true, 0, false, ENXIO, ENXIO, "none", true, OpenFailure::Busy, false, kBoth,
        ": taken for exclusive use by another program"},
    {"NoSuchPort", true, 0, false, ENXIO, ENXIO, nullptr, true, OpenFailure::Missing, false, kBoth,
        ": no such parallel port"},
    {"NoListingToTell", true, 0, false, ENXIO, ENXIO, nullptr, false, OpenFailure::Refused, false, kBoth,
        ": PPCLAIM: No such device or address"},
    {"ClaimDoesNotFinish", true, 0, false, ETIMEDOUT, 0, "none", true, OpenFailure::Busy, false, kExclusive,
        ": PPCLAIM did not finish: another program holds the port"},
    {"SharedClaimDoesNotFinish", true, 0, false, ENXIO, ETIMEDOUT, "none", true, OpenFailure::Busy, false, kBoth,
        ": PPCLAIM did not finish: another program holds the port"},
};

INSTANTIATE_TEST_SUITE_P(Inpout32, PpdevClaim, ::testing::ValuesIn(kClaimCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Inpout32PpdevPort, WritesGoToTheClaimedPortAndSayTheirFailure)
{
    test::TempDir dir;
    const auto device = dir.write("dev/parport0", "").native();
    // Declared before the result, so it is destroyed after it: the port still calls release on it
    // when it goes.
    FakeKernel kernel;
    OpenResult result = PpdevPort::open(device, {dir.path() / "proc", dir.path() / "dev"}, kernel);
    ASSERT_NE(result.port, nullptr);
    EXPECT_EQ(result.port->writeData(0xA5), 0);
    EXPECT_EQ(result.port->writeControl(0x1F), 0);
    // The port keeps using this same object, so the change takes effect on the port that is
    // already open.
    kernel.writeError = EIO;
    EXPECT_EQ(result.port->writeData(1), EIO);
    EXPECT_EQ(result.port->writeControl(2), EIO);
    // Data passes with all eight bits, while control is cut to its low four: 0x1F arrives as 0x0F.
    // Refused writes are in the list too.
    const std::vector<std::pair<char, int>> expected = {{'D', 0xA5}, {'C', 0x0F}, {'D', 1}, {'C', 2}};
    EXPECT_EQ(kernel.writes, expected);
}

// The line end is cut off. "none" is an answer of its own, a listed port without a holder, and
// differs from the empty result for a port that has no such file.
TEST(Inpout32ActiveDevice, ReadsTheKernelsHolder)
{
    test::TempDir dir;
    const SystemRoots roots {dir.path() / "proc", dir.path() / "dev"};
    dir.write("proc/sys/dev/parport/parport0/devices/active", "none\n");
    dir.write("proc/sys/dev/parport/parport1/devices/active", "ppdev1\n");
    EXPECT_EQ(activeDevice(roots, "parport0"), "none");
    EXPECT_EQ(activeDevice(roots, "parport1"), "ppdev1");
    EXPECT_EQ(activeDevice(roots, "parport2"), std::nullopt);
}

TEST(Inpout32BoundedCall, ReturnsWhatTheCallReturns)
{
    // The time is an upper limit and not a wait, so a generous one costs nothing when the call
    // returns at once.
    EXPECT_EQ(callWithin(std::chrono::milliseconds(5000), [] { return 0; }), 0);
    EXPECT_EQ(callWithin(std::chrono::milliseconds(5000), [] { return ENXIO; }), ENXIO);
}

TEST(Inpout32BoundedCall, GivesUpACallThatDoesNotReturn)
{
    EXPECT_EQ(callWithin(std::chrono::milliseconds(50),
                  [] {
                      // pause returns after a handled signal, hence the loop. The return after it
                      // is not reached but gives the lambda its int result.
                      for (;;)
                          ::pause();
                      return 0;
                  }),
        ETIMEDOUT);
}

// A program started with SIGCHLD ignored (some service managers and shells
// leave it so) has its children reaped by the kernel: no exit status ever
// reaches it, and the answer must still come.
class ChildSignalIgnored {
public:
    // The setting holds for the whole process, so the old one is kept and put back at the end of
    // the scope; later tests would otherwise run with it.
    ChildSignalIgnored()
    {
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGCHLD, &ignore, &m_before);
    }
    ~ChildSignalIgnored() { ::sigaction(SIGCHLD, &m_before, nullptr); }
    // A copy would restore the old setting a second time, at a moment nobody expects.
    ChildSignalIgnored(const ChildSignalIgnored &) = delete;
    ChildSignalIgnored &operator=(const ChildSignalIgnored &) = delete;

private:
    struct sigaction m_before { };
};

TEST(Inpout32BoundedCall, AnswersWithTheChildSignalIgnored)
{
    const ChildSignalIgnored ignored;
    for (const int answer : {0, ENXIO, EBUSY}) {
        EXPECT_EQ(callWithin(std::chrono::milliseconds(5000), [answer] { return answer; }), answer);
    }
    // The limit has to work in this state as well, not just the normal return.
    EXPECT_EQ(callWithin(std::chrono::milliseconds(50),
                  [] {
                      for (;;)
                          ::pause();
                      return 0;
                  }),
        ETIMEDOUT);
}

// A claim is only of use if it holds for the descriptor of the caller. Here a write made inside
// the call must end up in the file opened outside it. O_CLOEXEC does not get in the way, as it
// closes on exec and not on fork.
TEST(Inpout32BoundedCall, SharesOurOpenFiles)
{
    test::TempDir dir;
    const auto file = dir.write("shared", "");
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // errno is read inside the call and handed back as its result, because the caller's own errno
    // need not change.
    EXPECT_EQ(callWithin(std::chrono::milliseconds(5000), [fd] { return ::write(fd, "x", 1) == 1 ? 0 : errno; }), 0);
    ::close(fd);
    EXPECT_EQ(test::readFile(file), "x");
}

} // namespace
} // namespace inpout32
