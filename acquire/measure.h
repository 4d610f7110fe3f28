// Measuring one crystal with an analyser: find its resonance near a nominal frequency, sweep
// around the series resonance fs and the parallel resonance fa densely enough for the fit, and
// hand back the sweep as a Touchstone file with the analysis of a loaded file.
//
// The steps, each a sweep of at most kSweepPoints points but the last:
// - search the span (by default 0.4 % of the nominal frequency, full width) for the point where S
//   departs most from the straight line of the rest, which must stand kResonanceSignificance times
//   above the sweep's noise and not lie at its edge;
// - narrow around the conductance peak (to +-2 steps) until its half-power width holds at least 5
//   points, or the steps are 1 Hz: this gives fs and the bandwidth bw = fs / Q;
// - narrow the device's IF bandwidth to about bw (not below kNarrowestIfHz) where it has the
//   `bandwidth` command, without waiting on our side;
// - sweep fs +- 50 steps of bw / 30 (so kBandPointsWanted points within fs +- bw/2), fit, and
//   sweep again where the fit moves fs or bw so that fewer than kBandPointsLeast points lie within
//   it (1 Hz steps where that is finer than the analyser goes, with the note "coarse");
// - sweep the flanks to 5 bw or 1.3 times as far as the +-45 degree points, for those points and
//   the fit;
// - sweep around fa, as C0 places it (from the search's susceptance away from fs), for C0, with
//   as many points (101 to 1500) as bring C0 to 0.2 % at the noise of the sweep around fs; once
//   more where the fit puts fa near the edge of that sweep.
// The saved sweep joins the sweeps from fs on (not the search): sorted, one point per frequency.
// It is read back as a loaded file and analysed, the checks of the measurement (a sweep too fast
// for the crystal among them) with it.
#pragma once

#include "acquire/analyser.h"
#include "acquire/device_error.h"
#include "sweep/analysis.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarvo::acquire {

inline constexpr double kDefaultSpanFraction = 0.004; // full width, of the nominal frequency
inline constexpr int kSweepPoints = 101;
inline constexpr int kBandPointsWanted = 30;
inline constexpr int kBandPointsLeast = 20;
inline constexpr double kNarrowestIfHz = 10;

struct MeasureRequest {
    double NearHz = 0;
    std::optional<double> SpanHz; // full width of the search
    // The fixture (reflection when not given), the resistance the crystal sees in series-through,
    // the port extension; the analysis uses them, the file holds the data as measured.
    sweep::SweepOptions Sweep;
    std::string DeviceName;                     // the port, for the file's header
    std::string SweepName = "crystal.s1p";      // the file's name, for the analysis's messages
    std::chrono::system_clock::time_point Time; // for the file's header
    std::function<void(const std::string&)> Progress; // told each step, one line
};

struct Measurement {
    Fault Status = Fault::None;
    std::string Error; // why there is no sweep; names no device
    bool Ok() const { return Status == Fault::None; }

    DeviceInfo Device;
    std::string Touchstone;        // the sweep file's text
    int Ports = 1;                 // 1: .s1p (reflection), 2: .s2p (series-through)
    sweep::SweepAnalysis Analysis; // of Touchstone, read back as a loaded file
    std::vector<sweep::Note> Notes;
    std::optional<double> IfBandwidthHz; // of the saved sweeps, where the device says
    double SearchedFs = 0;               // fs and bw as the search found them
    double SearchedBandwidth = 0;
    int PointsSwept = 0; // every point, the search included
    int PointsSaved = 0;
};

// Connects to the analyser, measures and releases it. Never throws for the device: a failure is
// in Status and Error, and no sweep is given.
Measurement MeasureCrystal(Analyser& analyser, const MeasureRequest& request);

// The header's time, "2026-12-15T11:23:35Z".
std::string UtcText(std::chrono::system_clock::time_point time);

} // namespace quarvo::acquire
