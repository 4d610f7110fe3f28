// The checks of a measurement: what in a sweep the crystal model alone cannot explain, found from
// the data themselves, each with the keyword and sentence the user gets. Internal to sweep/: the
// fit (fit.h) runs them and reports their findings.
#pragma once

#include "sweep/fit.h"
#include "sweep/sweep.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvo::sweep::detail {

// The rms noise of S (complex) along one sweep, from the median of its second differences,
// which hardly notice the few points where the resonance bends S. It assumes white noise:
// smoothing hides noise from it. The sweep's points `first`, `first + step`, ... only.
double SweepNoise(const Sweep& sweep, int first = 0, int step = 1);

// A sweep whose points are linear interpolations (in the file's own format) between every
// Period-th point, the measured ones at indices Phase, Phase + Period, ...; Period 1 when the
// points are measured.
struct Interpolation {
    int Period = 1;
    int Phase = 0;
};
Interpolation FindInterpolation(const Sweep& sweep);

// Data no crystal in the sweep's fixture can give: S12 unlike S21 in series-through, a passive
// crystal reflecting more than it receives, a negative resistance, each beyond the noise.
struct FixtureEvidence {
    std::string Cause;           // for the sentence
    bool Throughout = false;     // S12 unlike S21: the whole sweep; else only where the points lie
    double FromHz = 0, ToHz = 0; // where the offending points lie
};
std::optional<FixtureEvidence> FixtureFault(const Sweep& sweep, double noise);

// How far the residual's noise is correlated from point to point, in one sweep's order.
struct Correlation {
    // The factor by which correlated noise raises the variance of a fitted value over white
    // noise of the same scatter (1 + 2 sum of the autocorrelations); at least 1.
    double VarianceFactor = 1;
    // The correlation of neighbours' noise once slow trends are taken out: near 0 for white
    // noise, (k - 1) / k for a trace smoothed over k points.
    double Neighbour = 0;
    // The number of points over which the noise is correlated, about k.
    double Span = 1;
};
Correlation ResidualCorrelation(const std::vector<Complex>& residuals);

// Ringing after a resonance swept too fast: above fs the residual decays while its phase turns
// from point to point, and it is far larger there than below fs.
struct Ringing {
    bool Found = false;
    double DegreesPerPoint = 0; // the median turn of the residual's phase from point to point
    double UntilHz = 0;         // the last frequency above fs where it stands out of the noise
};
// `residuals` and `frequency` of one sweep in its order; fs and the loaded bandwidth of the
// resonance; the sweep's noise.
Ringing FindRinging(const std::vector<double>& frequency, const std::vector<Complex>& residuals,
                    double fs, double loadedBandwidth, double noise);

// Where the residual is largest against the noise: the rms over windows of `window` points.
struct Misfit {
    double Ratio = 0; // the largest window's rms over the noise
    double FromHz = 0, ToHz = 0;
    double Overall = 0; // the whole sweep's rms residual over the noise
};
Misfit LargestMisfit(const std::vector<double>& frequency, const std::vector<Complex>& residuals,
                     double noise, int window = 21);

} // namespace quarvo::sweep::detail
