#include "sweep/touchstone.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quarvo::sweep {
namespace {

struct ValueCase {
    const char* Name;
    const char* Text;
    int Ports; // as the file's extension gives it; 0 when it doesn't
    Parameter parameter;
    double ReferenceOhm;
    std::vector<double> Frequency;
    // Per frequency the matrix, row-major (11, 12, 21, 22).
    std::vector<std::array<Complex, 4>> Matrix;
};

class ReadValues : public testing::TestWithParam<ValueCase> {};

TEST_P(ReadValues, GivesHertzAndComplexValues) {
    const ValueCase& c = GetParam();
    const TouchstoneData data = ParseTouchstone(c.Text, "t", c.Ports);
    EXPECT_EQ(data.parameter, c.parameter);
    EXPECT_EQ(data.ReferenceOhm, c.ReferenceOhm);
    ASSERT_EQ(data.Frequency.size(), c.Frequency.size());
    EXPECT_EQ(data.Line.size(), c.Frequency.size());
    for (std::size_t i = 0; i < c.Frequency.size(); ++i) {
        EXPECT_DOUBLE_EQ(data.Frequency[i], c.Frequency[i]) << i;
        for (int k = 0; k < data.Ports * data.Ports; ++k) {
            const Complex value = data.At(i, k / data.Ports, k % data.Ports);
            const Complex expected = c.Matrix[i][static_cast<std::size_t>(k)];
            EXPECT_NEAR(value.real(), expected.real(), 1e-12) << i << "," << k;
            EXPECT_NEAR(value.imag(), expected.imag(), 1e-12) << i << "," << k;
        }
    }
}

const Complex kJ(0, 1);

INSTANTIATE_TEST_SUITE_P(
    Formats, ReadValues,
    testing::Values(
        ValueCase{"RealImaginaryMHz",
                  "! analyser\n# MHz S RI R 50\n1 0.5 -0.25\n2.5 0.1 0.2 ! trailing\n",
                  1,
                  Parameter::S,
                  50,
                  {1e6, 2.5e6},
                  {{0.5 - 0.25 * kJ}, {0.1 + 0.2 * kJ}}},
        ValueCase{"MagnitudeAngleGHz",
                  "# GHz S MA R 50\n1 2 90\n",
                  1,
                  Parameter::S,
                  50,
                  {1e9},
                  {{2.0 * kJ}}},
        ValueCase{"DecibelKHz",
                  "# kHz S DB R 50\n1 -6.020599913279624 180\n",
                  1,
                  Parameter::S,
                  50,
                  {1e3},
                  {{-0.5}}},
        ValueCase{"HertzAndExponents",
                  "# Hz S RI R 50\n1.5e+003 +2.5E-1 -0.0e0\n",
                  1,
                  Parameter::S,
                  50,
                  {1500},
                  {{0.25}}},
        // Version 1 gives Z and Y normalised to the reference resistance.
        ValueCase{"NormalisedImpedance",
                  "# MHz Z RI R 75\n1 0.4 0.2\n",
                  1,
                  Parameter::Z,
                  75,
                  {1e6},
                  {{30.0 + 15.0 * kJ}}},
        ValueCase{"NormalisedAdmittance",
                  "# MHz Y RI R 50\n1 0.02 -0.01\n",
                  1,
                  Parameter::Y,
                  50,
                  {1e6},
                  {{0.0004 - 0.0002 * kJ}}},
        ValueCase{"DefaultsGHzSMagnitudeAngle50",
                  "#\n1 0.5 90\n",
                  1,
                  Parameter::S,
                  50,
                  {1e9},
                  {{0.5 * kJ}}},
        ValueCase{
            "AnyOrderAnyCase", "# r 75 ri mHz s\n1 0.5 0\n", 1, Parameter::S, 75, {1e6}, {{0.5}}},
        ValueCase{"LaterOptionLinesIgnored",
                  "# MHz S RI R 50\n# GHz Z MA R 75\n1 0.5 0\n",
                  1,
                  Parameter::S,
                  50,
                  {1e6},
                  {{0.5}}},
        ValueCase{"TabsCarriageReturnsAndAByteOrderMark",
                  "\xEF\xBB\xBF# MHz S RI R 50\r\n\t1\t0.5\t0\r\n\r\n2 0.25 0\r\n",
                  1,
                  Parameter::S,
                  50,
                  {1e6, 2e6},
                  {{0.5}, {0.25}}},
        // Version 1 lists 21 before 12.
        ValueCase{"TwoPortOrder21Before12",
                  "# MHz S RI R 50\n1 1 0 2 0 3 0 4 0\n",
                  2,
                  Parameter::S,
                  50,
                  {1e6},
                  {{1, 3, 2, 4}}},
        ValueCase{"TwoPortSpreadOverLines",
                  "# MHz S RI R 50\n1 1 0 2 0\n  3 0 4 0\n2 5 0 6 0 7 0 8 0\n",
                  2,
                  Parameter::S,
                  50,
                  {1e6, 2e6},
                  {{1, 3, 2, 4}, {5, 7, 6, 8}}},
        // Noise parameters follow, five to a line, from a frequency not above the last.
        ValueCase{"TwoPortNoiseBlockLeft",
                  "# GHz S RI R 50\n1 1 0 2 0 3 0 4 0\n2 5 0 6 0 7 0 8 0\n! noise\n"
                  "1 2.5 0.5 45 10\n2 2.7 0.5 45 10\n",
                  2,
                  Parameter::S,
                  50,
                  {1e9, 2e9},
                  {{1, 3, 2, 4}, {5, 7, 6, 8}}},
        ValueCase{"TwoPortNoiseFromTheLastFrequency",
                  "# GHz S RI R 50\n1 1 0 2 0 3 0 4 0\n2 5 0 6 0 7 0 8 0\n2 2.5 0.5 45 10\n",
                  2,
                  Parameter::S,
                  50,
                  {1e9, 2e9},
                  {{1, 3, 2, 4}, {5, 7, 6, 8}}},
        ValueCase{"PortsFromTheFirstLineWithoutExtension",
                  "# MHz S RI R 50\n1 1 0 2 0 3 0 4 0\n",
                  0,
                  Parameter::S,
                  50,
                  {1e6},
                  {{1, 3, 2, 4}}},
        ValueCase{"MatchingPortImpedanceComments",
                  "# GHz S RI R 50.0\n1 0.5 0\n! Port Impedance\t50.00000000000000\t0.0\n",
                  1,
                  Parameter::S,
                  50,
                  {1e9},
                  {{0.5}}},
        // Version 2.0 does not normalise Z and Y, and [Reference] overrides R.
        ValueCase{"Version2Impedance",
                  "[Version] 2.0\n# MHz Z RI R 50\n[Number of Ports] 1\n[Number of Frequencies] "
                  "2\n[Reference] 75\n[Network Data]\n1 30 15\n2 31 16\n[End]\n",
                  1,
                  Parameter::Z,
                  75,
                  {1e6, 2e6},
                  {{30.0 + 15.0 * kJ}, {31.0 + 16.0 * kJ}}},
        ValueCase{"Version2Admittance",
                  "[Version] 2.0\n# MHz Y RI R 50\n[Number of Ports] 1\n[Number of Frequencies] "
                  "1\n[Network Data]\n1 0.02 0\n[End]\n",
                  0,
                  Parameter::Y,
                  50,
                  {1e6},
                  {{0.02}}},
        ValueCase{"Version2Order12Before21",
                  "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] "
                  "12_21\n[Number of Frequencies] 1\n[Network Data]\n1 1 0 2 0 3 0 4 0\n[End]\n",
                  2,
                  Parameter::S,
                  50,
                  {1e9},
                  {{1, 2, 3, 4}}},
        ValueCase{"Version2Order21Before12",
                  "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] "
                  "21_12\n[Number of Frequencies] 1\n[Network Data]\n1 1 0 2 0 3 0 4 0\n[End]\n",
                  2,
                  Parameter::S,
                  50,
                  {1e9},
                  {{1, 3, 2, 4}}},
        ValueCase{"Version2LowerMatrix",
                  "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] "
                  "12_21\n[Number of Frequencies] 1\n[Matrix Format] Lower\n[Network Data]\n1 1 "
                  "0\n2 0 3 0\n[End]\n",
                  2,
                  Parameter::S,
                  50,
                  {1e9},
                  {{1, 2, 2, 3}}},
        ValueCase{"Version2EverythingElse",
                  "! header\n[Version] 2.1\n# MHz S MA R 50\n[Number of Ports] 2\n"
                  "[Two-Port Data Order] 21_12\n[Number of Frequencies] 2\n"
                  "[Number of Noise Frequencies] 1\n[Reference]\n 50 50\n"
                  "[Begin Information]\nanything 1 2 3\n[End Information]\n[Network Data]\n"
                  "1 1 0 2 0 3 0 4 0\n2 5 0 6 0 7 0 8 0\n[Noise Data]\n1 2.5 0.5 45 10\n[End]\n"
                  "whatever follows\n",
                  2,
                  Parameter::S,
                  50,
                  {1e6, 2e6},
                  {{1, 3, 2, 4}, {5, 7, 6, 8}}}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.Name; });

struct ErrorCase {
    const char* Text;
    int Ports;
    const char* Message; // what() after "t:"
};

class RefuseFile : public testing::TestWithParam<ErrorCase> {};

TEST_P(RefuseFile, NamesLineAndFault) {
    const ErrorCase& c = GetParam();
    try {
        ParseTouchstone(c.Text, "t", c.Ports);
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.what(), "t:" + std::string(c.Message));
    }
}

