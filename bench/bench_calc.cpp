// The crystal arithmetic: one calculation and one 1001-point curve of each kind.
#include <benchmark/benchmark.h>

#include "calc/loadcurve.h"
#include "calc/motional.h"

namespace {

using namespace quarvo;

// The five measuring points every benchmark here starts from; BM_Sample turns them into Cm and C0
// once, before its timed loop, so only the sampling is measured.
const TMeasuringPoints kDefaultPoints{12.99625, 12.996948, 31.16422, 12.996597, 13.010974};

void BM_CalculateMotionalParameters(benchmark::State& state) {
    TMotionalParameters params;
    TCalcDiagnostics diagnostics;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalculateMotionalParameters(kDefaultPoints, params, diagnostics));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CalculateMotionalParameters);

template <auto Sampler> void BM_Sample(benchmark::State& state) {
    TMotionalParameters params;
    TCalcDiagnostics diagnostics;
    CalculateMotionalParameters(kDefaultPoints, params, diagnostics);
    TLoadCurve curve;
    for (auto _ : state) {
        // Sampler is a function passed as a template argument, so each BENCHMARK below
        // instantiates one curve kind, and Name replaces the template spelling in the report.
        benchmark::DoNotOptimize(Sampler(params.Cm, params.C0, curve));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Sample<SamplePullingCurve>)->Name("BM_SamplePullingCurve");
BENCHMARK(BM_Sample<SampleTrimSensitivityCurve>)->Name("BM_SampleTrimSensitivityCurve");

} // namespace
