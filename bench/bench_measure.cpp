// Measuring crystals from a simulated analyser on a pseudo-terminal:
// - the accuracy of the circuit from a device with -60 dB noise, over seeds and crystals, against
//   the fit's own accuracy (Lm, Cm 0.1 %, Rm, C0 1 %, fs 1 ppm), as counters;
// - the time our side takes per crystal, with a device that answers instantly;
// - how soon a device that hangs up mid-sweep is reported, with a device taking 1 ms a point.
#include "acquire/measure.h"
#include "acquire/serial_port.h"
#include "tests/acquire/simulated_device.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace quarvo;
using acquire::simulated::Device;
using sweep::synthetic::Crystal;

const Crystal kCrystals[] = {
    Crystal::Make(10e6, 12.0, 16.887, 4.1),
    Crystal::Make(12.9962e6, 31.16422, 5.8196, 2.6),
    Crystal::Make(20e6, 25.0, 7.04, 3.3),
    Crystal::Make(4e6, 60.0, 12.0, 4.5),
};

acquire::Measurement MeasureOnce(Device& device, double nearHz, sweep::Fixture fixture) {
    const auto port = acquire::SerialPort::Open(device.Path());
    acquire::Analyser analyser(*port);
    acquire::MeasureRequest request;
    request.NearHz = nearHz;
    request.Sweep.fixture = fixture;
    request.DeviceName = device.Path();
    return acquire::MeasureCrystal(analyser, request);
}

// The largest relative error of each value over the crystals, both fixtures and 5 seeds.
void BM_AccuracyAtMinus60dB(benchmark::State& state) {
    double lm = 0, cm = 0, rm = 0, c0 = 0, fs = 0, failed = 0, points = 0, runs = 0;
    for (auto _ : state) {
        for (const Crystal& crystal : kCrystals)
            for (const sweep::Fixture fixture :
                 {sweep::Fixture::Reflection, sweep::Fixture::Series})
                for (unsigned seed = 1; seed <= 5; ++seed) {
                    Device device({.Crystal = crystal,
                                   .fixture = fixture,
                                   .SeriesOhm = 50,
                                   .DelaySeconds = 0,
                                   .NoiseRms = 1e-3,
                                   .Seed = seed});
                    const auto& truth = crystal.Branches[0];
                    const double f = truth.MotionalFrequency();
                    const acquire::Measurement m =
                        MeasureOnce(device, std::round(f * (1 + 30e-6 * seed)), fixture);
                    const sweep::CircuitFit& fit = m.Analysis.Fit;
                    runs += 1;
                    if (!m.Ok() || !fit.Ok()) {
                        failed += 1;
                        continue;
                    }
                    points = std::max(points, static_cast<double>(m.PointsSwept));
                    lm = std::max(lm, std::abs(fit.Lm / truth.Lm - 1));
                    cm = std::max(cm, std::abs(fit.Cm / truth.Cm - 1));
                    rm = std::max(rm, std::abs(fit.Rm / truth.Rm - 1));
                    c0 = std::max(c0, std::abs(fit.C0 / crystal.C0 - 1));
                    fs = std::max(fs, std::abs(fit.fs / f - 1));
                }
    }
    state.counters["Lm_%"] = 100 * lm;
    state.counters["Cm_%"] = 100 * cm;
    state.counters["Rm_%"] = 100 * rm;
    state.counters["C0_%"] = 100 * c0;
    state.counters["fs_ppm"] = 1e6 * fs;
    state.counters["failed"] = failed;
    state.counters["measured"] = runs;
    state.counters["most_points"] = points;
}
BENCHMARK(BM_AccuracyAtMinus60dB)->Iterations(1)->Unit(benchmark::kMillisecond);

// One crystal from a device that answers at once: everything here is our side's (and the
// simulated device's own arithmetic), from opening the port to the analysed sweep.
void BM_MeasureInstantDevice(benchmark::State& state) {
    const sweep::Fixture fixture =
        state.range(0) == 0 ? sweep::Fixture::Reflection : sweep::Fixture::Series;
    Device device({.Crystal = kCrystals[0],
                   .fixture = fixture,
                   .SeriesOhm = 50,
                   .DelaySeconds = 0,
                   .NoiseRms = 1e-3,
                   .Seed = 1});
    int points = 0;
    for (auto _ : state) {
        const acquire::Measurement m = MeasureOnce(device, 10e6, fixture);
        if (!m.Ok())
            state.SkipWithError(m.Error.c_str());
        points = m.PointsSwept;
    }
    state.counters["points"] = points;
    state.SetLabel(fixture == sweep::Fixture::Reflection ? "reflection" : "series");
}
BENCHMARK(BM_MeasureInstantDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same through the command, started anew for each crystal as a user's loop starts it.
void BM_CommandInstantDevice(benchmark::State& state) {
    Device device({.Crystal = kCrystals[0],
                   .fixture = sweep::Fixture::Reflection,
                   .SeriesOhm = 50,
                   .DelaySeconds = 0,
                   .NoiseRms = 1e-3,
                   .Seed = 1});
    std::string program = QUARVO_MEASURE_COMMAND;
    std::string path = device.Path();
    std::vector<std::string> arguments = {program, "--device", path, "--near", "10e6"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // On a loaded machine the wall time is mostly waiting for a core; the command's own processor
    // time says what our side costs.
    double cpu = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("quarvo-measure failed");
    }
    state.counters["command_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CommandInstantDevice)->Unit(benchmark::kMillisecond);

// A device that takes 1 ms a point and hangs up in the middle of the sweep around fs.
void BM_HangUpReported(benchmark::State& state) {
    for (auto _ : state) {
        Device device({.Crystal = kCrystals[0],
                       .fixture = sweep::Fixture::Reflection,
                       .SeriesOhm = 50,
                       .DelaySeconds = 0,
                       .NoiseRms = 1e-3,
                       .Seed = 1},
                      [] {
                          acquire::simulated::Habits habits;
                          habits.PointMs = 1;
                          return habits;
                      }(),
                      {.HangUpAfterLines = 300,
                       .SilentAfterLines = -1,
                       .GarbleLine = -1,
                       .GarbleEveryScan = false});
        const acquire::Measurement m = MeasureOnce(device, 10e6, sweep::Fixture::Reflection);
        if (m.Status != acquire::Fault::HungUp)
            state.SkipWithError("the hang-up was not reported as one");
    }
}
BENCHMARK(BM_HangUpReported)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
