#include "calc/loadcurve.h"

#include "calc/constants.h"
#include "calc/fault_check.h"

namespace quarvo {

namespace {

enum class CurveKind { Pulling, TrimSensitivity };

template <CurveKind Kind> TCalcFault Sample(double Cm, double C0, TLoadCurve& curve) {
    const ext::Constants& k = ext::TheConstants();
    curve.Start = {1.0, Kind == CurveKind::Pulling ? 1000.0 : 100.0};
    curve.Points.clear();
    curve.Points.reserve(kLoadCurvePointCount);

    const Extended c0 = C0;
    const Extended N = k.tenEm3 * (k.tenE6 * Extended(Cm)); // pF, scaled to ppm
    for (int i = 0; i < kLoadCurvePointCount; ++i) {
        // From the index itself, so no rounding error accumulates along the curve.
        const Extended CL = (Extended(i) * k.loadStep) + 1;
        const Extended sum = CL + c0;
        Extended P;
        if constexpr (Kind == CurveKind::Pulling)
            P = sum * 2;
        else
            P = (sum * sum) * 2;
        if (const TCalcFault fault = ext::DivisionFault(N, P); fault != cfNone)
            return fault;
        TCurvePoint point;
        point.LoadCapacitance = ext::ToDouble(CL);
        if (const TCalcFault fault = ext::Store(N / P, point.Value); fault != cfNone)
            return fault;
        curve.Points.push_back(point);
    }
    return cfNone;
}

} // namespace

TCalcFault SamplePullingCurve(double Cm, double C0, TLoadCurve& Curve) {
    return Sample<CurveKind::Pulling>(Cm, C0, Curve);
}

TCalcFault SampleTrimSensitivityCurve(double Cm, double C0, TLoadCurve& Curve) {
    return Sample<CurveKind::TrimSensitivity>(Cm, C0, Curve);
}

} // namespace quarvo
