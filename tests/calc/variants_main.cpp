// Prints every stored field, as hex floats, of calculations and curves over a large set of random
// and edge inputs. Built once per arithmetic variant; the outputs must be identical.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "calc/loadcurve.h"
#include "calc/motional.h"

namespace {

using namespace quarvo;

// Writes the raw 64 bits as 16 hex digits, so negative zero and last-bit differences show up when
// two variants' outputs are compared as text.
void Print(double v) {
    std::printf(" %016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
}

// One line per input: the fault code, then the seven stored parameters and the difference, printed
// even when the call faulted, then the difference unit.
void Calculate(const TMeasuringPoints& in) {
    TMotionalParameters out;
    TCalcDiagnostics diag;
    std::printf("calc %d", static_cast<int>(CalculateMotionalParameters(in, out, diag)));
    for (double v : {out.Rm, out.Cm, out.Lm, out.fs, out.Q, out.fa, out.C0, diag.Difference})
        Print(v);
    std::printf(" %s\n", diag.DifferenceUnit.c_str());
}

// For each of the two samplers, prints the returned code and the point count, then a single hash
// over both fields of every point in place of the points themselves.
void Sample(double cm, double c0) {
    for (auto sampler : {&SamplePullingCurve, &SampleTrimSensitivityCurve}) {
        TLoadCurve curve;
        std::printf("curve %d %zu", static_cast<int>(sampler(cm, c0, curve)), curve.Points.size());
        std::uint64_t hash = 1469598103934665603u; // FNV-1a over every stored bit
        for (const TCurvePoint& p : curve.Points)
            for (double v : {p.LoadCapacitance, p.Value})
                hash = (hash ^ std::bit_cast<std::uint64_t>(v)) * 1099511628211u;
        std::printf(" %016llx\n", static_cast<unsigned long long>(hash));
    }
}

} // namespace

int main() {
    std::mt19937_64 rng(20261215);
    const double edges[] = {0,
                            -0.0,
                            1e-300,
                            5e-324,
                            0.1,
                            100,
                            -100,
                            1e306,
                            -1e306,
                            1e308,
                            std::numeric_limits<double>::max(),
                            12.99625,
                            13.010974};
    // Every ordered pair of the 13 edges fills the first two fields with the rest fixed, then the
    // third and fifth with the frequencies fixed: 169 pairs × 2 = 338 lines.
    for (double a : edges)
        for (double b : edges) {
            Calculate({a, b, 31.16422, 0, 13.010974});
            Calculate({12.99625, 12.996948, a, 0, b});
        }

    std::uniform_real_distribution<double> freq(0.001, 1000);
    std::uniform_real_distribution<double> rel(-1e-3, 1e-3);
    std::uniform_real_distribution<double> ohm(-200, 1000);
    std::uniform_int_distribution<std::uint64_t> bits;
    // Each round gives one plausible case, with both frequencies within 0.1% of f and the fifth
    // field at or above f, and one case built from raw bits, so 20000 rounds add 40000 lines.
    for (int i = 0; i < 20000; ++i) {
        const double f = freq(rng);
        const double lo = f * (1 + rel(rng));
        const double hi = f * (1 + rel(rng));
        Calculate({lo, hi, ohm(rng), 0, f * (1 + std::abs(rel(rng)))});
        // Arbitrary bit patterns, finite only, reach the extremes of the range.
        double raw[4];
        // Redrawing until finite keeps out infinities and NaNs, which a uniform 64-bit pattern
        // hits when its 11 exponent bits are all ones, about one draw in 2048.
        for (double& r : raw) {
            do
                r = std::bit_cast<double>(bits(rng));
            while (!std::isfinite(r));
        }
        Calculate({raw[0], raw[1], raw[2], 0, raw[3]});
    }

    std::uniform_real_distribution<double> cap(-50, 50);
    // cm lies between 0 and 10 and c0 between -50 and 50; fixed cases with an enormous cm and a
    // zero cm follow.
    for (int i = 0; i < 300; ++i)
        Sample(std::abs(cap(rng)) / 5, cap(rng));
    for (double c0 : {-1.0, -21.0, -41.0, 0.0, -20.98})
        Sample(5.014189402399616, c0);
    Sample(1e306, 0);
    Sample(0, -2);
    return 0;
}
