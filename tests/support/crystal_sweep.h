// Sweep files of synthetic crystals, a series Rm-Lm-Cm branch shunted by C0, as an analyser would
// save them; for tests and benchmarks.
#pragma once

#include <charconv>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

namespace quarvo::test {

struct TCrystalModel {
    double Rm = 0; // ohm
    double Lm = 0; // H
    double Cm = 0; // F
    double C0 = 0; // F

    double SeriesResonance() const { return 1 / (2 * std::numbers::pi * std::sqrt(Lm * Cm)); }
    double ParallelResonance() const { return SeriesResonance() * std::sqrt(1 + Cm / C0); }

    std::complex<double> Impedance(double frequency) const {
        const double w = 2 * std::numbers::pi * frequency;
        const std::complex<double> motional(Rm, w * Lm - 1 / (w * Cm));
        const std::complex<double> shunt(0, -1 / (w * C0));
        return motional * shunt / (motional + shunt);
    }
};

// The crystal of the help picture: 13 MHz, Rm 31 ohm.
inline constexpr TCrystalModel kHelpPictureCrystal{31.16422, 25.77e-3, 5.8196e-15, 2.6e-12};

inline void AppendNumber(std::string& text, double value) {
    char buf[32];
    text += ' ';
    text.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

enum class TFixtureKind { Reflection, Series };

// A Touchstone 1.1 file of `points` frequencies evenly from `start` to `stop` Hz, in real and
// imaginary parts against 50 ohm: one-port S11 of the crystal at port 1, or two-port S of the
// crystal in series between the ports.
inline std::string CrystalTouchstone(const TCrystalModel& crystal, double start, double stop,
                                     int points, TFixtureKind fixture = TFixtureKind::Reflection) {
    std::string text = "! synthetic crystal\n# Hz S RI R 50\n";
    text.reserve(text.size() + static_cast<std::size_t>(points) * 160);
    for (int i = 0; i < points; ++i) {
        const double f = start + (stop - start) * i / (points - 1);
        const std::complex<double> z = crystal.Impedance(f);
        char buf[32];
        text.append(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
        if (fixture == TFixtureKind::Reflection) {
            const std::complex<double> s11 = (z - 50.0) / (z + 50.0);
            AppendNumber(text, s11.real());
            AppendNumber(text, s11.imag());
        } else {
            const std::complex<double> s11 = z / (z + 100.0);
            const std::complex<double> s21 = 100.0 / (z + 100.0);
            // Version 1 order: S11 S21 S12 S22.
            for (const std::complex<double> s : {s11, s21, s21, s11}) {
                AppendNumber(text, s.real());
                AppendNumber(text, s.imag());
            }
        }
        text += '\n';
    }
    return text;
}

// A sweep covering both resonances with `points` points, from 0.3 per mille below fs to as far
// above fa.
inline std::string WholeSweep(const TCrystalModel& crystal, int points,
                              TFixtureKind fixture = TFixtureKind::Reflection) {
    return CrystalTouchstone(crystal, crystal.SeriesResonance() * (1 - 3e-4),
                             crystal.ParallelResonance() * (1 + 3e-4), points, fixture);
}

} // namespace quarvo::test
