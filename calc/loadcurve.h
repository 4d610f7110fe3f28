// Frequency pulling and trim sensitivity of a crystal against its load capacitance.
#pragma once

#include <vector>

#include "calc/motional.h"

namespace quarvo {

struct TCurvePoint {
    double LoadCapacitance = 0; // pF
    double Value = 0;           // ppm (pulling) or ppm/pF (trim sensitivity)
};

struct TLoadCurve {
    TCurvePoint Start;               // where the drawing begins; not a point of the curve
    std::vector<TCurvePoint> Points; // 1001 after a complete sampling, CL from 1 to 41 pF
};

inline constexpr int kLoadCurvePointCount = 1001;

// Both fill Curve anew from Cm (fF) and C0 (pF). On a fault, Points holds exactly the points
// before the faulting one; Start is always set.
TCalcFault SamplePullingCurve(double Cm, double C0, TLoadCurve& Curve);
TCalcFault SampleTrimSensitivityCurve(double Cm, double C0, TLoadCurve& Curve);

} // namespace quarvo
