/*
 * Times the sample log's text work: formatting single values as fixed-point text, building a
 * 100,000-row log from formatted rows, saving it under a UTF-8 or an ISO-8859-1 locale, and
 * encoding its text to ISO-8859-1. LogOfRows builds each large log from one fixed parameter set.
 * The save and encoding benchmarks build that log before their timed loops, so only the save or
 * the conversion is measured.
 */
#include "log/codepage.h"
#include "log/samplelog.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarvo;

constexpr int LogRows = 100000;

// Values across the magnitudes the crystal parameters take, both signs.
std::vector<double> SampleValues() {
    // A fixed seed gives every run the same values; magnitudes span 10^-4 to 10^9, and about one
    // value in eight is made negative.
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> magnitude(-4.0, 9.0);
    std::vector<double> values(4096);
    for (double& v : values)
        v = (random() % 8 == 0 ? -1 : 1) * std::pow(10.0, magnitude(random));
    return values;
}

void BM_FormatFixed(benchmark::State& state) {
    const std::vector<double> values = SampleValues();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFixed(values[i], 3, "."));
        // Cycles through all 4096 values, so the figure averages over every magnitude rather than
        // timing one number.
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFixed);

TSampleLog LogOfRows(int rows) {
    const TMotionalParameters params{31.16422,      5.0141894023996, 29.907498524064, 12996599,
                                     78367.0350867, 13010974,        2.2654396315333};
    TSampleLog log;
    for (int row = 1; row <= rows; ++row)
        log.Append(FormatSampleRow(std::to_string(row), params, "."));
    return log;
}

void BM_BuildLog(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(LogOfRows(LogRows));
    state.SetItemsProcessed(state.iterations() * LogRows);
}
BENCHMARK(BM_BuildLog)->Unit(benchmark::kMillisecond);

// A save of a 100,000-row log, including the temporary file, its sync and the rename; the
// argument picks the locale: 0 a UTF-8 one, 1 an ISO-8859-1 one (conversion through iconv).
void BM_SaveLog(benchmark::State& state) {
    const char* locale = state.range(0) == 0 ? "en_US.UTF-8" : "de_DE";
    // Set before SystemCodePage, so the label names the code page this run uses; LC_ALL stays
    // changed for the rest of the process.
    setenv("LC_ALL", locale, 1);
    state.SetLabel(locale + std::string(" ") + SystemCodePage());
    const TSampleLog log = LogOfRows(LogRows);
    const std::string path =
        (std::filesystem::temp_directory_path() / "quarvo-bench-log.csv").string();
    for (auto _ : state)
        log.SaveToFile(path);
    std::filesystem::remove(path);
    // Bytes are counted from the log's text, not the written file, so both locales report
    // throughput against the same size.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.Text().size()));
}
BENCHMARK(BM_SaveLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EncodeLog(benchmark::State& state) {
    setenv("LC_ALL", "de_DE", 1);
    const TSampleLog log = LogOfRows(LogRows);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeForCodePage(log.Text(), "ISO-8859-1"));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.Text().size()));
}
BENCHMARK(BM_EncodeLog)->Unit(benchmark::kMillisecond);

} // namespace
