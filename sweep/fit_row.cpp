#include "sweep/fit_row.h"

#include "log/samplelog.h"

namespace quarvo::sweep {

// The same scaling as the Sweep window's table, so the row holds the values it shows.
TMotionalParameters FittedMotionalParameters(const CircuitFit& fit) {
    return {.Rm = fit.Rm,
            .Cm = fit.Cm * 1e15,
            .Lm = fit.Lm * 1e3,
            .fs = fit.fs,
            .Q = fit.Q,
            .fa = fit.fa,
            .C0 = fit.C0 * 1e12};
}

std::string FitSampleRow(const std::string& sampleNo, const CircuitFit& fit,
                         std::string_view decimalSeparator) {
    return FormatSampleRow(sampleNo, FittedMotionalParameters(fit), decimalSeparator);
}

} // namespace quarvo::sweep
