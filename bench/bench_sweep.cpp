// Reading a 10,001-point sweep of one crystal (series and parallel resonance in one sweep, as an
// analyser takes it) and finding its measuring points. Goal: under 2 ms for both.
//
// Much of a run's time can go to fresh memory for the data (about 1.2 MB): glibc's malloc gives
// it back to the system between iterations, and a page fault is slow in some virtual machines.
// MALLOC_TRIM_THRESHOLD_=200000000 MALLOC_MMAP_THRESHOLD_=200000000 in the environment shows the
// reading and extraction alone.
//
// For the side-by-side figure with scikit-rf:
//   bench_sweep --write-sweep=/tmp/sweep10001.s1p
//   /usr/bin/python3 bench/skrf_read_time.py /tmp/sweep10001.s1p
#include "sweep/extract.h"
#include "sweep/touchstone.h"
#include "tests/sweep/synthetic_crystal.h"

#include "bench/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarvo::sweep;

constexpr int kPoints = 10001;

// The help picture's crystal, swept from 2 kHz below its series resonance to 2 kHz above its
// parallel resonance: about 1.8 Hz a step, some 330 points across the -45..+45 deg band.
std::string SweepText() {
    const auto crystal = synthetic::Crystal::Make(12996599, 31.16422, 5.0141894, 2.2654396);
    const double from = crystal.Branches[0].MotionalFrequency() - 2000;
    const double to = crystal.ParallelEstimate() + 2000;
    return synthetic::SweepFile(crystal, synthetic::Uniform(from, to, kPoints), Fixture::Reflection,
                                synthetic::Format::RI);
}

const std::string& Text() {
    static const std::string text = SweepText();
    return text;
}

void BM_ParseAndExtract(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Sweep> sweeps;
        sweeps.push_back(MakeSweep(ParseTouchstone(Text(), "sweep.s1p", 1), "sweep.s1p"));
        benchmark::DoNotOptimize(ExtractMeasuringPoints(sweeps));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_ParseAndExtract)->Unit(benchmark::kMillisecond);

// The same from the file on disk, as the batch command and the window read it.
void BM_ReadFileAndExtract(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "quarvo_bench_sweep.s1p";
    std::ofstream(path, std::ios::binary) << Text();
    for (auto _ : state) {
        std::vector<Sweep> sweeps;
        sweeps.push_back(MakeSweep(ReadTouchstone(path.string()), "sweep.s1p"));
        benchmark::DoNotOptimize(ExtractMeasuringPoints(sweeps));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadFileAndExtract)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseTouchstone(Text(), "sweep.s1p", 1));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ExtractOnly(benchmark::State& state) {
    const std::vector<Sweep> sweeps{
        MakeSweep(ParseTouchstone(Text(), "sweep.s1p", 1), "sweep.s1p")};
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtractMeasuringPoints(sweeps));
}
BENCHMARK(BM_ExtractOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kWrite = "--write-sweep=";
    if (argc == 2 && std::string_view(argv[1]).substr(0, kWrite.size()) == kWrite) {
        std::ofstream out(argv[1] + kWrite.size(), std::ios::binary);
        out << Text();
        return out ? 0 : 1;
    }
    return quarvo::bench::RunBenchmarks(argc, argv);
}
