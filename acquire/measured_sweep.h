// The points of one measurement, joined from its sweeps, and the Touchstone file written from
// them.
#pragma once

#include "acquire/shell.h"
#include "sweep/touchstone.h"

#include <string>
#include <vector>

namespace quarvo::acquire {

// Sorted by frequency, one point per frequency: of two sweeps holding a frequency, the one given
// first keeps it.
std::vector<ScanPoint> JoinSweeps(const std::vector<const std::vector<ScanPoint>*>& sweeps);

// The points as a file's network data: S11 for one port; S11 and S21 for two, S12 and S22 0.
sweep::TouchstoneData NetworkData(const std::vector<ScanPoint>& points, bool twoPort);

// A Touchstone 1.1 file of the points, frequencies in Hz, S as real and imaginary part against
// 50 ohm: the comments as "! " lines, the option line "# Hz S RI R 50", one line per point (for
// two ports S11 S21 S12 S22, S12 and S22 written as 0). Numbers read back to the same doubles.
std::string TouchstoneText(const std::vector<ScanPoint>& points, bool twoPort,
                           const std::vector<std::string>& comments);

} // namespace quarvo::acquire
