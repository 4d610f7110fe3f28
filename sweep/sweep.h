// One measured sweep of one crystal, and the conversions between the fixture's S-parameter and
// the crystal's impedance.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

namespace quarvo::sweep {

using Complex = std::complex<double>;

// How the crystal sits in the analyser's fixture.
enum class Fixture {
    Reflection, // at port 1: Z = R0 (1 + S11) / (1 - S11)
    Series,     // in series between port 1 and port 2: Z = 2 R0 (1 / S21 - 1)
};

// How a file writes each complex value: real and imaginary, magnitude and angle, dB and angle.
enum class DataFormat { RI, MA, DB };

// The analyser's phase readout is that of the reflection coefficient against this resistance,
// whatever the file's own reference.
inline constexpr double kProcedureReferenceOhm = 50.0;

// Something the user should know about a sweep: a keyword for scripts and one plain sentence
// with the cause and the remedy.
struct Note {
    std::string Keyword;
    std::string Text;
};

// One sweep, ready for extraction and fitting. All vectors have one entry per frequency.
struct Sweep {
    std::string Name;              // the file it came from, for messages
    std::vector<double> Frequency; // Hz, strictly increasing
    std::vector<Complex> Z;        // the crystal's impedance, ohm
    // The fixture's S-parameter (S11 or S21) against ReferenceOhm, after the port extension.
    // For Z and Y files: S11 of that impedance against ReferenceOhm.
    std::vector<Complex> S;
    Fixture fixture = Fixture::Reflection;
    // In reflection the file's reference resistance; in series-through the resistance the
    // crystal sees on each side (the file's reference unless the fixture names another).
    double ReferenceOhm = 50.0;

    // What the checks of the measurement read, as the file holds it (before the port extension);
    // sweeps made in code may leave these empty.
    DataFormat Format = DataFormat::RI;
    std::vector<Complex> Recorded; // the values the file gives for S (S11, S21, Z or Y)
    std::vector<Complex> Reverse;  // series-through: S12 (all 0 when not measured)
    std::vector<Complex> Input;    // series-through: S11
    std::vector<int> Line;         // the file's line of each point, for messages
};

Complex ImpedanceFromS(Complex s, Fixture fixture, double referenceOhm);
Complex SFromImpedance(Complex z, Fixture fixture, double referenceOhm);

// Reflection coefficient of z against 50 ohm, whose phase the analyser shows.
Complex ProcedureGamma(Complex z);

struct TouchstoneData;

struct SweepOptions {
    // By default reflection for one-port files and series-through for two-port files.
    std::optional<Fixture> fixture;
    // Series-through: the resistance the crystal sees on each side, when it is not the file's
    // reference (12.5 ohm for a pi-network fixture whose S21 is normalised by a through).
    std::optional<double> SeriesOhm;
    // The one-way electrical delay on each port between the calibration plane and the crystal:
    // every S-parameter is multiplied by e^(+j 2 w delay) before anything else.
    double DelaySeconds = 0;
};

// The sweep of one crystal in the chosen fixture. Z and Y files give the impedance directly,
// whatever the fixture. Throws ReadError for what a fixture can't use (an impedance that can't
// be formed, a one-port file in series-through) and for fewer than 4 frequencies.
Sweep MakeSweep(const TouchstoneData& data, const std::string& name,
                const SweepOptions& options = {});

} // namespace quarvo::sweep
