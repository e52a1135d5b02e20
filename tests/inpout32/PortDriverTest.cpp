// What Out32 does per call: route to the backend and append one trace line,
// with a driven clock instead of the real one.
#include "PortDriver.h"
#include "TempDir.h"
#include "TraceLine.h"
#include "inpout32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace inpout32 {
namespace {

// Other tests build their expected trace files with formatTraceLine(), so its exact text is pinned
// here: three decimal fields split by single spaces and ended by one newline.
TEST(Inpout32TraceLine, DecimalMicrosecondsAddressValue)
{
    struct Case {
        std::uint64_t micros;
        int address;
        int value;
        const char *line;
    };
    // The last row takes the extremes: the time must be printed as unsigned 64-bit, while address
    // and value keep their minus signs.
    const Case cases[] = {
        {0, 888, 2, "0 888 2\n"},
        {1234567, 890, 0, "1234567 890 0\n"},
        {10000, 888, 255, "10000 888 255\n"},
        {42, 889, 1, "42 889 1\n"},
        {UINT64_MAX, -1, -32768, "18446744073709551615 -1 -32768\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatTraceLine(c.micros, c.address, c.value), c.line);
}

TEST(Inpout32TraceFile, AppendsToWhatIsThere)
{
    test::TempDir dir;
    const auto file = dir.write("trace", "1 888 0\n");
    {
        // The inner scope destroys the TraceFile before the last check, while the check inside it
        // reads the file with the trace still open. A line held back in a buffer would fail the
        // inner one.
        TraceFile trace;
        ASSERT_EQ(trace.open(file.native()), "");
        trace.append("2 890 1\n");
        EXPECT_EQ(test::readFile(file), "1 888 0\n2 890 1\n") << "on disk before the next call";
        trace.append("3 890 0\n");
    }
    EXPECT_EQ(test::readFile(file), "1 888 0\n2 890 1\n3 890 0\n");
}

TEST(Inpout32TraceFile, UnopenableFileSaysWhy)
{
    test::TempDir dir;
    TraceFile trace;
    const std::string path = (dir.path() / "no-such-dir" / "trace").native();
    // open() returns an empty string on success and the path with the system's reason on failure.
    EXPECT_EQ(trace.open(path), path + ": No such file or directory");
    EXPECT_FALSE(trace.isOpen());
    trace.append("1 888 0\n"); // harmless
}

// Records what reached the "port"; from the write numbered `failFrom` on
// (counting from 0), the port refuses with EIO.
class RecordingPort final : public PortBackend {
public:
    RecordingPort(std::vector<std::pair<char, int>> *log, std::size_t failFrom) : m_log(log), m_failFrom(failFrom) { }
    int writeData(std::uint8_t v) override { return record('D', v); }
    int writeControl(std::uint8_t v) override { return record('C', v); }

private:
    int record(char what, int v)
    {
        // The write is logged before the size is compared, so a refused write shows in the log
        // too. With failFrom 2, the first two writes leave sizes 1 and 2 and succeed; the third
        // makes it 3 and returns EIO.
        m_log->emplace_back(what, v);
        return m_log->size() > m_failFrom ? EIO : 0;
    }

    // Borrowed from the fixture, which must outlive the port.
    std::vector<std::pair<char, int>> *m_log;
    std::size_t m_failFrom;
};

// Drivers from make() hold lambdas that capture this fixture's address, so it must stay in place
// and outlive them. The tests declare it before the driver, which is therefore destroyed first.
struct SessionFixture {
    test::TempDir dir;
    // Built from dir, so it has to be declared after it. Roots inside the temporary folder keep
    // the machine's own ports out of the results.
    SystemRoots roots {dir.path() / "proc", dir.path() / "dev"};
    std::uint64_t now = 0;
    std::vector<std::string> reports;
    std::vector<std::pair<char, int>> portLog;
    // Copied into the port when the opener runs, so set it before make(). The default lets every
    // write succeed.
    std::size_t failFrom = SIZE_MAX;

    std::unique_ptr<PortDriver> make(Settings settings, bool portClaims)
    {
        // portClaims is captured by value because the driver may keep the opener after make()
        // returns; the other state is reached through this.
        const PortOpener opener = [this, portClaims](const std::string &device) {
            if (portClaims)
                return OpenResult {std::make_unique<RecordingPort>(&portLog, failFrom), {}};
            return OpenResult {nullptr, device + ": Permission denied", OpenFailure::NoAccess};
        };
        return std::make_unique<PortDriver>(
            settings, roots, opener, [this] { return now; },
            [this](const std::string &line) { reports.push_back(line); });
    }
};

TEST(Inpout32PortDriver, TracesEveryCallWithItsTime)
{
    SessionFixture f;
    const auto trace = f.dir.path() / "trace";
    // The settings are, in order, the port choice, the trace file and the state file.
    auto driver = f.make({"sim", trace.native(), {}}, false);

    const std::tuple<std::uint64_t, int, int> calls[] = {
        {5, 888, 2},
        {7, 890, 1},
        {10007, 890, 0},
        {10010, 888, 1},
        {10011, 890, 2},
        {20011, 890, 0},
        {20020, 632, 9},
    };
    std::string expected;
    for (const auto &[t, address, value] : calls) {
        f.now = t;
        driver->out(address, value);
        expected += formatTraceLine(t, address, value);
        // Reading the file back after each call proves that the line is there by the time out()
        // returns, not only once the driver is destroyed.
        EXPECT_EQ(test::readFile(trace), expected);
    }
    ASSERT_TRUE(driver->simulated());
    // Value 2 went out with control 1, then number 1 with control 2, so latch 1 holds 2. The call
    // to 632 is traced but leaves this latch alone.
    EXPECT_EQ(driver->sim()->board().latches()[1], 2);
    EXPECT_EQ(f.reports, std::vector<std::string> {"inpout32: using simulated board (INPOUT32_PORT=sim)\n"});
}

TEST(Inpout32PortDriver, RealPortGetsOnlyTheTwoRegisters)
{
    SessionFixture f;
    auto driver = f.make({"", {}, {}}, true);
    ASSERT_FALSE(driver->simulated());
    // Values are narrowed on the way: 0x1AB reaches the data register as 0xAB, and 0x13 reaches
    // control as 0x3. Addresses 889 and 891 must leave nothing in the log.
    for (const auto &[address, value] : {std::pair {888, 0x1AB}, {890, 0x13}, {889, 7}, {891, 1}, {888, 0}, {890, 0}})
        driver->out(address, value);
    const std::vector<std::pair<char, int>> expected = {{'D', 0xAB}, {'C', 0x3}, {'D', 0}, {'C', 0}};
    EXPECT_EQ(f.portLog, expected);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].rfind("inpout32: using parallel port ", 0), 0u) << f.reports[0];
}

TEST(Inpout32PortDriver, LoadTimeProblemsAreReportedOnceEach)
{
    SessionFixture f;
    const std::string badTrace = (f.dir.path() / "none" / "trace").native();
    const std::string badState = (f.dir.path() / "none" / "state").native();
    auto driver = f.make({"", badTrace, badState}, false);
    // The order matters as well: backend first, then the state file, then the trace. The backend
    // line names the state file even though it cannot be written.
    const std::vector<std::string> expected = {
        "inpout32: using simulated board (no parallel port could be claimed: " + (f.roots.dev / "parport0").native()
            + ": Permission denied); latch values in " + badState + "\n",
        "inpout32: cannot write INPOUT32_SIM_STATE file " + badState + ": No such file or directory\n",
        "inpout32: cannot open INPOUT32_TRACE file " + badTrace + ": No such file or directory; not tracing\n",
    };
    EXPECT_EQ(f.reports, expected);
    driver->out(888, 1);
    driver->out(890, 1);
    EXPECT_EQ(f.reports.size(), expected.size()) << "writes report nothing";
}

TEST(Inpout32PortDriver, StateFileShowsTheBoardFromLoad)
{
    SessionFixture f;
    const auto state = f.dir.path() / "state";
    auto driver = f.make({"sim", {}, state.native()}, false);
    // Nothing has been written yet, so the file must be published while the driver is being
    // constructed.
    EXPECT_EQ(test::readFile(state), "0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    for (const auto &[address, value] : {std::pair {888, 129}, {890, 1}, {890, 0}, {888, 0}, {890, 2}, {890, 0}})
        driver->out(address, value);
    EXPECT_EQ(test::readFile(state), "129 0 0 0 0 0 0 0 0 0 0 0 0\n");
}

TEST(Inpout32PortDriver, ConcurrentCallsKeepLinesWhole)
{
    SessionFixture f;
    const auto trace = f.dir.path() / "trace";
    auto driver = f.make({"sim", trace.native(), {}}, false);
    constexpr int kThreads = 4;
    constexpr int kCalls = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&driver, t] {
            // The value encodes its origin: call 42 of thread 3 writes 3042. This works only while
            // kCalls is at most 1000.
            for (int i = 0; i < kCalls; ++i)
                driver->out(888, t * 1000 + i);
        });
    }
    for (auto &thread : threads)
        thread.join();

    std::istringstream lines(test::readFile(trace));
    std::vector<int> next(kThreads, 0);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::uint64_t micros = 0;
        int address = 0;
        int value = 0;
        std::string rest;
        ASSERT_TRUE(fields >> micros >> address >> value) << line;
        ASSERT_FALSE(fields >> rest) << line;
        EXPECT_EQ(address, 888);
        const int thread = value / 1000;
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        // Lines of different threads may interleave freely, but each thread's counter must advance
        // by one, so a lost, repeated or swapped line shows up here. The total below catches lines
        // missing at a thread's end.
        EXPECT_EQ(value % 1000, next[static_cast<std::size_t>(thread)]++) << "each thread's calls in order";
        ++count;
    }
    EXPECT_EQ(count, kThreads * kCalls);
}

