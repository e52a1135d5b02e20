// The built libinpout32.so as the program meets it: loaded with dlopen() in
// a child process whose environment picks the backend and the trace.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the probe program in a child process for each load of the library, so every load starts
// with fresh library state and an environment chosen by the test. The child's output goes to files
// in a temporary directory and is read back once it has ended, together with the trace and state
// files that the library was told to write. Tests compare these texts exactly, so a changed
// message in the library needs a change here. The export test is different: it reads the library
// file as ELF data and does not load it.
extern char **environ;

namespace inpout32 {
namespace {

// An LPT_BUILD_DIR that is set but empty counts as unset, and the path compiled in is used.
std::string libraryPath()
{
    if (const char *build = std::getenv("LPT_BUILD_DIR"); build && *build)
        return std::string(build) + "/lib/libinpout32.so";
    return INPOUT32_LIBRARY_PATH;
}

struct ProbeRun {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string stdoutText; // the description
    std::string stderrText;
};

// Runs the probe with our environment minus every INPOUT32_* variable, plus
// Runs the probe with our environment minus every INPOUT32_* variable, plus
// `env`; the Out32 calls are (address, value) pairs. A launcher (a command
// and its options, found on PATH) may run it. Its standard error goes to
// `stderrFd` when given (and is not read back), else to a file. A probe that
// has not ended after a generous while is killed and fails the test: the
// library must never hang the program.
ProbeRun runProbe(const test::TempDir &dir, const std::vector<std::string> &env,
    const std::vector<std::pair<int, int>> &calls, const std::vector<std::string> &launcher = {}, int stderrFd = -1)
{
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "INPOUT32_", 9) != 0)
            environment.emplace_back(*e);
    }
    environment.insert(environment.end(), env.begin(), env.end());

    std::vector<std::string> args = launcher;
    args.insert(args.end(), {INPOUT32_PROBE_PATH, libraryPath()});
    for (const auto &[address, value] : calls) {
        args.push_back(std::to_string(address));
        args.push_back(std::to_string(value));
    }

    const auto toPointers = [](std::vector<std::string> &strings) {
        std::vector<char *> pointers;
        for (auto &s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        return pointers;
    };
    auto argv = toPointers(args);
    auto envp = toPointers(environment);

    const std::string outFile = (dir.path() / "probe.stdout").native();
    const std::string errFile = (dir.path() / "probe.stderr").native();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (stderrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    ProbeRun run;
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 2000 && ended == 0; ++waited) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0)
            ::usleep(10000);
    }
    if (ended == 0) {
        ADD_FAILURE() << "the probe did not end: the library hangs";
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return run;
    }
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.stdoutText = test::readFile(outFile);
    if (stderrFd < 0)
        run.stderrText = test::readFile(errFile);
    return run;
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct TraceEntry {
    unsigned long long micros;
    int address;
    int value;
};

std::vector<TraceEntry> readTrace(const std::filesystem::path &file)
{
    std::vector<TraceEntry> entries;
    for (const auto &line : linesOf(test::readFile(file))) {
        std::istringstream fields(line);
        TraceEntry e {};
        std::string rest;
        EXPECT_TRUE(fields >> e.micros >> e.address >> e.value) << line;
        // Reading a fourth field must fail. Thus "12 888 2" is accepted and "12 888 2 x" is
        // reported.
        EXPECT_FALSE(fields >> rest) << line;
        entries.push_back(e);
    }
    return entries;
}

const std::vector<std::pair<int, int>> kChannelTenOn = {{888, 2}, {890, 1}, {890, 0}, {888, 1}, {890, 2}, {890, 0}};

// The expected backend line stops before the state file's path, which is known only once the test
// has its temporary directory; the test appends it.
struct LoadCase {
    const char *name;
    const char *port; // nullptr: INPOUT32_PORT not set
    std::string expectedBackendLine;
    std::string expectedDescription; // the probe's first line of it
};

void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoadedLibrary : public ::testing::TestWithParam<LoadCase> { };

