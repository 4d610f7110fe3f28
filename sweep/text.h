// Numbers as text for the sweep tools' messages, tables and output: "." whatever the locale, and
// one rule per kind of number, so that a frequency reads the same in every message.
#pragma once

#include <string>

namespace quarvo::sweep {

// Fixed-point, `decimals` after the point.
std::string FixedText(double value, int decimals);

// At most `digits` significant digits, in fixed or scientific notation, whichever is shorter.
std::string GeneralText(double value, int digits);

// d.ddddde+XX with `digits` significant digits; 17 read back to the same double.
std::string ScientificText(double value, int digits = 17);

// A frequency in a message: MHz with six decimals (1 Hz), "10.000000 MHz".
std::string FrequencyText(double hertz);

} // namespace quarvo::sweep
