// The fitted circuit. Goal: read, check and fit a 10,001-point sweep in under 5 ms, from the
// file's text to the verdict, as quarvo-batch does for each file.
#include "sweep/analysis.h"
#include "tests/sweep/synthetic_crystal.h"

#include <cstdlib>

#include "bench/run_benchmarks.h"

#include <benchmark/benchmark.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using namespace quarvo::sweep;
using synthetic::Crystal;
using synthetic::Measurement;

// A sweep file of the crystal from `belowFs` under fs to `aboveFa` over fa, with noise.
std::string SweepText(const Crystal& c, double belowFs, double aboveFa, int points, Measurement m) {
    const double fs = c.Branches[0].MotionalFrequency();
    return synthetic::Touchstone(
        synthetic::Measure(
            c, synthetic::Uniform(fs - belowFs, c.ParallelEstimate() + aboveFa, points), m),
        m);
}

Measurement Noisy(Fixture fixture, double db) {
    Measurement m;
    m.fixture = fixture;
    m.NoiseDb = db;
    return m;
}

void BM_ReadCheckAndFit(benchmark::State& state, const std::string& text, int ports) {
    AnalysisOptions options;
    options.What = Compute::Fit;
    for (auto _ : state) {
        const SweepAnalysis analysis =
            AnalyseSweepFiles({{"x", ParseTouchstone(text, "x", ports)}}, options);
        if (!analysis.Fit.Ok())
            state.SkipWithError(analysis.Fit.Error.c_str());
        benchmark::DoNotOptimize(analysis.Fit.Lm);
    }
}

void BM_Fit(benchmark::State& state, const std::string& text, int ports) {
    const std::vector<Sweep> sweeps{MakeSweep(ParseTouchstone(text, "x", ports), "x")};
    for (auto _ : state) {
        const CircuitFit fit = FitCrystal(sweeps);
        if (!fit.Ok())
            state.SkipWithError(fit.Error.c_str());
        benchmark::DoNotOptimize(fit.Lm);
    }
}

const Crystal kHc49 = Crystal::Make(10e6, 15, 20, 5);
const Crystal kFork = Crystal::Make(32768, 35e3, 3, 1.5);

// 10 MHz HC-49 in reflection at -60 dB, 10 kHz below fs to 10 kHz above fa.
const std::string kHc49Text = SweepText(kHc49, 1e4, 1e4, 10001, Noisy(Fixture::Reflection, -60));
// The same without noise: the solver runs on until the residual is rounding.
const std::string kHc49Clean = SweepText(kHc49, 1e4, 1e4, 10001, Noisy(Fixture::Reflection, -400));
// The tuning fork in series-through at -110 dB.
const std::string kForkText = SweepText(kFork, 19, 19, 10001, Noisy(Fixture::Series, -110));
// An unwanted mode 40 dB down: a second branch.
const std::string kModeText =
    SweepText(kHc49.WithMode(10.01e6, 40), 1e4, 1e4, 10001, Noisy(Fixture::Reflection, -60));

BENCHMARK_CAPTURE(BM_ReadCheckAndFit, hc49_10MHz_10001_points, kHc49Text, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCheckAndFit, hc49_10MHz_10001_points_noise_free, kHc49Clean, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCheckAndFit, tuning_fork_10001_points_series, kForkText, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCheckAndFit, unwanted_mode_10001_points, kModeText, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Fit, hc49_10MHz_10001_points_fit_alone, kHc49Text, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Fit, tuning_fork_10001_points_series_fit_alone, kForkText, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Fit, unwanted_mode_10001_points_fit_alone, kModeText, 1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The allocator as quarvo-batch sets it, which keeps a sweep's memory for the next one instead of
// faulting it in anew; QUARVO_BENCH_DEFAULT_MALLOC=1 measures glibc's defaults.
int main(int argc, char** argv) {
#ifdef __GLIBC__
    if (std::getenv("QUARVO_BENCH_DEFAULT_MALLOC") == nullptr) {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
#endif
    return quarvo::bench::RunBenchmarks(argc, argv);
}