TEST_P(LoadedLibrary, ReportsBackendOnceAndTracesEveryCall)
{
    const LoadCase &c = GetParam();
    test::TempDir dir;
    const auto trace = dir.path() / "trace";
    const auto state = dir.path() / "state";
    std::vector<std::string> env = {"INPOUT32_TRACE=" + trace.native(), "INPOUT32_SIM_STATE=" + state.native()};
    if (c.port)
        env.push_back(std::string("INPOUT32_PORT=") + c.port);

    auto calls = kChannelTenOn;
    calls.emplace_back(632, 5); // another port: traced, not decoded
    const ProbeRun run = runProbe(dir, env, calls);

    ASSERT_EQ(run.status, 0) << run.stderrText;
    // The whole list is compared, so a second message on stderr fails the test as well as a wrong
    // one.
    EXPECT_EQ(linesOf(run.stderrText), std::vector<std::string> {c.expectedBackendLine + state.native()});
    EXPECT_EQ(linesOf(run.stdoutText).at(0), c.expectedDescription);

    const auto entries = readTrace(trace);
    // The counts must agree before the loop below uses one index for both lists.
    ASSERT_EQ(entries.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(entries[i].address, calls[i].first) << i;
        EXPECT_EQ(entries[i].value, calls[i].second) << i;
        if (i > 0) {
            // Equal times are allowed, since two calls can fall within the same microsecond.
            EXPECT_GE(entries[i].micros, entries[i - 1].micros) << i;
        }
    }
    // The write of 5 to address 632 appears in the trace but must leave no mark here.
    EXPECT_EQ(test::readFile(state), "0 2 0 0 0 0 0 0 0 0 0 0 0\n");
}

// The cases need no parallel port: all three end on the simulated board (backend=1) and are told
// apart by their reason number and message.
const LoadCase kLoadCases[] = {
    {"Sim", "sim", "inpout32: using simulated board (INPOUT32_PORT=sim); latch values in ",
        "backend=1 reason=1 shared=0 failures=0 device="},
    {"NamedDeviceMissingIsSimulated", "ppdev:/nonexistent",
        "inpout32: using simulated board (INPOUT32_PORT=ppdev:/nonexistent, but /nonexistent: No such file or "
        "directory); latch values in ",
        "backend=1 reason=3 shared=0 failures=0 device=/nonexistent"},
    {"UnknownValueIsSimulated", "lpt1",
        "inpout32: using simulated board (unknown INPOUT32_PORT value \"lpt1\"; expected ppdev, ppdev:/dev/parportN or "
        "sim); latch values in ",
        "backend=1 reason=7 shared=0 failures=0 device="},
};

