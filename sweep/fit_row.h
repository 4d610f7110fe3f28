// The fitted circuit in the sample log's units: FormatSampleRow of these values is the row
// "Add fit to log" and `quarvo-batch --from fit` write.
#pragma once

#include "calc/motional.h"
#include "sweep/fit.h"

namespace quarvo::sweep {

// fs, Rm, Cm, Lm, Q, fa and C0 of the fit in the log's units (Hz, ohm, fF, mH, -, Hz, pF); fa is
// the fitted circuit's parallel resonance. The fit must hold (fit.Ok()).
TMotionalParameters FittedMotionalParameters(const CircuitFit& fit);

} // namespace quarvo::sweep
