// A synthetic crystal (series R-L-C branches shunted by C0), its exact measuring points found by
// root-finding on the model, and sweep files written from it, clean or with the faults real
// measurements have. Shared by the tests and benchmarks.
#pragma once

#include "calc/motional.h"
#include "sweep/sweep.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quarvo::sweep::synthetic {

struct Branch {
    double Rm = 0, Lm = 0, Cm = 0; // ohm, henry, farad
    double MotionalFrequency() const { return 1 / (2 * std::numbers::pi * std::sqrt(Lm * Cm)); }
};

struct Crystal {
    std::vector<Branch> Branches; // [0] is the main mode
    double C0 = 0;                // farad

    // Crystal with its main mode at about fs (Hz), Rm (ohm), Cm (fF), C0 (pF).
    static Crystal Make(double fs, double Rm, double CmFemto, double C0Pico) {
        const double Cm = CmFemto * 1e-15;
        const double w = 2 * std::numbers::pi * fs;
        return {{{Rm, 1 / (w * w * Cm), Cm}}, C0Pico * 1e-12};
    }

    Complex Z(double f) const {
        const double w = 2 * std::numbers::pi * f;
        Complex y(0, w * C0);
        for (const Branch& b : Branches) {
            // L (w - wm)(w + wm) / w keeps the reactance accurate near the resonance.
            const double wm = 2 * std::numbers::pi * b.MotionalFrequency();
            const double x =
                b.Lm * (2 * std::numbers::pi * (f - b.MotionalFrequency())) * (w + wm) / w;
            y += 1.0 / Complex(b.Rm, x);
        }
        return 1.0 / y;
    }

    // Another mode, `belowDb` under the main one (its resistance that many dB higher) at `fs`,
    // with the main mode's Q.
    Crystal WithMode(double fs, double belowDb) const {
        Crystal c = *this;
        const double ratio = std::pow(10, belowDb / 20);
        const Branch& main = Branches[0];
        const double w = 2 * std::numbers::pi * fs;
        const double Lm = main.Lm * ratio;
        c.Branches.push_back({main.Rm * ratio, Lm, 1 / (w * w * Lm)});
        return c;
    }

    // The motional half-power width of the main mode.
    double Width() const { return Branches[0].Rm / (2 * std::numbers::pi * Branches[0].Lm); }
    double ParallelEstimate() const {
        return Branches[0].MotionalFrequency() * std::sqrt(1 + Branches[0].Cm / C0);
    }
};

// A root of g between a and b (g(a), g(b) of different signs), to the last bit.
template <class G> double Bisect(G g, double a, double b) {
    if (a > b)
        std::swap(a, b);
    const bool aNegative = g(a) < 0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (a + b);
        if (mid <= a || mid >= b)
            break;
        ((g(mid) < 0) == aNegative ? a : b) = mid;
    }
    return 0.5 * (a + b);
}

// Gamma's phase is side * 45 deg on the outer branch where this is 0.
inline double Boundary(Complex z, int side) {
    const double x = z.imag() - side * 50.0;
    return z.real() * z.real() + x * x - 5000;
}

struct ExactPoints {
    double fLow = 0, fs = 0, fHi = 0, fa = 0, Rs0 = 0; // Hz, ohm
    TMeasuringPoints Measuring() const { return {fLow / 1e6, fHi / 1e6, Rs0, fs / 1e6, fa / 1e6}; }
};

// Scans finely around the main mode and bisects each crossing on the model itself.
inline ExactPoints FindExactPoints(const Crystal& crystal) {
    ExactPoints p;
    const double fm = crystal.Branches[0].MotionalFrequency();
    const double w = crystal.Width();
    const double step = w / 400;
    const auto x = [&crystal](double f) { return crystal.Z(f).imag(); };
    for (double f = fm - 20 * w;; f += step)
        if (x(f) < 0 && x(f + step) >= 0) {
            p.fs = Bisect(x, f, f + step);
            break;
        }
    p.Rs0 = crystal.Z(p.fs).real();
    for (int side : {-1, 1}) {
        const auto outer = [&crystal, side](double f) {
            const Complex z = crystal.Z(f);
            return side * z.imag() > 50 && Boundary(z, side) > 0;
        };
        double f = p.fs;
        while (!outer(f))
            f += side * step;
        const double found =
            Bisect([&crystal, side](double g) { return Boundary(crystal.Z(g), side); }, f,
                   f - side * step);
        (side < 0 ? p.fLow : p.fHi) = found;
    }
    const double fa = crystal.ParallelEstimate();
    for (double f = fa - 20 * w;; f += step)
        if (x(f) > 0 && x(f + step) <= 0) {
            p.fa = Bisect(x, f, f + step);
            break;
        }
    return p;
}

