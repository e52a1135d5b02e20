// A full project of 104 channels: LoadProject's reads (General, then four
// keys of each channel) and SaveProject's writes (the count, then for each
// channel an erase and four writes), then the save to disk.
#include "HostileFiles.h"

#include "platform/IniFile.h"
#include "platform/StrToInt.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kChannels = 104;

QString channelSection(int n)
{
    return u"Channel "_s + QString::number(n);
}

void writeProject(TIniFile &ini)
{
    ini.WriteString(u"General"_s, u"Number channel"_s, QString::number(kChannels));
    for (int n = 1; n <= kChannels; ++n) {
        const QString section = channelSection(n);
        if (ini.SectionExists(section))
            ini.EraseSection(section);
        ini.WriteString(section, u"Duration"_s, QString::number(10 + n));
        ini.WriteString(section, u"Start"_s, QString::number(n - 1));
        ini.WriteString(section, u"Delay"_s, QString::number(n % 7));
        ini.WriteString(section, u"Active"_s, n % 5 ? u"1"_s : u"0"_s);
    }
}

QString projectFile()
{
    static const QString path = [] {
        QString p = profilebench::benchDir() + u"/project104.lpt"_s;
        TIniFile ini(p);
        writeProject(ini);
        ini.UpdateFile();
        return p;
    }();
    return path;
}

void BM_LoadProject104(benchmark::State &state)
{
    const QString path = projectFile();
    for (auto _ : state) {
        const TIniFile ini(path);
        if (!ini.SectionExists(u"General"_s))
            state.SkipWithError("no General");
        const int count = ini.ReadInteger(u"General"_s, u"Number channel"_s, -1);
        qint64 sum = 0;
        for (int n = 1; n <= count; ++n) {
            const QString section = channelSection(n);
            sum += StrToIntDef(ini.ReadString(section, u"Duration"_s, u"1"_s), 0);
            sum += StrToIntDef(ini.ReadString(section, u"Start"_s, QString::number(n - 1)), 0);
            sum += StrToIntDef(ini.ReadString(section, u"Delay"_s, u"0"_s), 0);
            sum += ini.ReadInteger(section, u"Active"_s, 1);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LoadProject104)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Everything but the disk: load, 1 + 104 * (erase + 4 writes), serialise.
void BM_SaveProject104InMemory(benchmark::State &state)
{
    const QString path = projectFile();
    for (auto _ : state) {
        TIniFile ini(path);
        writeProject(ini);
        benchmark::DoNotOptimize(ini.Document().toBytes());
    }
}
BENCHMARK(BM_SaveProject104InMemory)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same with UpdateFile: temporary file, fsync, rename. The flush to disk
// dominates and depends on the file system ($LPT_BENCH_DIR chooses it).
void BM_SaveProject104(benchmark::State &state)
{
    const QString path = projectFile();
    for (auto _ : state) {
        TIniFile ini(path);
        writeProject(ini);
        ini.UpdateFile();
    }
}
BENCHMARK(BM_SaveProject104)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Saving a project over a 10 MB file that is no project: every section the
// project writes is new and goes at the end, so no edit moves anything the
// file held. Many distinct sections, one name repeated, and the same bytes as
// a single comment block, which has nothing to index.
QByteArray commentBlock()
{
    return QByteArray(";") + QByteArray(profilebench::kHostileSize - 3, 'c') + "\r\n";
}

// The project first, then the many distinct sections: each channel's erase
// moves every name after it, the worst a save can ask of the index.
QByteArray projectThenDistinctSections()
{
    QFile project(projectFile());
    if (!project.open(QIODevice::ReadOnly))
        return {};
    for (const auto &file : profilebench::hostileFiles()) {
        if (std::string_view(file.name) == "tinySectionsDistinct")
            return project.readAll() + file.make();
    }
    return {};
}

void BM_SaveProject104Over(benchmark::State &state, const char *name, QByteArray (*make)())
{
    const QString path = profilebench::benchFile(u"over-"_s + QString::fromLatin1(name), make());
    for (auto _ : state) {
        state.PauseTiming();
        TIniFile ini(path);
        state.ResumeTiming();
        writeProject(ini);
        benchmark::DoNotOptimize(ini.Document().toBytes());
    }
}

const int registeredOver = [] {
    std::vector<std::pair<const char *, QByteArray (*)()>> files
        = {{"commentBlock", &commentBlock}, {"projectThenTinySectionsDistinct", &projectThenDistinctSections}};
    for (const auto &file : profilebench::hostileFiles()) {
        if (std::string_view(file.name).starts_with("tinySections"))
            files.emplace_back(file.name, file.make);
    }
    for (const auto &[name, make] : files) {
        benchmark::RegisterBenchmark(
            (std::string("BM_SaveProject104Over/") + name).c_str(), BM_SaveProject104Over, name, make)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    return 0;
}();

} // namespace
