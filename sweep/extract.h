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

// Points 1 to 3 are looked for in the sweep that holds the series resonance most finely (another
// sweep over it when that one misses a point), point 4 in any. Points found stay set when
// another is missing.
Extraction ExtractMeasuringPoints(const std::vector<Sweep>& sweeps);

} // namespace quarvo::sweep
