/*
 * Runs the motional calculation on Extended with the user's decimal separator, turns a fault into
 * its message, and writes doubles in the general number format that the calculation's diagnostic
 * lines are built from.
 */
#include "calc/motional.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "calc/regional.h"
#include "calc/steps.h"

namespace quarvo {

TCalcFault CalculateMotionalParameters(const TMeasuringPoints& Points, TMotionalParameters& Params,
                                       TCalcDiagnostics& Diagnostics) {
    // The separator is fetched on each call, so a changed regional setting reaches the next
    // calculation's diagnostic lines.
    return steps::Calculate<Extended>(Points, Params, Diagnostics, UserDecimalSeparator());
}

std::string CalcFaultMessage(TCalcFault Fault) {
    switch (Fault) {
    case cfZeroDivide:
        return "Floating point division by zero";
    case cfInvalidOp:
        return "Invalid floating point operation";
    case cfOverflow:
        return "Floating point overflow";
    case cfNone:
        break;
    }
    // Reached for cfNone and for any value outside the enum, giving empty text.
    return {};
}

std::string FormatGeneral(double Value, std::string_view decimalSeparator) {
    if (Value == 0)
        return "0";
    // 15 significant digits, correctly rounded: "d.dddddddddddddde+XX".
    std::array<char, 32> buf{};
    // Precision 14 after the point gives 15 significant digits; the longest result, such as
    // "-d.dddddddddddddde-308", has 22 characters.
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), Value,
                                         std::chars_format::scientific, 14);
    std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t ePos = text.find('e');
    std::string digits;
    digits += text[0];
    // Skips the point at text[1], so the string holds every significant digit without it.
    digits += text.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent10 = 0; // value = d.ddd * 10^exponent10
    std::string_view expText = text.substr(ePos + 1);
    if (expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent10);

    std::string out = negative ? "-" : "";
    // Example: 0.00012345 gives "1.2345e-04", exponent10 -4 and E -3, so the plain branch writes
    // "0.", then three zeros, then "12345". E from -3 to 15 spans 0.0001 to below 1E15.
    const int E = exponent10 + 1; // value = 0.d1d2... * 10^E
    if (E >= -3 && E <= 15) {
        const int count = static_cast<int>(digits.size());
        if (E > 0) {
            out += digits.substr(0, static_cast<std::size_t>(std::min(E, count)));
            if (E > count)
                out.append(static_cast<std::size_t>(E - count), '0');
            if (E < count) {
                out += decimalSeparator;
                out += digits.substr(static_cast<std::size_t>(E));
            }
        } else {
            out += '0';
            out += decimalSeparator;
            out.append(static_cast<std::size_t>(-E), '0');
            out += digits;
        }
        return out;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += decimalSeparator;
        out += digits.substr(1);
    }
    out += 'E';
    // 1.5e-7 gives E -6 and so "1.5E-7"; the exponent has no plus sign and no padding.
    out += std::to_string(E - 1);
    return out;
}

} // namespace quarvo
