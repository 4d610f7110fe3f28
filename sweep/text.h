// Numbers as text for the sweep tools' messages, tables and output: "." whatever the locale, and
// one rule per kind of number, so that a frequency reads the same in every message. Also the
// other way: decimal numbers read from files, and pieces of files quoted in messages.
#pragma once

#include <string>
#include <string_view>

namespace quarvo::sweep {

// Fixed-point, `decimals` after the point.
std::string FixedText(double value, int decimals);

// At most `digits` significant digits, in fixed or scientific notation, whichever is shorter.
std::string GeneralText(double value, int digits);

// d.ddddde+XX with `digits` significant digits; 17 read back to the same double.
std::string ScientificText(double value, int digits = 17);

// A frequency in a message: MHz with six decimals (1 Hz), "10.000000 MHz".
std::string FrequencyText(double hertz);

enum class NumberFault { None, NotANumber, OutOfRange, NotFinite };

// One whole token as a decimal number in the C locale's syntax. A leading '+' is allowed, as
// writers use it. A number too small for a double reads as 0 with its sign; one too large is
// OutOfRange, "inf" and "nan" are NotFinite.
NumberFault ReadDecimal(std::string_view token, double& value);

// The power of ten of the last digit a decimal number is printed to: 1 for "1.000001e+007", -3
// for "12.125", 0 for "100". Saturates far beyond any double's range.
int LastDigitExponent(std::string_view number);

// 10^exponent, correctly rounded (0 and infinity beyond the range of doubles).
double PowerOfTen(int exponent);

// A piece of a file as a message quotes it: in double quotes, cut after 32 characters, with
// control characters, bytes that are not UTF-8 and the characters that turn a text's direction
// escaped (\x07, \u202E), so that a message shows what the file holds and nothing acts on the
// terminal.
std::string QuotedText(std::string_view text);

} // namespace quarvo::sweep
