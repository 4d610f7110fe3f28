// The four measuring points of the help picture, found in one or two sweeps of one crystal.
#pragma once

#include "calc/motional.h"
#include "sweep/sweep.h"

#include <array>
#include <string>
#include <vector>

namespace quarvo::sweep {

struct MeasuringPoint {
    bool Found = false;
    double Frequency = 0; // Hz, interpolated between sweep points
    double R = 0;         // ohm, at that frequency
    double X = 0;         // ohm, at that frequency
};

struct Extraction {
    // [0] point 1, -45 deg below fs; [1] point 2, series resonance; [2] point 3, +45 deg above;
    // [3] point 4, parallel resonance.
    std::array<MeasuringPoint, 4> Points;
    // Messages name no file; the caller puts the crystal's name before them.
    std::string Error;                 // empty when all four were found; else why, and what to do
    std::vector<std::string> Warnings; // found, but less accurate than it should be
    bool Ok() const { return Error.empty(); }

    // The main window's inputs: fLow, fHi, fs, fa in MHz, Rs0 in ohm (point 2's R).
    TMeasuringPoints MeasuringPoints() const;
};

// What the fit and the checks of the measurement know, so that the points follow the same
// resonance and a missing point is put down to its real cause.
struct ExtractionHints {
    double ResonanceHz = 0; // the fitted fs; 0 when there is no fit
    double ParallelHz = 0;  // where the fitted circuit passes X from + to - near fa; 0: no fit
    double CrystalParallelHz = 0; // the fitted crystal's own fa, which other modes move it from
    std::string FixtureCause;     // why the data fit no crystal in the fixture; empty when they do
};

// Points 1 to 3 are looked for in the sweep that holds the series resonance most finely (another
// sweep over it when that one misses a point), point 4 in any. Only crossings of X that stand out
// of the noise count: one that noise makes is no measuring point. Points found stay set when
// another is missing.
Extraction ExtractMeasuringPoints(const std::vector<Sweep>& sweeps,
                                  const ExtractionHints& hints = {});

} // namespace quarvo::sweep
