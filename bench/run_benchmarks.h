// What BENCHMARK_MAIN does, for benchmark programs with a main of their own.
#pragma once

#include <benchmark/benchmark.h>

namespace quarvo::bench {

inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quarvo::bench
