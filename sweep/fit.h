// The crystal's equivalent circuit, Rm + j w Lm + 1 / (j w Cm) shunted by C0, fitted to every
// point of one or two sweeps.
//
// The fit minimises the sum over all points of |S measured - S model|^2, each point in its own
// sweep's fixture and reference resistance (a residual in Z would explode near the parallel
// resonance). It fails, with Error saying why and every circuit value left at 0, when
// - a sweep is malformed: fewer than kMinimumFitPoints points, lists of different lengths,
//   frequencies not positive and strictly increasing, a value that is not finite, a reference
//   resistance not positive;
// - there is no resonance in the sweep: its conductance peaks at an end of the sweep or nowhere,
//   the fitted series resonance lies outside the swept range, or the motional branch nowhere
//   changes S by kResonanceSignificance (10) times the noise;
// - the sweep is too coarse: fewer than kMinimumBandPoints (3) points within the fitted
//   resonance's half-power bandwidth fs / Q;
// - the least-squares refinement does not converge;
// - the residual is far above the sweep's own noise. In one sentence: the fit is refused when the
//   rms of |S measured - S model| exceeds three times the sweep's own noise (the rms scatter of S
//   from point to point, from the median of its second differences, taken as at least 1e-7),
//   since the sweep is then not one crystal resonance (two modes, a visible unwanted mode, a
//   resistor across the crystal, not a crystal at all).
// Noise is per sweep; for two sweeps Noise is their rms weighted by point count. Its median
// estimate hardly notices the few points where the resonance bends S sharply, but it assumes
// white noise: an analyser's trace smoothing hides noise from it and makes the rule stricter.
#pragma once

#include "sweep/sweep.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvo::sweep {

inline constexpr int kMinimumFitPoints = 8;
inline constexpr int kMinimumBandPoints = 3;
inline constexpr double kResonanceSignificance = 10;
inline constexpr double kResidualLimit = 3;
// No analyser's trace is cleaner than -140 dB; below it the estimate only sees rounding.
inline constexpr double kNoiseFloor = 1e-7;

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

CircuitFit FitCrystal(const std::vector<Sweep>& sweeps, const FitOptions& options = {});

} // namespace quarvo::sweep
