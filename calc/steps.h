// The steps of the calculation and of the curve sampling, for any arithmetic type with the
// extended format's precision and range. The library runs them on Extended; tests and fuzzers
// run them on both variants side by side.
#pragma once

#include <string>
#include <string_view>

#include "calc/extended.h"
#include "calc/loadcurve.h"
#include "calc/motional.h"
#include "calc/regional.h"

namespace quarvo::steps {

// Each the nearest value of the format to the exact constant.
template <class X> struct Constants {
    // 2 pi = 0xC90FDAA22168C234C4C6... * 2^-61; the dropped bits round the last digit up.
    X twoPi = ext::FromBits<X>(0xC90FDAA22168C235u, -61);
    X fourPiSquared = twoPi * twoPi; // formed from the extended 2 pi
    X tenE6 = 1e6;
    X tenE9 = 1e9;
    X tenE12 = 1e12;
    X tenE15 = 1e15;
    // A quotient of exact values is the nearest value of the exact quotient.
    X tenEm3 = X(1) / X(1000);
    X tenEm15 = X(1) / tenE15;
    X unitThreshold = X(1) / X(10); // 0.1 MHz: below it the difference is shown in kHz
    X loadStep = X(1) / X(25);      // 0.04 pF between curve points
};

template <class X> const Constants<X>& TheConstants() {
    static const Constants<X> constants;
    return constants;
}

// Faults are found by testing each divisor and each stored magnitude, never by FPU traps.
template <class X> TCalcFault DivisionFault(const X& dividend, const X& divisor) {
    if (divisor != 0)
        return cfNone;
    return dividend == 0 ? cfInvalidOp : cfZeroDivide;
}

// Rounds to double for storing; nothing is stored when the value leaves the double range.
template <class X> TCalcFault Store(const X& value, double& field) {
    const double rounded = ext::ToDouble(value);
    if (std::isnan(rounded))
        return cfInvalidOp;
    if (std::isinf(rounded))
        return cfOverflow;
    field = rounded;
    return cfNone;
}

// Every return is the fault of the step that computed it; that step stored nothing.
#define QUARVO_TRY(expr)                                                                           \
    if (const TCalcFault fault_ = (expr); fault_ != cfNone)                                        \
    return fault_

template <class X>
TCalcFault Calculate(const TMeasuringPoints& in, TMotionalParameters& out, TCalcDiagnostics& diag,
                     std::string_view separator) {
    const Constants<X>& k = TheConstants<X>();

    out = TMotionalParameters{};
    diag.Lines.clear();

    diag.Lower = in.fLow;
    diag.PhaseLow = -45;
    diag.Lines.push_back("Phase low: " + FormatGeneral(diag.PhaseLow, separator));
    diag.Upper = in.fHi;
    diag.PhaseHigh = 45;
    diag.Lines.push_back("Phase high: " + FormatGeneral(diag.PhaseHigh, separator));
    diag.Lines.push_back("Rs: " + FormatGeneral(in.Rs0, separator));
    diag.faEntered = in.fa;
    diag.X = 12345;
    diag.Lines.push_back("X: " + FormatGeneral(diag.X, separator));

    // The unit is chosen on the signed difference, so a negative one is always in kHz.
    double d = 0;
    QUARVO_TRY(Store(X(diag.Upper) - X(diag.Lower), d));
    diag.Difference = d;
    const bool inKHz = X(d) < k.unitThreshold;
    if (inKHz) {
        diag.DifferenceUnit = "kHz";
        QUARVO_TRY(Store(X(d) * 1000, diag.Difference));
    } else {
        diag.DifferenceUnit = "MHz";
    }
    diag.PhaseDifference = diag.PhaseHigh - diag.PhaseLow;
    if (diag.Difference < 0)
        diag.Difference = -diag.Difference;

    diag.Rs = in.Rs0;
    out.Rm = in.Rs0;

    const X R = X(out.Rm) + 100; // 100 ohm added, not Rm alone
    const X f0 = ((X(diag.Lower) + X(diag.Upper)) * k.tenE6) / 2;
    const X W = k.twoPi * f0;
    double bandwidthKHz = diag.Difference;
    if (!inKHz)
        QUARVO_TRY(Store(X(diag.Difference) * 1000, bandwidthKHz));
    const X Dk = bandwidthKHz;

    const X cmDividend = 1000 * Dk;
    const X cmDivisor = (W * f0) * R;
    QUARVO_TRY(DivisionFault(cmDividend, cmDivisor));
    const X CmX = k.tenE15 * (cmDividend / cmDivisor);

    const X lmDivisor = (k.twoPi * Dk) * 1000;
    QUARVO_TRY(DivisionFault(R, lmDivisor));
    const X LmX = (R / lmDivisor) * 1000;

    // Step 16 stores Cm and Lm together: an overflow of either leaves both at 0.
    double storedCm = 0;
    double storedLm = 0;
    QUARVO_TRY(Store(CmX, storedCm));
    QUARVO_TRY(Store(LmX, storedLm));
    out.Cm = storedCm;
    out.Lm = storedLm;

    const X qDividend = W * (LmX / 1000);
    QUARVO_TRY(DivisionFault(qDividend, X(out.Rm)));
    QUARVO_TRY(Store(qDividend / X(out.Rm), out.Q));

    // Cm' * Lm' is never negative here, so the root cannot fault.
    const X fsDivisor = (ext::Sqrt(LmX * CmX) * k.twoPi) / k.tenE9;
    QUARVO_TRY(DivisionFault(X(1), fsDivisor));
    QUARVO_TRY(Store(X(1) / fsDivisor, out.fs));

    QUARVO_TRY(Store(X(in.fa) * k.tenE6, out.fa));

    // C0 from the doubles just stored; k - 1 is small and magnifies rounding.
    const X cm = out.Cm;
    const X A = k.tenEm15 * cm;
    const X kk =
        k.tenEm3 * ((k.tenEm15 * (((X(out.fa) * X(out.fa)) * k.fourPiSquared) * cm)) * X(out.Lm));
    const X c0Divisor = kk - 1;
    QUARVO_TRY(DivisionFault(A, c0Divisor));
    QUARVO_TRY(Store(k.tenE12 * (A / c0Divisor), out.C0));
    return cfNone;
}

#undef QUARVO_TRY

enum class CurveKind { Pulling, TrimSensitivity };

template <class X, CurveKind Kind> TCalcFault Sample(double Cm, double C0, TLoadCurve& curve) {
    const Constants<X>& k = TheConstants<X>();
    curve.Start = {1.0, Kind == CurveKind::Pulling ? 1000.0 : 100.0};
    curve.Points.clear();
    curve.Points.reserve(kLoadCurvePointCount);

    const X c0 = C0;
    const X N = k.tenEm3 * (k.tenE6 * X(Cm)); // pF, scaled to ppm
    for (int i = 0; i < kLoadCurvePointCount; ++i) {
        // From the index itself, so no rounding error accumulates along the curve.
        const X CL = (X(i) * k.loadStep) + 1;
        const X sum = CL + c0;
        X P;
        if constexpr (Kind == CurveKind::Pulling)
            P = sum * 2;
        else
            P = (sum * sum) * 2;
        if (const TCalcFault fault = DivisionFault(N, P); fault != cfNone)
            return fault;
        TCurvePoint point{ext::ToDouble(CL), 0};
        if (const TCalcFault fault = Store(X(N / P), point.Value); fault != cfNone)
            return fault;
        curve.Points.push_back(point);
    }
    return cfNone;
}

} // namespace quarvo::steps
