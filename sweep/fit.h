// The crystal's equivalent circuit, Rm + j w Lm + 1 / (j w Cm) shunted by C0, fitted to every
// point of one or two sweeps, with the standard uncertainty of each value and a verdict on the
// measurement.
//
// The fit minimises the sum over all points of |S measured - S model|^2, each point in its own
// sweep's fixture and reference resistance (a residual in Z would explode near the parallel
// resonance). It answers whenever it converges on a resonance inside the sweep, and refuses,
// with Error saying why and every value left at 0, only when
// - a sweep is malformed: fewer than kMinimumFitPoints points, lists of different lengths,
//   frequencies not positive and strictly increasing, a value that is not finite, a reference
//   resistance not positive (Malformed);
// - there is no resonance inside the sweep: no conductance peak stands out of the noise, or the
//   fitted series resonance lies outside the swept range (NoResonance);
// - the least-squares refinement does not converge (NotConverged).
// Of several resonances the main one is the strongest (the highest conductance peak, the lowest
// resistance), or the one nearest FitOptions::NearHz; the others, up to three, are fitted as
// further motional branches, so that the crystal's values stay right, and reported.
//
// The uncertainties come from the full covariance of the fitted unknowns, scaled by the
// residual's own scatter (never below the sweep's noise) and raised by the correlation of the
// residual from point to point (trace smoothing, misfit). What the crystal model alone cannot
// explain is found from the data and reported as findings, each a keyword and a sentence with
// the cause and the remedy: fixture, fast-sweep, interpolated, smoothed, coarse, unwanted-mode,
// misfit. Where the data do not fit the fixture, fs and the loaded Q come from the resonance
// alone, fitted with a complex gain and a background.
#pragma once

#include "sweep/sweep.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvo::sweep {

inline constexpr int kMinimumFitPoints = 8;
// No analyser's trace is cleaner than -140 dB; below it a noise estimate only sees rounding.
inline constexpr double kNoiseFloor = 1e-7;
// Fewer points than this within the bandwidth fs / Q make the fit coarse.
inline constexpr int kMinimumBandPoints = 3;
// A misfit: over some 21 neighbouring points the residual's rms exceeds this many times the
// noise, or over the whole sweep the other limit.
inline constexpr double kMisfitWindowLimit = 3;
inline constexpr double kMisfitOverallLimit = 1.5;

enum class FitStatus {
    Ok,           // values, with their uncertainties and the verdict
    NoResonance,  // no resonance inside the sweep
    NotConverged, // the least-squares refinement did not converge
    Malformed,    // the sweep itself can't be fitted (too few points, not finite, ...)
};

// Standard uncertainties (1 sigma) of the values, in their units.
struct FitUncertainty {
    double Rm = 0, Lm = 0, Cm = 0, C0 = 0;
    double fs = 0, fa = 0, Q = 0;
};

// A resonance in the sweep other than the crystal's main one, fitted as a branch of its own.
struct OtherMode {
    double fs = 0, Rm = 0, Lm = 0, Cm = 0; // hertz, ohm, henry, farad
    double StrengthDb = 0; // its conductance peak against the main one's, in dB (negative below)
};

struct CircuitFit {
    FitStatus Status = FitStatus::Malformed;
    std::string Error; // why there are no values; empty when Status is Ok
    bool Ok() const { return Status == FitStatus::Ok; }
    // SI units: ohm, henry, farad, hertz.
    double Rm = 0, Lm = 0, Cm = 0, C0 = 0;
    double fs = 0, fa = 0, Q = 0;
    FitUncertainty U;
    // Q is the loaded Q of the resonance in its fixture: the data don't fit the fixture, so only
    // fs and Q are the crystal's and the other values are the model's (Findings say so).
    bool LoadedQ = false;
    double Residual = 0; // rms of |S measured - S model| over all points
    double Noise = 0;    // the sweep's own noise estimate the residual is judged against
    int Iterations = 0;
    // The verdict: what may make the values less accurate than their uncertainties say, one
    // note per cause; empty when the sweep is a clean measurement of one crystal.
    std::vector<Note> Findings;
    std::vector<OtherMode> OtherModes;

    // "ok", or the findings' keywords joined by ",".
    std::string Verdict() const;
};

struct FitOptions {
    // Of several resonances in the sweep, the one nearest this frequency (Hz); by default the
    // strongest, the highest peak of |Y|.
    std::optional<double> NearHz;
};

Complex CrystalImpedance(double frequency, double Rm, double Lm, double Cm, double C0);

// Where the fitted circuit, its other modes included, passes X from + to - nearest its fa: the
// other modes' branches move it from fa as they move the measured crossing. fa without them.
double FittedParallelCrossing(const CircuitFit& fit);

CircuitFit FitCrystal(const std::vector<Sweep>& sweeps, const FitOptions& options = {});

} // namespace quarvo::sweep
