/*
 * Checks and reads the number texts typed into input boxes. The validity checks allow one leading
 * sign and, for decimals, one '.' or ',' anywhere, and they accept partial texts such as "" or
 * "-". DecimalTextValue reads a leading number leniently: it skips spaces and tabs, stops at the
 * first character it cannot use, treats ',' as the point, returns 0 for text with no digits, and
 * clamps magnitudes to 1.7e308.
 */
#include "ui/widgets/numtext.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace quarvo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSeparator(char c) {
    return c == '.' || c == ',';
}
bool IsSign(char c) {
    return c == '+' || c == '-';
}

constexpr double ValueLimit = 1.7e308;

} // namespace

bool IsValidDecimalText(std::string_view text) {
    if (!text.empty() && IsSign(text.front()))
        text.remove_prefix(1);
    bool separatorSeen = false;
    for (char c : text) {
        if (IsSeparator(c)) {
            if (separatorSeen)
                return false;
            separatorSeen = true;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsValidWholeNumberText(std::string_view text) {
    if (!text.empty() && IsSign(text.front()))
        text.remove_prefix(1);
    for (char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

double DecimalTextValue(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && IsSign(text[i]))
        negative = text[i++] == '-';

    // The mantissa in the form from_chars reads: digits and at most one ".".
    std::string number;
    bool pointSeen = false;
    // leadingZeros counts the zeros before the first nonzero digit on both sides of the point:
    // "0.05" gives leadingZeros 2, digitsBeforePoint 1 and digits 3.
    std::int64_t digits = 0, digitsBeforePoint = 0, leadingZeros = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            if (c == '0' && leadingZeros == digits)
                ++leadingZeros;
            ++digits;
            if (!pointSeen)
                ++digitsBeforePoint;
            number += c;
        } else if (IsSeparator(c)) {
            // A second separator after digits makes the whole text read as 0; a second separator
            // before any digit ends the reading, which then also yields 0.
            if (pointSeen) {
                if (digits > 0)
                    return 0.0;
                break;
            }
            pointSeen = true;
            number += '.';
        } else {
            break;
        }
    }
    if (digits == 0)
        return 0.0;

    // An "E" continues the number only when digits follow it, with or without a sign.
    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < n && IsSign(text[j]))
            exponentNegative = text[j++] == '-';
        if (j < n && IsDigit(text[j])) {
            // Capped far beyond the double range so that no digit count can overflow it.
            for (; j < n && IsDigit(text[j]); ++j)
                if (exponent < 1'000'000'000)
                    exponent = exponent * 10 + (text[j] - '0');
            if (exponentNegative)
                exponent = -exponent;
        }
    }
    // For "0,05e3" the string handed to from_chars becomes "0.05e3", which reads as 50.
    if (exponent != 0) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, exponent).ptr;
        number += 'e';
        number.append(buffer, end);
    }

    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Decimal exponent of the leading nonzero digit decides between overflow and underflow.
        const std::int64_t magnitude = exponent + digitsBeforePoint - leadingZeros - 1;
        value = magnitude > 0 ? ValueLimit : 0.0;
    }
    // Values that from_chars reads in range but that lie above 1.7e308, such as 1.75e308, are
    // clamped as well.
    if (value > ValueLimit)
        value = ValueLimit;
    return negative ? -value : value;
}

} // namespace quarvo
