#include "sweep/fit_row.h"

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

} // namespace quarvo::sweep