INSTANTIATE_TEST_SUITE_P(Inpout32, LoadedLibrary, ::testing::ValuesIn(kLoadCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Inpout32LoadedLibraryTrace, AppendsAcrossLoadsAndCountsFromEachLoad)
{
    test::TempDir dir;
    const auto trace = dir.path() / "trace";
    const std::vector<std::string> env = {"INPOUT32_PORT=sim", "INPOUT32_TRACE=" + trace.native()};
    ASSERT_EQ(runProbe(dir, env, {{888, 1}, {890, 1}}).status, 0);
    ASSERT_EQ(runProbe(dir, env, {{890, 0}}).status, 0);
    const auto entries = readTrace(trace);
    // Two calls from the first run and one from the second make 3, so index 2 is the second run's
    // write. A trace cut short at load would hold only 1.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].address, 890);
    EXPECT_EQ(entries[2].value, 0);
    // Microseconds from load: a fresh load starts near zero again, far below
    // the seconds of CLOCK_MONOTONIC since boot.
    for (const auto &e : entries)
        EXPECT_LT(e.micros, 60'000'000u);
}

TEST(Inpout32LoadedLibraryTrace, UnwritableTraceIsReportedAndWritesGoOn)
{
    test::TempDir dir;
    // The directory "missing" is never created, so opening the trace file fails.
    const std::string trace = (dir.path() / "missing" / "trace").native();
    const ProbeRun run = runProbe(dir, {"INPOUT32_PORT=sim", "INPOUT32_TRACE=" + trace}, kChannelTenOn);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // No state file is set in this run, so the first line ends without the "latch values in" part.
    const std::vector<std::string> expected = {
        "inpout32: using simulated board (INPOUT32_PORT=sim)",
        "inpout32: cannot open INPOUT32_TRACE file " + trace + ": No such file or directory; not tracing",
    };
    EXPECT_EQ(linesOf(run.stderrText), expected);
}

// Ignores SIGXFSZ for a scope, so that a child started in it meets its file
// size limit as short and refused writes instead of being killed.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() { m_previous = std::signal(SIGXFSZ, SIG_IGN); }
    ~FileSizeSignalIgnored() { std::signal(SIGXFSZ, m_previous); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    void (*m_previous)(int) = SIG_DFL;
};

struct FullTraceCase {
    const char *name;
    std::size_t room; // bytes the file may still grow by
};

void PrintTo(const FullTraceCase &c, std::ostream *os)
{
    *os << c.name;
}

// A FIFO where the library means a file of its own: opening it to write
// would wait for a reader that never comes. It is refused and said so; the
// load goes on.
struct FifoCase {
    const char *name;
    const char *fifo; // the name in the folder that is a FIFO
    const char *variable;
    const char *value; // the variable's value in the folder
    const char *expected; // the line on stderr; "%s" is the folder
};

void PrintTo(const FifoCase &c, std::ostream *os)
{
    *os << c.name;
}

class FullTrace : public ::testing::TestWithParam<FullTraceCase> { };

// The disk fills as the trace is written (a file size limit makes it exact):
// the file keeps whole lines only, the cut line is taken back, nothing is
// spliced onto it later, and standard error says once that the trace ends.
TEST_P(FullTrace, KeepsWholeLinesAndSaysOnceThatTheTraceIsIncomplete)
{
    test::TempDir dir;
    // Long enough that the limit leaves room for the probe's own output files.
    std::string before;
    for (int i = 1; i <= 400; ++i)
        before += std::to_string(i) + " 888 0\n";
    const auto trace = dir.write("trace", before);
    const std::string limit = "--fsize=" + std::to_string(before.size() + GetParam().room);
    const FileSizeSignalIgnored ignored;
    const ProbeRun run
        = runProbe(dir, {"INPOUT32_PORT=sim", "INPOUT32_TRACE=" + trace.native()}, kChannelTenOn, {"prlimit", limit});

    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::string after = test::readFile(trace);
    ASSERT_TRUE(after.starts_with(before));
    EXPECT_EQ(after.substr(before.size()), ""); // not even a piece of a line
    const std::vector<std::string> expected = {
        "inpout32: using simulated board (INPOUT32_PORT=sim)",
        "inpout32: cannot write INPOUT32_TRACE file " + trace.native() + ": "
            + (GetParam().room == 0 ? "File too large" : "a line was cut short (disk full or file size limit)")
            + "; the trace is incomplete, no longer tracing",
    };
    EXPECT_EQ(linesOf(run.stderrText), expected);
}

INSTANTIATE_TEST_SUITE_P(Inpout32, FullTrace,
    ::testing::Values(
        FullTraceCase {"NoRoomLeft", 0}, FullTraceCase {"RoomForOneByte", 1}, FullTraceCase {"RoomForMostOfALine", 6}),
    [](const auto &info) { return std::string(info.param.name); });

class FifoForAFile : public ::testing::TestWithParam<FifoCase> { };

TEST_P(FifoForAFile, IsRefusedWithoutWaiting)
{
    const FifoCase &c = GetParam();
    test::TempDir dir;
    const std::string folder = dir.path().native();
    ASSERT_EQ(::mkfifo((folder + "/" + c.fifo).c_str(), 0600), 0);
    const ProbeRun run
        = runProbe(dir, {"INPOUT32_PORT=sim", std::string(c.variable) + "=" + folder + "/" + c.value}, kChannelTenOn);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string expected = c.expected;
    for (std::size_t at; (at = expected.find("%s")) != std::string::npos;)
        expected.replace(at, 2, folder);
    EXPECT_EQ(linesOf(run.stderrText).back(), expected);
}

const FifoCase kFifoCases[] = {
    {"Trace", "trace", "INPOUT32_TRACE", "trace",
        "inpout32: cannot open INPOUT32_TRACE file %s/trace: not a regular file; not tracing"},
    // Each write makes a temporary of a new name: a FIFO at the old fixed
    // name is passed by, and the state is published all the same.
    {"SimStateTemporary", "board.tmp", "INPOUT32_SIM_STATE", "board",
        "inpout32: using simulated board (INPOUT32_PORT=sim); latch values in %s/board"},
};

INSTANTIATE_TEST_SUITE_P(Inpout32, FifoForAFile, ::testing::ValuesIn(kFifoCases),
    [](const auto &info) { return std::string(info.param.name); });

// A standard error that nobody reads, its pipe full: the library's line is
// lost, the load and the writes are not.
TEST(Inpout32LoadedLibraryStderr, ThatNobodyReadsHoldsNothingUp)
{
    test::TempDir dir;
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (::write(pipeFds[1], block.data(), block.size()) > 0) { }
    while (::write(pipeFds[1], block.data(), 1) > 0) { }
    // The probe gets the full pipe as it would a blocking standard error.
    ::fcntl(pipeFds[1], F_SETFL, ::fcntl(pipeFds[1], F_GETFL) & ~O_NONBLOCK);
    const auto trace = dir.path() / "trace";
    const ProbeRun run
        = runProbe(dir, {"INPOUT32_PORT=sim", "INPOUT32_TRACE=" + trace.native()}, kChannelTenOn, {}, pipeFds[1]);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readTrace(trace).size(), kChannelTenOn.size());
}

