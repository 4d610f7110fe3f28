#include "calc/motional.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "calc/constants.h"
#include "calc/fault_check.h"
#include "calc/regional.h"

namespace quarvo {

using ext::DivisionFault;
using ext::Store;

namespace {

constexpr double kAddedResistance = 100;
constexpr double kPhaseLow = -45;
constexpr double kPhaseHigh = 45;
constexpr double kShownX = 12345;

// Every return below is the fault of the step that computed it; the step stored nothing.
#define QUARVO_TRY(expr)                                                                           \
    if (const TCalcFault fault_ = (expr); fault_ != cfNone)                                        \
    return fault_

TCalcFault Calculate(const TMeasuringPoints& in, TMotionalParameters& out, TCalcDiagnostics& diag) {
    const ext::Constants& k = ext::TheConstants();
    const char separator = UserDecimalSeparator();

    out = TMotionalParameters{};
    diag.Lines.clear();

    diag.Lower = in.fLow;
    diag.PhaseLow = kPhaseLow;
    diag.Lines.push_back("Phase low: " + FormatGeneral(diag.PhaseLow, separator));
    diag.Upper = in.fHi;
    diag.PhaseHigh = kPhaseHigh;
    diag.Lines.push_back("Phase high: " + FormatGeneral(diag.PhaseHigh, separator));
    diag.Lines.push_back("Rs: " + FormatGeneral(in.Rs0, separator));
    diag.faEntered = in.fa;
    diag.X = kShownX;
    diag.Lines.push_back("X: " + FormatGeneral(diag.X, separator));

    // Step 8 and 9: the unit is chosen on the signed difference, so a negative one is in kHz.
    double d = 0;
    QUARVO_TRY(Store(Extended(diag.Upper) - Extended(diag.Lower), d));
    diag.Difference = d;
    const bool inKHz = Extended(d) < k.unitThreshold;
    if (inKHz) {
        diag.DifferenceUnit = "kHz";
        QUARVO_TRY(Store(Extended(d) * 1000, diag.Difference));
    } else {
        diag.DifferenceUnit = "MHz";
    }
    diag.PhaseDifference = diag.PhaseHigh - diag.PhaseLow;
    if (diag.Difference < 0)
        diag.Difference = -diag.Difference;

    diag.Rs = in.Rs0;
    out.Rm = in.Rs0;

    const Extended R = Extended(out.Rm) + kAddedResistance;
    const Extended f0 = ((Extended(diag.Lower) + Extended(diag.Upper)) * k.tenE6) / 2;
    const Extended W = k.twoPi * f0;
    double bandwidthKHz = diag.Difference;
    if (!inKHz)
        QUARVO_TRY(Store(Extended(diag.Difference) * 1000, bandwidthKHz));
    const Extended Dk = bandwidthKHz;

    const Extended cmDividend = 1000 * Dk;
    const Extended cmDivisor = (W * f0) * R;
    QUARVO_TRY(DivisionFault(cmDividend, cmDivisor));
    const Extended CmX = k.tenE15 * (cmDividend / cmDivisor);

    const Extended lmDivisor = (k.twoPi * Dk) * 1000;
    QUARVO_TRY(DivisionFault(R, lmDivisor));
    const Extended LmX = (R / lmDivisor) * 1000;

    QUARVO_TRY(Store(CmX, out.Cm));
    QUARVO_TRY(Store(LmX, out.Lm));

    const Extended qDividend = W * (LmX / 1000);
    QUARVO_TRY(DivisionFault(qDividend, Extended(out.Rm)));
    QUARVO_TRY(Store(qDividend / Extended(out.Rm), out.Q));

    // Cm' * Lm' is never negative here, so the root cannot fault.
    const Extended fsDivisor = (ext::Sqrt(LmX * CmX) * k.twoPi) / k.tenE9;
    QUARVO_TRY(DivisionFault(1, fsDivisor));
    QUARVO_TRY(Store(Extended(1) / fsDivisor, out.fs));

    QUARVO_TRY(Store(Extended(in.fa) * k.tenE6, out.fa));

    // C0 from the doubles just stored; k - 1 is small and magnifies rounding.
    const Extended cm = out.Cm;
    const Extended A = k.tenEm15 * cm;
    const Extended kk =
        k.tenEm3 * ((k.tenEm15 * (((Extended(out.fa) * Extended(out.fa)) * k.fourPiSquared) * cm)) *
                    Extended(out.Lm));
    const Extended c0Divisor = kk - 1;
    QUARVO_TRY(DivisionFault(A, c0Divisor));
    QUARVO_TRY(Store(k.tenE12 * (A / c0Divisor), out.C0));
    return cfNone;
}

#undef QUARVO_TRY

} // namespace

TCalcFault CalculateMotionalParameters(const TMeasuringPoints& Points, TMotionalParameters& Params,
                                       TCalcDiagnostics& Diagnostics) {
    return Calculate(Points, Params, Diagnostics);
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
    return {};
}

std::string FormatGeneral(double Value, char decimalSeparator) {
    if (Value == 0)
        return "0";
    // 15 significant digits, correctly rounded: "d.dddddddddddddde+XX".
    std::array<char, 32> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), Value,
                                         std::chars_format::scientific, 14);
    std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t ePos = text.find('e');
    std::string digits;
    digits += text[0];
    digits += text.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent10 = 0; // value = d.ddd * 10^exponent10
    std::string_view expText = text.substr(ePos + 1);
    if (expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent10);

    std::string out = negative ? "-" : "";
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
    out += std::to_string(E - 1);
    return out;
}

} // namespace quarvo