Inpout32Description describe(PortDriver &driver)
{
    // Zeroed first, so that a field describe() leaves alone reads as 0 or as an empty text.
    Inpout32Description d {};
    driver.describe(d);
    return d;
}

TEST(Inpout32PortDriver, DescribesTheRealPort)
{
    SessionFixture f;
    auto driver = f.make({"", {}, {}}, true);
    const Inpout32Description d = describe(*driver);
    EXPECT_EQ(d.backend, INPOUT32_BACKEND_PORT);
    EXPECT_EQ(d.reason, INPOUT32_REASON_NONE);
    EXPECT_EQ(d.shared, 0);
    EXPECT_EQ(d.writeFailures, 0u);
    EXPECT_EQ(std::string(d.device), (f.roots.dev / "parport0").native());
    // Nothing is put under the proc root, so the driver finds no listed port and falls back to
    // parport0.
    EXPECT_EQ(std::string(d.detail), "INPOUT32_PORT unset; the kernel lists no parallel port, trying parport0");
    EXPECT_EQ(std::string(d.writeError), "");
}

TEST(Inpout32PortDriver, DescribesTheSimulatedBoardAndWhy)
{
    SessionFixture f;
    auto driver = f.make({"ppdev", {}, {}}, false);
    const Inpout32Description d = describe(*driver);
    const std::string device = (f.roots.dev / "parport0").native();
    EXPECT_EQ(d.backend, INPOUT32_BACKEND_SIMULATED);
    EXPECT_EQ(d.reason, INPOUT32_REASON_NO_ACCESS);
    // The device that was refused is still named, although the simulated board is in use.
    EXPECT_EQ(std::string(d.device), device);
    EXPECT_EQ(std::string(d.detail), "INPOUT32_PORT=ppdev, but " + device + ": Permission denied");
}

