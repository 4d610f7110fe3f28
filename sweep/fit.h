// The crystal's equivalent circuit, Rm + j w Lm + 1 / (j w Cm) shunted by C0, fitted to every
// point of one or two sweeps.
#pragma once

#include "sweep/sweep.h"

#include <string>
#include <vector>

namespace quarvo::sweep {

struct CircuitFit {
    std::string Error; // empty when the fit holds
    bool Ok() const { return Error.empty(); }
    // SI units: ohm, henry, farad, hertz.
    double Rm = 0, Lm = 0, Cm = 0, C0 = 0;
    double fs = 0, fa = 0, Q = 0;
    double Residual = 0; // rms of |S measured - S model| over all points
    double Noise = 0;    // the sweep's own noise estimate the residual is judged against
    int Iterations = 0;
};

Complex CrystalImpedance(double frequency, double Rm, double Lm, double Cm, double C0);

CircuitFit FitCrystal(const std::vector<Sweep>& sweeps);

} // namespace quarvo::sweep
