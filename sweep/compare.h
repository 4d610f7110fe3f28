// The fitted circuit beside the four-point results of the same sweep, in the units of the main
// window, with their difference.
#pragma once

#include "calc/motional.h"
#include "sweep/fit.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvo::sweep {

inline constexpr const char* kCentreFrequencyNote =
    "The four-point fs is the centre frequency (fLow + fHi) / 2, not the series resonance.";

struct ComparisonRow {
    std::string Name;
    std::string Unit; // empty for Q
    int Decimals = 0; // as the main window's result label shows it
    double Fit = 0;
    std::optional<double> FourPoint;
    // (four-point - fit) / fit in percent; none without a four-point value or with a fit of 0.
    std::optional<double> DifferencePercent;
};

// Rm, Lm, Cm, C0, fs, fa and Q; the fit must hold.
std::vector<ComparisonRow>
CompareWithFourPoint(const CircuitFit& fit, const std::optional<TMotionalParameters>& fourPoint);

// A difference in percent as the table shows it: signed, four decimals.
std::string DifferenceText(double percent);

// The table as tab-separated text, one line per row under a heading line, then the note on fs,
// the fit's residual and `fourPointNote` when it is not empty (why there is no four-point value).
std::string ComparisonText(const std::vector<ComparisonRow>& rows, const CircuitFit& fit,
                           const std::string& fourPointNote);

// "rms of |S - S model| 2.1e-07 over a sweep noise of 1.0e-07"
std::string ResidualText(const CircuitFit& fit);

} // namespace quarvo::sweep