// The program finds its functions by name; nothing else may leak out of the library.
TEST(Inpout32LibraryExports, OnlyOut32AndPortDescriptionAreDefined)
{
    const std::string image = test::readFile(libraryPath());
    ASSERT_GE(image.size(), sizeof(ElfW(Ehdr)));
    ElfW(Ehdr) header;
    std::memcpy(&header, image.data(), sizeof header);
    ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    // The section table must lie within the file before it is copied: its start plus the number of
    // entries times the entry size may not pass the end.
    ASSERT_LE(header.e_shoff + std::size_t(header.e_shnum) * sizeof(ElfW(Shdr)), image.size());

    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    std::memcpy(sections.data(), image.data() + header.e_shoff, sections.size() * sizeof(ElfW(Shdr)));

    std::set<std::string> defined;
    for (const auto &section : sections) {
        // Only the dynamic symbol table counts, since that is where dlsym() finds names; the full
        // symbol table may list internal ones.
        if (section.sh_type != SHT_DYNSYM)
            continue;
        ASSERT_LT(section.sh_link, sections.size());
        // For a symbol table, sh_link is the index of the section that holds its names.
        const auto &strings = sections[section.sh_link];
        ASSERT_LE(section.sh_offset + section.sh_size, image.size());
        for (std::size_t off = 0; off + sizeof(ElfW(Sym)) <= section.sh_size; off += sizeof(ElfW(Sym))) {
            ElfW(Sym) symbol;
            std::memcpy(&symbol, image.data() + section.sh_offset + off, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are imports from other libraries, and local ones cannot be found
            // from outside; neither is an export.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            ASSERT_LT(strings.sh_offset + symbol.st_name, image.size());
            // st_name is an offset into the string table, and the name runs to the next NUL. The
            // string's own closing NUL ends the read at the end of the file at the latest.
            defined.insert(image.c_str() + strings.sh_offset + symbol.st_name);
        }
    }
    // Equality works both ways: an extra export fails, and so does a lost one.
    EXPECT_EQ(defined, (std::set<std::string> {"Out32", "PortDescription"}));
}

} // namespace
} // namespace inpout32
