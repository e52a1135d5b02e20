// Loads of hostile 10 MB files through TIniFile: the file is read, the
// sections are indexed by the first lookup, and a few keys are read. The
// counter peak_rss_per_file_byte is the growth of the peak resident memory
// during one such load, divided by the file's size.
#include "HostileFiles.h"
#include "PeakMemory.h"

#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void loadAndLook(const QString &path)
{
    const TIniFile ini(path);
    benchmark::DoNotOptimize(ini.SectionExists(u"General"_s));
    benchmark::DoNotOptimize(ini.ReadInteger(u"General"_s, u"Number channel"_s, -1));
    benchmark::DoNotOptimize(ini.ReadString(u"Channel 1"_s, u"Duration"_s, u"1"_s));
    benchmark::DoNotOptimize(ini.ReadString(u"a"_s, u"k"_s, QString()));
}

void BM_LoadHostile(benchmark::State &state, const profilebench::HostileFile *file)
{
    const QByteArray bytes = file->make();
    const QString path = profilebench::benchFile(QString::fromLatin1(file->name), bytes);

    // Peak memory of one load, measured apart from the timed runs.
    double growth = -1;
    profilebench::settleHeap();
    if (profilebench::resetPeak()) {
        const auto before = profilebench::residentBytes();
        loadAndLook(path);
        growth = double(profilebench::peakResidentBytes() - before);
    }

    for (auto _ : state)
        loadAndLook(path);

    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["peak_rss_per_file_byte"] = growth < 0 ? -1 : growth / double(bytes.size());
}

const int registered = [] {
    for (const auto &file : profilebench::hostileFiles()) {
        benchmark::RegisterBenchmark((std::string("BM_LoadHostile/") + file.name).c_str(), BM_LoadHostile, &file)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    return 0;
}();

} // namespace
