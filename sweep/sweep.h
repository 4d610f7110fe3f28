// One measured sweep of one crystal, and the conversions between the fixture's S-parameter and
// the crystal's impedance.
#pragma once

#include <complex>
#include <string>
#include <vector>

namespace quarvo::sweep {

using Complex = std::complex<double>;

// How the crystal sits in the analyser's fixture.
enum class Fixture {
    Reflection, // at port 1: Z = R0 (1 + S11) / (1 - S11)
    Series,     // in series between port 1 and port 2: Z = 2 R0 (1 / S21 - 1)
};

// The analyser's phase readout is that of the reflection coefficient against this resistance,
// whatever the file's own reference.
inline constexpr double kProcedureReferenceOhm = 50.0;

// One sweep, ready for extraction and fitting. All vectors have one entry per frequency.
struct Sweep {
    std::string Name;              // the file it came from, for messages
    std::vector<double> Frequency; // Hz, strictly increasing
    std::vector<Complex> Z;        // the crystal's impedance, ohm
    // The measured S-parameter the file holds for the fixture (S11 or S21) against ReferenceOhm.
    // For Z and Y files: S11 of that impedance against ReferenceOhm.
    std::vector<Complex> S;
    Fixture fixture = Fixture::Reflection;
    double ReferenceOhm = 50.0;
};

Complex ImpedanceFromS(Complex s, Fixture fixture, double referenceOhm);
Complex SFromImpedance(Complex z, Fixture fixture, double referenceOhm);

// Reflection coefficient of z against 50 ohm, whose phase the analyser shows.
Complex ProcedureGamma(Complex z);

} // namespace quarvo::sweep