constexpr const char* kVersion2Head = "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, RefuseFile,
    testing::Values(
        ErrorCase{"", 1, "1: no network data"},
        ErrorCase{"! only a comment\n# MHz S RI R 50\n", 1, "2: no network data"},
        ErrorCase{"1 0.5 0\n", 1,
                  "1: data before the option line; a file gives its units first, such as \"# "
                  "MHz S RI R 50\""},
        ErrorCase{"# MHz S XY R 50\n", 1,
                  "1: unknown option \"XY\"; the option line takes a frequency unit (Hz, kHz, "
                  "MHz, GHz), a parameter (S, Y, Z), a format (RI, MA, DB) and R with the "
                  "reference resistance"},
        ErrorCase{"# MHz S RI R\n", 1,
                  "1: the option R lacks its reference resistance, such as \"R 50\""},
        ErrorCase{"# MHz S RI R (50+50j)\n", 1,
                  "1: the reference impedance \"(50+50j)\" is complex; only a real reference "
                  "resistance can be read"},
        ErrorCase{"# MHz S RI R -50\n", 1,
                  "1: the reference resistance must be above 0 ohm, not \"-50\""},
        ErrorCase{"# MHz GHz S RI\n", 1, "1: the option line names its frequency unit twice"},
        ErrorCase{"# MHz H RI\n", 2,
                  "1: H-parameters don't give a crystal's impedance; save S-, Z- or "
                  "Y-parameters"},
        ErrorCase{"# MHz S RI\n1 0.5 0\n2 0.5 O.1\n", 1, "3: \"O.1\" is not a number"},
        ErrorCase{"# MHz S RI\n1 0.5 0,1\n", 1, "2: \"0,1\" is not a number"},
        ErrorCase{"# MHz S RI\n1 nan 0\n", 1, "2: \"nan\" is not a finite number"},
        ErrorCase{"# MHz S RI\n1 0 -inf\n", 1, "2: \"-inf\" is not a finite number"},
        ErrorCase{"# MHz S RI\n1 1e999 0\n", 1,
                  "2: \"1e999\" is beyond the range of numbers that can be read"},
        ErrorCase{"# MHz S DB\n1 1e308 0\n", 1,
                  "2: a value of this frequency is beyond the range of numbers"},
        ErrorCase{"# GHz S RI\n1e308 0 0\n", 1,
                  "2: the frequency \"1e308\" is beyond the range of numbers"},
        ErrorCase{"# MHz S RI\n-1 0.5 0\n", 1, "2: the frequency \"-1\" is negative"},
        ErrorCase{"# MHz S RI\n2 0.5 0\n1 0.5 0\n", 1,
                  "3: the frequency \"1\" follows \"2\"; frequencies must increase"},
        // Rounding to the digits printed explains no repeat here: the steps are whole units.
        ErrorCase{"# MHz S RI\n1.0 0.5 0\n2.0 0.5 0\n2.0 0.5 0\n", 1,
                  "4: the frequency \"2.0\" follows \"2.0\"; frequencies must increase"},
        // A repeated frequency with a whole record is no noise block.
        ErrorCase{"# MHz S RI\n1.0 1 0 2 0 3 0 4 0\n2.0 1 0 2 0 3 0 4 0\n2.0 1 0 2 0 3 0 4 0\n", 2,
                  "4: the frequency \"2.0\" follows \"2.0\"; frequencies must increase"},
        ErrorCase{"# MHz S RI\n1 0.5 0 0.7\n", 1,
                  "2: more values than one frequency of a one-port file holds (3)"},
        ErrorCase{"# MHz S RI\n1 0.5 0\n2 0.5\n! end\n", 1,
                  "3: the frequency \"2\" has 2 of the 3 values a frequency of a one-port file "
                  "holds"},
        ErrorCase{"# MHz S RI\n1 1 0 2 0 3 0 4\n", 0,
                  "2: can't tell a one-port from a two-port file by this line's 8 values; name "
                  "the file .s1p or .s2p"},
        ErrorCase{"# MHz Z RI\n1 1 0 2 0 3 0 4 0\n", 2,
                  "2: a two-port file of Z- or Y-parameters; only S-parameters are read from "
                  "two-port files"},
        ErrorCase{"# MHz S RI\n", 3,
                  "1: a file of 3 ports; only one- and two-port files can be "
                  "read"},
        ErrorCase{
            "# GHz S MA\n0.9 0.5 180\n! Port Impedance0  29.25 0\n", 1,
            "3: the S-parameters are against the port impedance this comment gives (real 29.25, "
            "imaginary 0 ohm), not against the option line's reference resistance: export "
            "them renormalised to one real reference, such as 50 ohm"},
        ErrorCase{"# MHz S RI\n[Number of Ports] 1\n", 1,
                  "2: the keyword \"[Number of Ports]\" belongs to version 2.0 files, which "
                  "begin with [Version] 2.0"},
        ErrorCase{"# MHz S RI\n[Version] 2.0\n", 1,
                  "2: [Version] must be the first keyword, before the option line"},
        ErrorCase{"[Version] 3.0\n", 1,
                  "1: version \"3.0\" is not one this reader knows (2.0, 2.1)"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Network Data]\n", 1,
                  "4: [Network Data] comes before [Number of Frequencies], which version 2.0 "
                  "requires"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Frequencies] 1\n[Network Data]\n", 1,
                  "4: [Network Data] comes before [Number of Ports], which version 2.0 "
                  "requires"},
        ErrorCase{"[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 1\n[Network "
                  "Data]\n",
                  1, "4: [Network Data] comes before the option line"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Number of "
                  "Frequencies] 1\n[Network Data]\n",
                  2, "5: a two-port file needs [Two-Port Data Order] before [Network Data]"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n", 1,
                  "3: [Number of Ports] says 2, the file's extension 1"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 4\n", 0,
                  "3: a file of 4 ports; only one- and two-port files can be read"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] one\n", 0,
                  "3: [Number of Ports] needs a whole number of at least 1, not \"one\""},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data "
                  "Order] 12-21\n",
                  0, "4: [Two-Port Data Order] takes 12_21 or 21_12, not \"12-21\""},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Reference] 50 75\n", 0,
                  "4: the ports have different reference resistances (50, 75); only files with "
                  "one reference for all ports can be read"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Reference] 50\n[Two-"
                  "Port Data Order] 12_21\n",
                  0, "5: [Reference] has fewer values than ports"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Reference] 50 50\n", 0,
                  "4: [Reference] has more values than ports"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Reference] 50+5j\n", 0,
                  "4: the reference impedance \"50+5j\" is complex; only a real reference "
                  "resistance can be read"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Mixed-Mode Order] "
                  "D2,1 C2,1\n",
                  0, "4: mixed-mode data can't be read; save single-ended S-parameters"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Network Date]\n", 0,
                  "3: unknown keyword \"[Network Date]\""},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Number of "
                  "Frequencies] 1\n1 0.5 0\n",
                  0, "5: data before [Network Data]"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Number of "
                  "Frequencies] 2\n[Network Data]\n1 0.5 0\n[End]\n",
                  0, "7: [Number of Frequencies] says 2, the network data has 1"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Number of "
                  "Frequencies] 1\n[Network Data]\n1 0.5 0\n[Number of Ports] 1\n",
                  0,
                  "7: the keyword \"[Number of Ports]\" comes after the network data has "
                  "begun"},
        ErrorCase{"[Version] 2.0\n# MHz S RI R 50\n[Begin Information]\n", 0,
                  "3: [Begin Information] has no [End Information]"},
        ErrorCase{"[Version 2.0\n", 0, "1: a keyword lacks its closing ']'"}));