TEST(Inpout32PortDriver, FailingWritesAreReportedOnceAndCounted)
{
    SessionFixture f;
    f.failFrom = 2;
    auto driver = f.make({"", {}, {}}, true);
    // Drops the line reported at load, leaving only what the writes cause.
    f.reports.clear();
    for (const auto &[address, value] : {std::pair {888, 1}, {890, 1}, {890, 0}, {888, 0}, {890, 2}})
        driver->out(address, value);
    EXPECT_EQ(f.portLog.size(), 5u) << "every write still reaches the port";
    const std::string device = (f.roots.dev / "parport0").native();
    const std::vector<std::string> expected = {
        "inpout32: control write to " + device + ": Input/output error; further failures are counted, not reported\n"};
    EXPECT_EQ(f.reports, expected);
    const Inpout32Description d = describe(*driver);
    // Of the five writes, those numbered 2, 3 and 4 fail: control, data, control. One report
    // covers all three, and the backend stays the port instead of switching to the simulated
    // board.
    EXPECT_EQ(d.writeFailures, 3u);
    EXPECT_EQ(std::string(d.writeError), "control write to " + device + ": Input/output error");
    EXPECT_EQ(d.backend, INPOUT32_BACKEND_PORT);
}

TEST(Inpout32PortDriver, LongTextsAreCutToTheirField)
{
    SessionFixture f;
    const std::string longName(1000, 'x');
    auto driver = f.make({"ppdev:/" + longName, {}, {}}, false);
    const Inpout32Description d = describe(*driver);
    // One byte of each field is kept for the terminating NUL, which the std::string conversion
    // relies on to stop. The detail text contains the device name, so it overflows its field as
    // well.
    EXPECT_EQ(std::string(d.device), ("/" + longName).substr(0, sizeof d.device - 1));
    EXPECT_EQ(std::string(d.detail).size(), sizeof d.detail - 1);
}

} // namespace
} // namespace inpout32
