// Sweep files of synthetic crystals for the window tests, written into a test's folder.
#pragma once

#include "tests/sweep/synthetic_crystal.h"

#include <QString>
#include <fstream>

namespace quarvo::test {

namespace synthetic = sweep::synthetic;

// An ordinary 10 MHz crystal: 15 ohm, 20 fF, 5 pF.
inline const synthetic::Crystal kX10m = synthetic::Crystal::Make(10e6, 15, 20, 5);
// The same with 90 ohm: above 70.7 ohm the phase never reaches +-45 deg, so points 1 and 3 are
// missing, while the fit holds.
inline const synthetic::Crystal kLossy = synthetic::Crystal::Make(10e6, 90, 20, 5);
// A version 1 file in MHz, real and imaginary: S11 of the crystal at port 1 for ".s1p", the
// crystal in series between the ports for ".s2p".
inline QString WriteSweep(const QString& path, const synthetic::Crystal& crystal, double fromHz,
                          double toHz, int points) {
    const sweep::Fixture fixture =
        path.endsWith(QStringLiteral(".s2p")) ? sweep::Fixture::Series : sweep::Fixture::Reflection;
    std::ofstream(path.toStdString(), std::ios::binary) << synthetic::SweepFile(
        crystal, synthetic::Uniform(fromHz, toHz, points), fixture, synthetic::Format::RI);
    return path;
}

// From 10 kHz below the series resonance to 10 kHz above the parallel one, 10 Hz apart.
inline QString WriteSweep(const QString& path, const synthetic::Crystal& crystal) {
    return WriteSweep(path, crystal, crystal.Branches[0].MotionalFrequency() - 10e3,
                      crystal.ParallelEstimate() + 10e3, 4001);
}

// Five bandwidths either side of the series resonance.
inline QString WriteNarrowSweep(const QString& path, const synthetic::Crystal& crystal) {
    const double fs = crystal.Branches[0].MotionalFrequency();
    return WriteSweep(path, crystal, fs - 5 * crystal.Width(), fs + 5 * crystal.Width(), 401);
}

} // namespace quarvo::test