TEST(ReadTouchstone, ReadsAFileAndTakesThePortsFromItsExtension) {
    test::TScratchFolder folder;
    const std::string path = folder / "crystal.S2P";
    std::ofstream(path) << "# MHz S RI R 50\n1 1 0 2 0 3 0 4 0\n";
    const TouchstoneData data = ReadTouchstone(path);
    EXPECT_EQ(data.Ports, 2);
    EXPECT_EQ(data.At(0, 1, 0), Complex(2, 0));

    // The extension decides: these three values are too few for a two-port file.
    std::ofstream(path) << "# MHz S RI R 50\n1 1 0\n";
    try {
        ReadTouchstone(path);
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.what(), path + ":2: the frequency \"1\" has 3 of the 9 values a "
                                       "frequency of a two-port file holds, all on one line or 5 "
                                       "on it and 4 on the next");
    }
}

TEST(ReadTouchstone, AFileThatCantBeOpenedIsNamed) {
    test::TScratchFolder folder;
    const std::string path = folder / "missing.s1p";
    try {
        ReadTouchstone(path);
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& error) {
        EXPECT_EQ(std::string(error.what()).rfind(path + ": can't be opened: ", 0), 0u)
            << error.what();
    }
    // A folder opens as a stream on some systems; it must not be taken for a file.
    try {
        ReadTouchstone(folder.Path().string());
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.what(), folder.Path().string() + ": is a folder, not a sweep file");
    }
}

