/*
 * Builds a Sweep from parsed Touchstone data, holding each point's S and impedance in the fixture
 * in use. An optional port extension acts on S before it is turned into an impedance.
 * ImpedanceFromS and SFromImpedance are inverses for each fixture, so values convert either way.
 * MakeSweep requires at least four points, a fixture that suits the port count and a finite
 * impedance at every point, else it throws ReadError with the file name and the source line of the
 * point.
 */
#include "sweep/sweep.h"

#include "sweep/portable_math.h"
#include "sweep/text.h"
#include "sweep/touchstone.h"

#include <algorithm>
#include <cmath>

namespace quarvo::sweep {

// Reflection: Z = R0 (1 + S) / (1 - S). Series-through: Z = 2 R0 (1/S - 1), so S21 = 0.5 at 50 Ω
// gives 100 Ω.
Complex ImpedanceFromS(Complex s, Fixture fixture, double referenceOhm) {
    if (fixture == Fixture::Reflection)
        return referenceOhm * (1.0 + s) / (1.0 - s);
    return 2.0 * referenceOhm * (1.0 / s - 1.0);
}

Complex SFromImpedance(Complex z, Fixture fixture, double referenceOhm) {
    // Γ = (Z - R0) / (Z + R0): 50 Ω against 50 Ω gives 0.
    if (fixture == Fixture::Reflection)
        return (z - referenceOhm) / (z + referenceOhm);
    // S21 = 2 R0 / (2 R0 + Z): Z = 0 gives 1, and 100 Ω at 50 Ω gives 0.5.
    return 2.0 * referenceOhm / (2.0 * referenceOhm + z);
}

// Always reflection against kProcedureReferenceOhm, whatever the sweep's own fixture and
// reference.
Complex ProcedureGamma(Complex z) {
    return SFromImpedance(z, Fixture::Reflection, kProcedureReferenceOhm);
}

namespace {

// e^(+j 2 w delay): a wave crosses the extension on each port once in each direction.
Complex PortExtension(double frequency, double delaySeconds) {
    // No delay gives a factor of exactly 1, so S passes unchanged.
    if (delaySeconds == 0)
        return 1.0;
    // In turns, so that the angle's rounding does not grow with the frequency.
    const double turns = 2 * frequency * delaySeconds;
    // Whole turns are removed before converting to degrees: 2 × 10 MHz × 1.23 ns is 0.0246 turns,
    // or 8.856 degrees.
    const portable::TSinCos angle = portable::SinCosDegrees(360 * (turns - std::round(turns)));
    return {angle.Cos, angle.Sin};
}

} // namespace

Sweep MakeSweep(const TouchstoneData& data, const std::string& name, const SweepOptions& options) {
    const auto fail = [&name, &data](std::size_t index, const std::string& what) {
        // The point's source line, clamped to the last recorded line; 0 when no lines were
        // recorded.
        const int line = data.Line.empty() ? 0 : data.Line[std::min(index, data.Line.size() - 1)];
        throw ReadError(name + ":" + std::to_string(line) + ": " + what);
    };
    constexpr std::size_t kMinimumPoints = 4;
    const std::size_t n = data.Frequency.size();
    if (n < kMinimumPoints)
        fail(n, "only " + std::to_string(n) + " frequencies; a sweep needs at least " +
                    std::to_string(kMinimumPoints));

    Sweep sweep;
    sweep.Name = name;
    sweep.ReferenceOhm = data.ReferenceOhm;
    sweep.Frequency = data.Frequency;
    sweep.Format = data.Format;
    sweep.Line = data.Line;
    sweep.Z.reserve(n);
    sweep.S.reserve(n);
    sweep.Recorded.reserve(n);
    // Z or Y parameters: one value per frequency, with Y inverted to Z; Y = 0 gives a non-finite
    // Z, which the check below rejects.
    if (data.parameter != Parameter::S) {
        // The file gives the impedance itself, so the fixture plays no part; the port extension
        // acts on its reflection.
        sweep.fixture = Fixture::Reflection;
        for (std::size_t i = 0; i < n; ++i) {
            const Complex value = data.At(i, 0, 0);
            const Complex z = data.parameter == Parameter::Z ? value : 1.0 / value;
            if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
                fail(i, "Y is 0 at " + FrequencyText(data.Frequency[i]) +
                            ", which gives no finite impedance");
            const Complex s = SFromImpedance(z, Fixture::Reflection, data.ReferenceOhm) *
                              PortExtension(data.Frequency[i], options.DelaySeconds);
            sweep.Recorded.push_back(value);
            sweep.S.push_back(s);
            // Without a delay the file's Z is kept as read; with one, Z is recomputed from the
            // extended S.
            sweep.Z.push_back(options.DelaySeconds == 0
                                  ? z
                                  : ImpedanceFromS(s, Fixture::Reflection, data.ReferenceOhm));
        }
        return sweep;
    }

    // The caller's fixture, else reflection for a one-port file and series-through for more ports.
    sweep.fixture =
        options.fixture.value_or(data.Ports == 1 ? Fixture::Reflection : Fixture::Series);
    if (sweep.fixture == Fixture::Series && data.Ports == 1)
        fail(0, "a one-port file holds no transmission S21 for the series-through fixture; "
                "choose the reflection fixture");
    // In series-through, an optional SeriesOhm replaces the file's reference for the conversion.
    if (sweep.fixture == Fixture::Series && options.SeriesOhm)
        sweep.ReferenceOhm = *options.SeriesOhm;
    // S11 in reflection, S21 in series-through.
    const int row = sweep.fixture == Fixture::Reflection ? 0 : 1;
    if (sweep.fixture == Fixture::Series) {
        sweep.Reverse.reserve(n);
        sweep.Input.reserve(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Complex extension = PortExtension(data.Frequency[i], options.DelaySeconds);
        const Complex s = data.At(i, row, 0) * extension;
        const Complex z = ImpedanceFromS(s, sweep.fixture, sweep.ReferenceOhm);
        if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
            fail(i, std::string(row == 0 ? "S11 is 1" : "S21 is 0") + " at " +
                        FrequencyText(data.Frequency[i]) + ", which gives no finite impedance");
        // Recorded keeps the file's value before the extension.
        sweep.Recorded.push_back(data.At(i, row, 0));
        sweep.S.push_back(s);
        sweep.Z.push_back(z);
        if (sweep.fixture == Fixture::Series) {
            // Series-through also keeps S12 and S11, extended like S21.
            sweep.Reverse.push_back(data.At(i, 0, 1) * extension);
            sweep.Input.push_back(data.At(i, 0, 0) * extension);
        }
    }
    return sweep;
}

} // namespace quarvo::sweep
