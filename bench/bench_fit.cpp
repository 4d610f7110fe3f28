// The circuit fit over a 4,001-point sweep (goal: under 5 ms).
#include "sweep/fit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using quarvo::sweep::Complex;
using quarvo::sweep::Fixture;
using quarvo::sweep::Sweep;

// A sweep of fs +- span / 2 around both resonances, with complex noise of the given rms on S.
Sweep Measure(double fs, double Rm, double Cm, double C0, Fixture fixture, double from, double to,
              int points, double noise) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    const double Lm = 1 / (kTwoPi * fs * kTwoPi * fs * Cm);
    std::mt19937_64 rng(42);
    std::normal_distribution<double> gauss(0, noise / std::sqrt(2.0));
    Sweep sweep;
    sweep.fixture = fixture;
    for (int i = 0; i < points; ++i) {
        const double f = from + (to - from) * i / (points - 1);
        const Complex z = quarvo::sweep::CrystalImpedance(f, Rm, Lm, Cm, C0);
        const Complex s =
            quarvo::sweep::SFromImpedance(z, fixture, 50) + Complex(gauss(rng), gauss(rng));
        sweep.Frequency.push_back(f);
        sweep.S.push_back(s);
        sweep.Z.push_back(quarvo::sweep::ImpedanceFromS(s, fixture, 50));
    }
    return sweep;
}

void BM_FitCrystal(benchmark::State& state, std::vector<Sweep> sweeps) {
    for (auto _ : state) {
        const quarvo::sweep::CircuitFit fit = quarvo::sweep::FitCrystal(sweeps);
        if (!fit.Ok())
            state.SkipWithError(fit.Error.c_str());
        benchmark::DoNotOptimize(fit.Lm);
    }
}

// 10 MHz HC-49 in reflection at -60 dB, 10 kHz below fs to 10 kHz above fa.
BENCHMARK_CAPTURE(BM_FitCrystal, hc49_10MHz_4001_points,
                  {Measure(10e6, 15, 20e-15, 5e-12, Fixture::Reflection, 9.99e6, 10.03e6, 4001,
                           1e-3)})
    ->Unit(benchmark::kMillisecond);
// The same without noise: the solver runs on until the residual is rounding.
BENCHMARK_CAPTURE(BM_FitCrystal, hc49_10MHz_4001_points_noise_free,
                  {Measure(10e6, 15, 20e-15, 5e-12, Fixture::Reflection, 9.99e6, 10.03e6, 4001, 0)})
    ->Unit(benchmark::kMillisecond);
// The tuning fork in series-through at -110 dB.
BENCHMARK_CAPTURE(BM_FitCrystal, tuning_fork_4001_points,
                  {Measure(32768, 35e3, 3e-15, 1.5e-12, Fixture::Series, 32749, 32825, 4001,
                           std::pow(10, -110.0 / 20))})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