// MakeSweep: the fixture's impedance from the file's parameter.
struct SweepCase {
    const char* Name;
    const char* Text;
    int Ports;
    std::optional<Fixture> Choice;
    Fixture Expected;
    Complex Z; // at the first frequency
};

class MakeSweepFrom : public testing::TestWithParam<SweepCase> {};

TEST_P(MakeSweepFrom, TheFixturesImpedance) {
    const SweepCase& c = GetParam();
    const Sweep sweep = MakeSweep(ParseTouchstone(c.Text, "t", c.Ports), "t",
                                  {.fixture = c.Choice, .SeriesOhm = {}, .DelaySeconds = 0});
    EXPECT_EQ(sweep.fixture, c.Expected);
    ASSERT_EQ(sweep.Z.size(), 4u);
    EXPECT_NEAR(sweep.Z[0].real(), c.Z.real(), 1e-9);
    EXPECT_NEAR(sweep.Z[0].imag(), c.Z.imag(), 1e-9);
    // S is the measured parameter that gives Z in that fixture.
    const Complex z = ImpedanceFromS(sweep.S[0], sweep.fixture, sweep.ReferenceOhm);
    EXPECT_NEAR(std::abs(z - c.Z), 0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MakeSweepFrom,
    testing::Values(
        // S11 = 0.5 against 50 ohm: 150 ohm; S21 = 0.5: 2 * 50 * (2 - 1) = 100 ohm.
        SweepCase{"OnePortIsReflection", "# MHz S RI R 50\n1 0.5 0\n2 0 0\n3 0 0\n4 0 0\n", 1,
                  std::nullopt, Fixture::Reflection, 150},
        SweepCase{"TwoPortIsSeries",
                  "# MHz S RI R 50\n1 0.5 0 0.5 0 0.5 0 0.5 0\n2 0 0 1 0 1 0 0 0\n3 0 0 1 0 1 0 0 "
                  "0\n4 0 0 1 0 1 0 0 0\n",
                  2, std::nullopt, Fixture::Series, 100},
        SweepCase{"TwoPortAsReflection",
                  "# MHz S RI R 75\n1 0.5 0 0.5 0 0.5 0 0.5 0\n2 0 0 1 0 1 0 0 0\n3 0 0 1 0 1 0 0 "
                  "0\n4 0 0 1 0 1 0 0 0\n",
                  2, Fixture::Reflection, Fixture::Reflection, 225},
        SweepCase{"ImpedanceIsTaken", "# MHz Z RI R 50\n1 0.5 1\n2 1 0\n3 1 0\n4 1 0\n", 1,
                  Fixture::Series, Fixture::Reflection, Complex(25, 50)},
        SweepCase{"AdmittanceIsInverted", "# MHz Y RI R 50\n1 0.5 0.5\n2 1 0\n3 1 0\n4 1 0\n", 1,
                  std::nullopt, Fixture::Reflection, Complex(50, -50)}),
    [](const testing::TestParamInfo<SweepCase>& info) { return info.param.Name; });

TEST(MakeSweep, RefusesWhatTheFixtureCantUse) {
    const auto message = [](const char* text, int ports, std::optional<Fixture> fixture) {
        try {
            MakeSweep(ParseTouchstone(text, "t", ports), "t",
                      {.fixture = fixture, .SeriesOhm = {}, .DelaySeconds = 0});
        } catch (const ReadError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("# MHz S RI\n1 0 0\n2 0 0\n3 1 0\n4 0 0\n", 1, std::nullopt),
              "t:4: S11 is 1 at 3.000000 MHz, which gives no finite impedance");
    EXPECT_EQ(message("# MHz S RI\n1 0 0 0 0 0 0 0 0\n2 0 0 1 0 1 0 0 0\n3 0 0 1 0 1 0 0 0\n4 0 "
                      "0 1 0 1 0 0 0\n",
                      2, std::nullopt),
              "t:2: S21 is 0 at 1.000000 MHz, which gives no finite impedance");
    EXPECT_EQ(message("# MHz Y RI\n1 1 0\n2 0 0\n3 1 0\n4 1 0\n", 1, std::nullopt),
              "t:3: Y is 0 at 2.000000 MHz, which gives no finite impedance");
    EXPECT_EQ(message("# MHz S RI\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n", 1, Fixture::Series),
              "t:2: a one-port file holds no transmission S21 for the series-through fixture; "
              "choose the reflection fixture");
    EXPECT_EQ(message("# MHz S RI\n1 0 0\n2 0 0\n! end\n3 0 0\n", 1, std::nullopt),
              "t:5: only 3 frequencies; a sweep needs at least 4");
}

} // namespace
} // namespace quarvo::sweep