inline std::vector<double> Uniform(double from, double to, int count) {
    std::vector<double> f(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        f[static_cast<std::size_t>(i)] = from + (to - from) * i / (count - 1);
    return f;
}

enum class Format { RI, MA, DB };

inline std::string Text(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

inline std::string Pair(Complex v, Format format) {
    const double degrees = std::arg(v) * 180 / std::numbers::pi;
    switch (format) {
    case Format::RI:
        return Text(v.real()) + " " + Text(v.imag());
    case Format::MA:
        return Text(std::abs(v)) + " " + Text(degrees);
    case Format::DB:
        break;
    }
    return Text(20 * std::log10(std::abs(v))) + " " + Text(degrees);
}

// A version 1 file of the crystal measured in the fixture: .s1p text for reflection, .s2p text
// for series-through. `noise` is added to each S-parameter written.
template <class Noise>
std::string SweepFile(const Crystal& crystal, const std::vector<double>& frequency, Fixture fixture,
                      Format format, Noise noise) {
    static constexpr const char* kFormat[] = {"RI", "MA", "DB"};
    std::string text = "! synthetic crystal\n# MHz S ";
    text += kFormat[static_cast<int>(format)];
    text += " R 50\n";
    for (double f : frequency) {
        const Complex z = crystal.Z(f);
        text += Text(f / 1e6);
        text += ' ';
        if (fixture == Fixture::Reflection) {
            text += Pair(SFromImpedance(z, Fixture::Reflection, 50) + noise(), format);
        } else {
            const Complex s21 = SFromImpedance(z, Fixture::Series, 50) + noise();
            const std::string s11 = Pair(z / (z + 100.0), format);
            for (const std::string& pair : {s11, Pair(s21, format), Pair(s21, format), s11}) {
                text += pair;
                text += ' ';
            }
        }
        text += '\n';
    }
    return text;
}

inline std::string SweepFile(const Crystal& crystal, const std::vector<double>& frequency,
                             Fixture fixture, Format format) {
    return SweepFile(crystal, frequency, fixture, format, [] { return Complex(0, 0); });
}

// A measurement as an analyser makes it, with the faults real ones have. The file written
// always claims a 50 ohm reference.
struct Measurement {
    Fixture fixture = Fixture::Reflection;
    Format format = Format::RI;
    double FixtureOhm = 50; // series-through: the resistance the crystal sees on each side
    double NoiseDb = -400;  // rms of the complex noise on each S-parameter; -400: none
    std::uint64_t Seed = 1;
    double DelaySeconds = 0;  // a one-way cable delay on each port that the calibration left
    double StrayFarad = 0;    // a capacitance across the crystal
    int SmoothedOver = 1;     // the trace averaged over this many neighbouring points
    int MeasuredEvery = 1;    // only every n-th point measured, the rest linear in the format
    double DwellSeconds = 0;  // per point of a stepped sweep, so the crystal can lag; 0: settled
    Complex Tracking = 1.0;   // a gain error on the measured S11 (reflection) or S21 and S12
    double ReverseDb = 0;     // series-through: S12 this many dB from S21 (an amplifier: -64)
    int FrequencyDigits = 0;  // significant digits the frequencies are printed with; 0: all
    bool WriteReverse = true; // series-through: S12 and S22 written, else 0 (not measured)
};

// The four S-parameters per frequency, S11, S12, S21, S22.
struct Measured {
    std::vector<double> Frequency;
    std::vector<std::array<Complex, 4>> S;
};

namespace detail {

// The numbers a file writes for a value, and back.
inline std::array<double, 2> Coordinates(Complex v, Format format) {
    const double degrees = std::arg(v) * 180 / std::numbers::pi;
    switch (format) {
    case Format::RI:
        return {v.real(), v.imag()};
    case Format::MA:
        return {std::abs(v), degrees};
    case Format::DB:
        break;
    }
    return {20 * std::log10(std::abs(v)), degrees};
}

inline Complex FromCoordinates(std::array<double, 2> c, Format format) {
    const double radians = c[1] * std::numbers::pi / 180;
    switch (format) {
    case Format::RI:
        return {c[0], c[1]};
    case Format::MA:
        return std::polar(c[0], radians);
    case Format::DB:
        break;
    }
    return std::polar(std::pow(10, c[0] / 20), radians);
}

} // namespace detail

inline Measured Measure(const Crystal& crystal, const std::vector<double>& frequency,
                        const Measurement& m) {
    const std::size_t n = frequency.size();
    const double r = m.FixtureOhm;
    const double load = m.fixture == Fixture::Reflection ? r : 2 * r;
    const auto sOf = [&](Complex y) { // S of the crystal's admittance in the fixture
        return m.fixture == Fixture::Reflection ? (1.0 - r * y) / (1.0 + r * y)
                                                : 2.0 * r * y / (1.0 + 2.0 * r * y);
    };
    Measured out;
    out.Frequency = frequency;
    // The motional currents of a stepped sweep lag their steady state: each branch's envelope
    // relaxes at (R + Rload + jX) / 2L towards it during the dwell, and the analyser sees its
    // mean over the dwell.
    std::vector<Complex> current(crystal.Branches.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double f = frequency[i];
        const double w = 2 * std::numbers::pi * f;
        Complex y(0, w * (crystal.C0 + m.StrayFarad));
        for (std::size_t k = 0; k < crystal.Branches.size(); ++k) {
            const Branch& b = crystal.Branches[k];
            const double wm = 2 * std::numbers::pi * b.MotionalFrequency();
            const double x =
                b.Lm * (2 * std::numbers::pi * (f - b.MotionalFrequency())) * (w + wm) / w;
            const Complex branch = 1.0 / Complex(b.Rm, x);
            Complex factor = 1.0;
            if (m.DwellSeconds > 0) {
                const Complex settled = 1.0 / Complex(b.Rm + load, x);
                const Complex rate = Complex(b.Rm + load, x) / (2 * b.Lm);
                if (i == 0)
                    current[k] = settled;
                const Complex decay = std::exp(-rate * m.DwellSeconds);
                const Complex mean =
                    settled + (current[k] - settled) * (1.0 - decay) / (rate * m.DwellSeconds);
                current[k] = settled + (current[k] - settled) * decay;
                factor = mean / settled;
            }
            y += branch * factor;
        }
        const Complex cable = std::polar(1.0, -2 * w * m.DelaySeconds);
        const Complex s = sOf(y) * cable;
        std::array<Complex, 4> all{};
        if (m.fixture == Fixture::Reflection) {
            all = {s * m.Tracking, 0.0, 0.0, 0.0};
        } else {
            const Complex z = 1.0 / y;
            const Complex s11 = z / (z + 2 * r) * cable; // the crystal in series with the far port
            const Complex s21 = s * m.Tracking;
            const Complex s12 = s21 * std::pow(10, m.ReverseDb / 20);
            all = {s11, m.WriteReverse ? s12 : 0.0, s21, m.WriteReverse ? s11 : 0.0};
        }
        out.S.push_back(all);
    }

    const std::size_t used = m.fixture == Fixture::Reflection ? 1 : 4;
    if (m.NoiseDb > -400) {
        std::mt19937_64 rng(m.Seed);
        std::normal_distribution<double> gauss(0, std::pow(10, m.NoiseDb / 20) / std::sqrt(2.0));
        for (auto& all : out.S)
            for (std::size_t e = 0; e < used; ++e)
                if (all[e] != 0.0 || e == 0 || e == 2)
                    all[e] += Complex(gauss(rng), gauss(rng));
    }
    if (m.SmoothedOver > 1) {
        const auto half = static_cast<std::ptrdiff_t>(m.SmoothedOver / 2);
        const std::vector<std::array<Complex, 4>> raw = out.S;
        for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(n); ++i) {
            std::array<Complex, 4> sum{};
            int count = 0;
            for (std::ptrdiff_t j = i - half; j <= i + half; ++j)
                if (j >= 0 && j < static_cast<std::ptrdiff_t>(n)) {
                    for (std::size_t e = 0; e < 4; ++e)
                        sum[e] += raw[static_cast<std::size_t>(j)][e];
                    ++count;
                }
            for (std::size_t e = 0; e < 4; ++e)
                out.S[static_cast<std::size_t>(i)][e] = sum[e] / double(count);
        }
    }
    if (m.MeasuredEvery > 1) {
        const auto every = static_cast<std::size_t>(m.MeasuredEvery);
        for (std::size_t knot = 0; knot + every < n; knot += every)
            for (std::size_t e = 0; e < 4; ++e) {
                auto a = detail::Coordinates(out.S[knot][e], m.format);
                auto b = detail::Coordinates(out.S[knot + every][e], m.format);
                if (m.format != Format::RI) // the shorter way round
                    b[1] -= 360 * std::round((b[1] - a[1]) / 360);
                for (std::size_t j = 1; j < every; ++j) {
                    const double t = double(j) / double(every);
                    out.S[knot + j][e] = detail::FromCoordinates(
                        {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])}, m.format);
                }
            }
        // Points after the last measured one are not in the file.
        const std::size_t keep = (n - 1) / every * every + 1;
        out.Frequency.resize(keep);
        out.S.resize(keep);
    }
    return out;
}

// The measurement as a version 1 Touchstone file: .s1p text for reflection, .s2p for
// series-through.
inline std::string Touchstone(const Measured& measured, const Measurement& m) {
    static constexpr const char* kFormat[] = {"RI", "MA", "DB"};
    std::string text = "! synthetic crystal\n# Hz S ";
    text += kFormat[static_cast<int>(m.format)];
    text += " R 50\n";
    for (std::size_t i = 0; i < measured.Frequency.size(); ++i) {
        char buffer[40];
        const double f = measured.Frequency[i];
        text += m.FrequencyDigits > 0
                    ? std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, f,
                                                        std::chars_format::scientific,
                                                        m.FrequencyDigits - 1)
                                              .ptr)
                    : Text(f);
        const auto& s = measured.S[i];
        // Version 1 lists S21 before S12.
        const std::vector<Complex> values = m.fixture == Fixture::Reflection
                                                ? std::vector<Complex>{s[0]}
                                                : std::vector<Complex>{s[0], s[2], s[1], s[3]};
        for (const Complex v : values) {
            text += ' ';
            text += v == 0.0 && m.format == Format::DB ? "-400 0" : Pair(v, m.format);
        }
        text += '\n';
    }
    return text;
}

} // namespace quarvo::sweep::synthetic
