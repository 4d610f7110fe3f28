/*
 * Runs both curve samplings on Extended; pulling divides by 2(CL + C0), trim sensitivity by 2(CL +
 * C0)².
 */
#include "calc/loadcurve.h"

#include "calc/steps.h"

namespace quarvo {

TCalcFault SamplePullingCurve(double Cm, double C0, TLoadCurve& Curve) {
    return steps::Sample<Extended, steps::CurveKind::Pulling>(Cm, C0, Curve);
}

TCalcFault SampleTrimSensitivityCurve(double Cm, double C0, TLoadCurve& Curve) {
    return steps::Sample<Extended, steps::CurveKind::TrimSensitivity>(Cm, C0, Curve);
}

} // namespace quarvo
