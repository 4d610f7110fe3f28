// The text rules of the numeric input boxes, free of Qt so they can be tested and fuzzed alone.
#pragma once

#include <string_view>

namespace quarvo {

// What a decimal box may hold while it is edited: empty, a lone sign, or an optional sign
// followed by digits with at most one separator ("." or ","), anywhere among them.
bool IsValidDecimalText(std::string_view text);

// What a whole-number box may hold: empty, a lone sign, or an optional sign followed by digits.
bool IsValidWholeNumberText(std::string_view text);

// The number a decimal text denotes, rounded to double. Leading blanks, a sign, "." or "," as the
// decimal point and an exponent ("E" or "e") are read; reading stops at the first character that
// cannot continue the number. No digits, or a second decimal point after digits, gives 0.
// Magnitudes beyond 1.7e308 are clamped to it.
double DecimalTextValue(std::string_view text);

} // namespace quarvo
