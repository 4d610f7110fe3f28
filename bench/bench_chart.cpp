// The curve windows: one readout after a mouse move, and one showing of a window.
#include <benchmark/benchmark.h>

#include <QImage>

#include "calc/motional.h"
#include "ui/u_frmPulling.h"

namespace {

using namespace quarvo;

TMotionalParameters DefaultResults() {
    TMotionalParameters results;
    TCalcDiagnostics diagnostics;
    CalculateMotionalParameters({12.99625, 12.996948, 31.16422, 12.996597, 13.010974}, results,
                                diagnostics);
    return results;
}

// Nearest-item search, mark and status texts, then the chart painted into an image.
void BM_Readout(benchmark::State& state) {
    const TMotionalParameters results = DefaultResults();
    TfrmPulling window(nullptr, results);
    window.FormShow();
    int step = 0;
    for (auto _ : state) {
        const double x = 1 + (step++ % 39);
        window.rcPullMouseMoveInChart(window.rcPull, true, {}, x, 400);
        const QImage picture = window.rcPull->Picture(false);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_Readout)->Unit(benchmark::kMicrosecond);

// Sampling, building the 1002 items and painting them.
void BM_Showing(benchmark::State& state) {
    const TMotionalParameters results = DefaultResults();
    TfrmPulling window(nullptr, results);
    for (auto _ : state) {
        window.FormShow();
        const QImage picture = window.rcPull->Picture(false);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_Showing)->Unit(benchmark::kMicrosecond);

} // namespace
