/*
 * Turns doubles into log text: FormatFixed gives a set number of decimals with a chosen separator,
 * and FormatShortest gives the shortest text that reads back to the same value. FormatFixed takes
 * 18 correctly rounded significant digits and their exponent from LeadingDigits, then cuts and
 * rounds that digit string with Increment. Values of 1e18 and above use E notation built with
 * AppendExponent.
 */
#include "log/samplelog.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace quarvo {

namespace {

constexpr int SignificantDigits = 18;

// The value's first 18 significant digits, correctly rounded, and the power of ten of the first.
struct TDigits {
    std::string Digits;
    int Exponent = 0;
};

// Example: 1234.5 prints as 1.23450000000000000e+03, which gives Digits 123450000000000000 and
// Exponent 3.
TDigits LeadingDigits(double magnitude) {
    // "d.ddddddddddddddddde+XXX" at most
    char buf[40];
    const auto result = std::to_chars(buf, buf + sizeof buf, magnitude,
                                      std::chars_format::scientific, SignificantDigits - 1);
    const std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t e = text.find('e');

    TDigits digits;
    digits.Digits.reserve(SignificantDigits);
    for (char c : text.substr(0, e))
        if (c != '.')
            digits.Digits += c;
    std::string_view exponent = text.substr(e + 1);
    if (exponent.front() == '+')
        exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), digits.Exponent);
    return digits;
}

// The minus sign goes before the zero padding, so -5 with minDigits 3 gives -005.
void AppendExponent(std::string& out, int exponent, int minDigits) {
    if (exponent < 0)
        out += '-';
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::abs(exponent));
    const int length = static_cast<int>(result.ptr - buf);
    if (length < minDigits)
        out.append(static_cast<std::size_t>(minDigits - length), '0');
    out.append(buf, result.ptr);
}

// Adds one unit in the last place of a digit string; "999" becomes "1000".
void Increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
    if (decimals < 0)
        decimals = 0;
    auto zero = [&] {
        std::string text = "0";
        text += decimalSeparator;
        return text.append(static_cast<std::size_t>(decimals), '0');
    };
    // Zero, and values that round to zero below, come out unsigned: -0.0001 with 3 decimals gives
    // 0.000.
    if (value == 0)
        return zero();

    const bool negative = value < 0;
    const TDigits lead = LeadingDigits(negative ? -value : value);

    // Trailing zeros of the mantissa are dropped and the exponent is padded to decimals digits,
    // e.g. 1.5e20 with 3 decimals and '.' gives 1.5E020.
    if (lead.Exponent >= SignificantDigits) {
        std::string out = negative ? "-" : "";
        out += lead.Digits[0];
        const std::size_t last = lead.Digits.find_last_not_of('0');
        if (last > 0) {
            out += decimalSeparator;
            out.append(lead.Digits, 1, last);
        }
        out += 'E';
        AppendExponent(out, lead.Exponent, decimals);
        return out;
    }

    // The digits down to the last decimal, i.e. the magnitude times 10^decimals as an integer.
    const int kept = lead.Exponent + 1 + decimals;
    std::string scaled;
    if (kept >= SignificantDigits) {
        scaled = lead.Digits + std::string(static_cast<std::size_t>(kept - SignificantDigits), '0');
    } else if (kept >= 0) {
        scaled = lead.Digits.substr(0, static_cast<std::size_t>(kept));
        if (lead.Digits[static_cast<std::size_t>(kept)] >= '5')
            Increment(scaled);
    }
    if (scaled.find_first_not_of('0') == std::string::npos)
        return zero();

    // Pads to at least one integer digit: 0.05 with 3 decimals gives scaled 50, padded to 0050 and
    // printed as 0.050.
    if (scaled.size() < static_cast<std::size_t>(decimals) + 1)
        scaled.insert(0, static_cast<std::size_t>(decimals) + 1 - scaled.size(), '0');
    const std::size_t integerDigits = scaled.size() - static_cast<std::size_t>(decimals);

    std::string out = negative ? "-" : "";
    out.append(scaled, 0, integerDigits);
    out += decimalSeparator;
    out.append(scaled, integerDigits);
    return out;
}

std::string FormatShortest(double value) {
    // "-2.2250738585072014e-308" at most
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

} // namespace quarvo
