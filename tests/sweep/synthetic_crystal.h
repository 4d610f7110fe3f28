// A synthetic crystal (series R-L-C branches shunted by C0), its exact measuring points found by
// root-finding on the model, and sweep files written from it. Shared by the tests and benchmarks.
#pragma once

#include "calc/motional.h"
#include "sweep/sweep.h"

#include <charconv>
#include <cmath>
#include <numbers>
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

} // namespace quarvo::sweep::synthetic
