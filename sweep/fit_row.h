// The fitted circuit as a row of the sample log, the same row in the program and the batch
// command.
#pragma once

#include "calc/motional.h"
#include "sweep/fit.h"

#include <string>
#include <string_view>

namespace quarvo::sweep {

// fs, Rm, Cm, Lm, Q, fa and C0 of the fit in the log's units (Hz, ohm, fF, mH, -, Hz, pF); fa is
// the fitted circuit's parallel resonance. The fit must hold (fit.Ok()).
TMotionalParameters FittedMotionalParameters(const CircuitFit& fit);

// FormatSampleRow of FittedMotionalParameters(fit): the row Calculate would write for these
// values, under the given decimal separator.
std::string FitSampleRow(const std::string& sampleNo, const CircuitFit& fit,
                         std::string_view decimalSeparator);

} // namespace quarvo::sweep
