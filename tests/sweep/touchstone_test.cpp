/*
 * Tests the Touchstone reader through three entry points. ParseTouchstone turns text into a
 * TouchstoneData of frequencies in Hz, complex matrices, the text line of each frequency and
 * notes. ReadTouchstone does the same for a path or for standard input, and takes the port count
 * from a .s1p or .s2p extension. MakeSweep turns parsed data into a Sweep of fixture impedances.
 * Parameterised suites feed tables of text and expected results to one shared test body each, so a
 * new case needs only a new row. Refusals are expected as a ReadError whose what() begins with the
 * source name and a colon; for faults in the text, the line number and the message follow.
 */
#include "sweep/touchstone.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace quarvo::sweep {
namespace {

using namespace std::string_literals;

// One row of ReadValues: the text to parse, the port count to pass in, and what the parsed data
// must hold. Name becomes the test's name through the lambda at the end of the instantiation, so
// it must be a valid and unique gtest name.
struct ValueCase {
    const char* Name;
    std::string Text;
    int Ports; // as the file's extension gives it; 0 when it doesn't
    // The parameter the option line names, or S when it names none, as
    // DefaultsGHzSMagnitudeAngle50 shows; compared with TouchstoneData::parameter.
    Parameter parameter;
    // The one reference resistance in ohm the data must report, after the option line's R and any
    // version 2 [Reference] keyword are applied.
    double ReferenceOhm;
    // Expected frequencies in Hz after the option line's unit is applied, so 2.5 under MHz is
    // 2.5e6.
    std::vector<double> Frequency;
    // Per frequency the matrix, row-major (11, 12, 21, 22).
    std::vector<std::array<Complex, 4>> Matrix;
};

// Fixture type only; its cases come from the Formats instantiation below.
class ReadValues : public testing::TestWithParam<ValueCase> {};

// Compares every field a case fixes: the parameter, the reference, one frequency and one line
// number per point, and each matrix element to within 1e-12. The ASSERT on the frequency count
// stops the test before it indexes past the shorter vector.
TEST_P(ReadValues, GivesHertzAndComplexValues) {
    const ValueCase& c = GetParam();
    // "t" is the source name the parser would put before any error message; no error is expected
    // here.
    const TouchstoneData data = ParseTouchstone(c.Text, "t", c.Ports);
    EXPECT_EQ(data.parameter, c.parameter);
    EXPECT_EQ(data.ReferenceOhm, c.ReferenceOhm);
    ASSERT_EQ(data.Frequency.size(), c.Frequency.size());
    // Line has one entry per kept frequency, the text line where that frequency begins;
    // NumberTheLinesWhateverTheirEnds checks its values.
    EXPECT_EQ(data.Line.size(), c.Frequency.size());
    for (std::size_t i = 0; i < c.Frequency.size(); ++i) {
        EXPECT_DOUBLE_EQ(data.Frequency[i], c.Frequency[i]) << i;
        // k runs over the Ports × Ports elements in row-major order: k / Ports is the row, k %
        // Ports the column, and k indexes Matrix directly. For two ports, k = 2 is row 1, column
        // 0, so At(i, 1, 0) is the 21 element and Matrix[i][2] must hold it.
        for (int k = 0; k < data.Ports * data.Ports; ++k) {
            const Complex value = data.At(i, k / data.Ports, k % data.Ports);
            // For one-port rows only element 0 is read; the other three elements of the array are
            // the zeros that brace initialisation leaves.
            const Complex expected = c.Matrix[i][static_cast<std::size_t>(k)];
            // The tolerance is absolute on each part. It allows for the decibel and angle
            // conversions, whose results are not exact in binary.
            EXPECT_NEAR(value.real(), expected.real(), 1e-12) << i << "," << k;
            EXPECT_NEAR(value.imag(), expected.imag(), 1e-12) << i << "," << k;
        }
    }
}

// The imaginary unit, so that expected values read as written. Worked example, MagnitudeAngleGHz:
// magnitude 2 at 90 degrees is 2·(cos 90° + j sin 90°) = 2j, and frequency 1 under GHz is 1e9 Hz.
const Complex kJ(0, 1);

// Worked numbers: DecibelKHz uses 20·log10(0.5) ≈ -6.0206 dB at 180 degrees, which is -0.5.
// NormalisedImpedance multiplies 0.4 + 0.2j by R 75 to give 30 + 15j; NormalisedAdmittance divides
// 0.02 - 0.01j by 50 to give 0.0004 - 0.0002j. Version 1 two-port pairs 1 2 3 4 come as 11, 21,
// 12, 22, so the row-major matrix is {1, 3, 2, 4}. Version2LowerMatrix gives 11, then 21 and 22;
// 12 is mirrored from 21, which makes {1, 2, 2, 3}.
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
                  {{1, 3, 2, 4}, {5, 7, 6, 8}}},
        // Noise parameters after frequencies given as 5 values and 4 on the next line.
        ValueCase{"TwoPortSplitLinesThenNoise",
                  "# GHz S RI R 50\n1 1 0 2 0\n3 0 4 0\n2 5 0 6 0\n7 0 8 0\n1 2.5 0.5 45 10\n"
                  "2 2.7 0.5 45 10\n",
                  2,
                  Parameter::S,
                  50,
                  {1e9, 2e9},
                  {{1, 3, 2, 4}, {5, 7, 6, 8}}},
        ValueCase{"PortsFromFiveValuesThenFour",
                  "# MHz S RI R 50\n1 1 0 2 0\n3 0 4 0\n",
                  0,
                  Parameter::S,
                  50,
                  {1e6},
                  {{1, 3, 2, 4}}},
        // Version 2.1 writers give a reference per port on the option line.
        ValueCase{"ReferencePerPortOnTheOptionLine",
                  "# MHz S RI R 50 50\n1 1 0 2 0 3 0 4 0\n",
                  2,
                  Parameter::S,
                  50,
                  {1e6},
                  {{1, 3, 2, 4}}},
        ValueCase{"ReferencesPerPortThenMoreOptions",
                  "# MHz R 75.0 75 Z RI\n1 0.4 0.2\n",
                  1,
                  Parameter::Z,
                  75,
                  {1e6},
                  {{30.0 + 15.0 * kJ}}},
        ValueCase{"CarriageReturnsOnly",
                  "! analyser\r# MHz S RI R 50\r1 0.5 0\r\r2 0.25 0\r",
                  1,
                  Parameter::S,
                  50,
                  {1e6, 2e6},
                  {{0.5}, {0.25}}},
        ValueCase{"NumbersBelowTheSmallestDoubleAreZero",
                  "# MHz S RI R 50\n1 1e-400 0.5\n2 0.25 -2.5e-999\n",
                  1,
                  Parameter::S,
                  50,
                  {1e6, 2e6},
                  {{0.5 * kJ}, {0.25}}},
        ValueCase{"PointAtZeroHertzLeftOut",
                  "# MHz S MA R 50\n0 1 0\n1 0.5 0\n",
                  1,
                  Parameter::S,
                  50,
                  {1e6},
                  {{0.5}}},
        ValueCase{"Version2FrequencyOverTwoLines",
                  "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Number of Frequencies] "
                  "2\n[Network Data]\n1\n0.5 0\n2\n0.25 0\n[End]\n",
                  1,
                  Parameter::S,
                  50,
                  {1e6, 2e6},
                  {{0.5}, {0.25}}},
        ValueCase{"LongCommentsAreComments",
                  "# MHz S RI R 50\n! " + std::string(200000, 'x') + "\n1 0.5 0 ! " +
                      std::string(70000, '!') + "\n",
                  1,
                  Parameter::S,
                  50,
                  {1e6},
                  {{0.5}}}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.Name; });

// A value too small for a double becomes zero but keeps its written sign. -1e-400 must read as
// -0.0, whose sign bit std::signbit sees even though -0.0 == 0.0, and 1e-400 must read as +0.0.
TEST(ReadValues, KeepTheSignOfANumberBelowTheSmallestDouble) {
    const TouchstoneData data = ParseTouchstone("# MHz S RI R 50\n1 -1e-400 1e-400\n", "t", 1);
    EXPECT_TRUE(std::signbit(data.At(0, 0, 0).real()));
    EXPECT_FALSE(std::signbit(data.At(0, 0, 0).imag()));
}

// Each of \n, \r\n and a lone \r ends one line, in any mix, so the same content gives the same
// line numbers, and a blank line still counts. In the fourth text "\n\r\n" is two line ends, the
// second making an empty line, and the last line has no end at all.
TEST(ReadValues, NumberTheLinesWhateverTheirEnds) {
    const std::pair<std::string, std::vector<int>> cases[] = {
        {"# MHz S RI\n! c\n1 0.5 0\n\n2 0.5 0\n", {3, 5}},
        {"# MHz S RI\r\n! c\r\n1 0.5 0\r\n\r\n2 0.5 0\r\n", {3, 5}},
        {"# MHz S RI\r! c\r1 0.5 0\r\r2 0.5 0\r", {3, 5}},
        {"# MHz S RI\r\n! c\r1 0.5 0\n\r\n2 0.5 0", {3, 5}},
        {"# MHz S RI\n1 1 0 2 0\r3 0 4 0\r\n2 1 0 2 0 3 0 4 0\r", {2, 4}},
    };
    for (const auto& [text, lines] : cases) {
        // The two-port text is the only one that expects {2, 4}, so that expectation picks 2 ports
        // and every other text gets 1.
        const TouchstoneData data = ParseTouchstone(text, "t", lines == std::vector{2, 4} ? 2 : 1);
        // PrintToString shows the text with its line ends escaped, so a failure names the mix of
        // line ends that broke.
        EXPECT_EQ(data.Line, lines) << testing::PrintToString(text);
    }
}

// A point at 0 Hz is dropped with a note rather than refused. The note gives the text line of the
// dropped point, and Line then holds only 3, the line of the point at 1 MHz.
TEST(ReadValues, NoteAPointAtZeroHertz) {
    const TouchstoneData data = ParseTouchstone("# MHz S MA R 50\n0 1 0\n1 0.5 0\n", "t", 1);
    // Exactly one note, so this text raises no other note.
    ASSERT_EQ(data.Notes.size(), 1u);
    EXPECT_EQ(data.Notes[0].Keyword, "zero-frequency");
    EXPECT_EQ(data.Notes[0].Text, "the point at 0 Hz on line 2 is left out, as a crystal's "
                                  "impedance at DC tells nothing of its resonance");
    EXPECT_EQ(data.Line, std::vector<int>{3});
}

// As a Windows %e writes them: "1.000001e+007".
std::string SevenDigits(double hertz) {
    // 32 characters hold any double in scientific form with 6 digits after the point, sign and
    // exponent included. to_chars therefore cannot run out of room here, and its ptr marks the end
    // of what it wrote.
    char text[32];
    // Precision 6 after the point gives 7 significant digits, so 10000014.0625 becomes
    // "1.000001e+07".
    const char* end =
        std::to_chars(text, text + sizeof text, hertz, std::chars_format::scientific, 6).ptr;
    std::string printed(text, static_cast<std::size_t>(end - text));
    // Puts a 0 before the last two characters, which widens a two-digit exponent to three:
    // "1.000001e+07" becomes "1.000001e+007". This relies on the exponent having two digits, as it
    // does for the values near 10 MHz used here.
    printed.insert(printed.size() - 2, "0");
    return printed;
}

// The full sweep. At a 4.6875 Hz step and a print resolution of 10 Hz, many printed values equal
// the one before, and the reader must not refuse them. It must recover each frequency to within
// 0.05 Hz of the true one, far finer than the 5 Hz a single printed value allows, so the step has
// to be fitted over the whole sweep.
TEST(ReadOnEvenGrid, ASweepToSevenDigitsFindsItsStep) {
    // 10,001 points from 10 MHz in steps of 4.6875 Hz, printed to 10 Hz: about half repeat.
    std::string text = "# Hz S RI R 50\n";
    for (int i = 0; i < 10001; ++i)
        text += SevenDigits(10e6 + 4.6875 * i) + " 0.5 0\n";
    const TouchstoneData data = ParseTouchstone(text, "t", 1);
    ASSERT_EQ(data.Frequency.size(), 10001u);
    for (std::size_t i = 0; i < data.Frequency.size(); i += 100)
        EXPECT_NEAR(data.Frequency[i], 10e6 + 4.6875 * static_cast<double>(i), 0.05) << i;
    // One note reports the fit: the print resolution, the step seen between neighbours, and the
    // grid actually used, whose step here comes out as exactly 4.6875 Hz.
    ASSERT_EQ(data.Notes.size(), 1u);
    EXPECT_EQ(data.Notes[0].Text, "frequencies are printed to 10 Hz on a step of 4.7 Hz: read on "
                                  "the even grid from 10.000000 MHz in steps of 4.6875 Hz");
}

// Frequencies printed with too few digits, so that some repeat or go back: read on one even grid
// when each printed value is within half a unit of its last digit of it.
struct GridCase {
    // One row of ReadOnEvenGrid: a text whose frequencies repeat or step back only through
    // rounding, and for each frequency the value as printed and half a unit of its last printed
    // digit, both in Hz. Note is the whole expected note text.
    const char* Name;
    std::string Text;
    int Ports;
    std::vector<double> Printed;  // Hz
    std::vector<double> HalfUnit; // Hz, of each
    const char* Note;
};

// Fixture type only; its cases come from the Rounded instantiation below.
class ReadOnEvenGrid : public testing::TestWithParam<GridCase> {};

// Checks the two things a grid reading promises, without knowing the grid in advance: the
// frequencies lie on a straight line, and each lies within half a unit of its printed text.
TEST_P(ReadOnEvenGrid, EachFrequencyWithinHalfAUnitOfItsText) {
    const GridCase& c = GetParam();
    const TouchstoneData data = ParseTouchstone(c.Text, "t", c.Ports);
    ASSERT_EQ(data.Frequency.size(), c.Printed.size());
    const std::size_t n = data.Frequency.size();
    // The step is taken from the two ends. For SevenDigitsOnA4Point7HertzStep the ends are 9999998
    // and 10000048 Hz over 10 intervals, a 5 Hz step. Every row has at least 3 frequencies, so n -
    // 1 is never 0.
    const double step = (data.Frequency[n - 1] - data.Frequency[0]) / static_cast<double>(n - 1);
    // A positive step is what turns the repeated printed values into strictly increasing ones once
    // read.
    EXPECT_GT(step, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // The tolerance is relative, 1e-12 of the frequency, about 1e-5 Hz near 10 MHz. Rounding
        // in the reader's own grid arithmetic passes, but a point off the grid does not.
        EXPECT_NEAR(data.Frequency[i], data.Frequency[0] + static_cast<double>(i) * step,
                    1e-12 * data.Frequency[i])
            << i;
        // Ties are on the bound; the binary form may be a hair beyond.
        EXPECT_LE(std::abs(data.Frequency[i] - c.Printed[i]), c.HalfUnit[i] + 1e-14 * c.Printed[i])
            << i;
    }
    ASSERT_EQ(data.Notes.size(), 1u);
    // Grid readings are noted under this keyword; NoteAPointAtZeroHertz shows that dropped points
    // use a different one.
    EXPECT_EQ(data.Notes[0].Keyword, "rounded-frequencies");
    EXPECT_EQ(data.Notes[0].Text, c.Note);
}

// Worked example, TiesRoundedEitherWay: the grid 10000000, 10000005, …, 10000030 Hz lies within 5
// Hz of each printed 10.00000, 10.00000, 10.00001, 10.00002, 10.00002, 10.00002, 10.00003 MHz. The
// ties 10000005, 10000015 and 10000025 print as 10.00000, 10.00002 and 10.00002, each rounded to
// an even last digit, so one tie goes up and the others go down.
INSTANTIATE_TEST_SUITE_P(
    Rounded, ReadOnEvenGrid,
    testing::Values(
        // 10 MHz + 4.6875 Hz * i with 7 significant digits, as a Windows %e writes them.
        GridCase{"SevenDigitsOnA4Point7HertzStep",
                 "# Hz S RI R 50\n1.000000e+007 1 0\n1.000000e+007 1 0\n1.000001e+007 1 0\n"
                 "1.000001e+007 1 0\n1.000002e+007 1 0\n1.000002e+007 1 0\n1.000003e+007 1 0\n"
                 "1.000003e+007 1 0\n1.000004e+007 1 0\n1.000004e+007 1 0\n1.000005e+007 1 0\n",
                 1,
                 {1e7, 1e7, 10000010, 10000010, 10000020, 10000020, 10000030, 10000030, 10000040,
                  10000040, 10000050},
                 std::vector<double>(11, 5),
                 // Too few to tell the step better.
                 "frequencies are printed to 10 Hz on a step of 5 Hz: read on the even grid from "
                 "9.999998 MHz in steps of 5 Hz"},
        // 5 Hz steps printed to 10 Hz: every other one a tie, rounded to even.
        GridCase{"TiesRoundedEitherWay",
                 "# MHz S RI R 50\n10.00000 1 0\n10.00000 1 0\n10.00001 1 0\n10.00002 1 0\n"
                 "10.00002 1 0\n10.00002 1 0\n10.00003 1 0\n",
                 1,
                 {1e7, 1e7, 10000010, 10000020, 10000020, 10000020, 10000030},
                 std::vector<double>(7, 5),
                 "frequencies are printed to 10 Hz on a step of 5 Hz: read on the even grid from "
                 "10.000000 MHz in steps of 5 Hz"},
        // A writer that drops trailing zeros prints one frequency to fewer digits: it goes back.
        GridCase{"BackWhereFewerDigitsArePrinted",
                 "# MHz S RI R 50\n10.000004 1 0\n10.00000 1 0\n10.000005 1 0\n",
                 1,
                 {10000004, 1e7, 10000005},
                 {0.5, 5, 0.5},
                 "frequencies are printed to 10 Hz on a step of 0.5 Hz: read on the even grid "
                 "from 10.000003 MHz in steps of 0.5 Hz"},
        // Two-port, each frequency as 5 values and 4 on the next line.
        GridCase{"TwoPortOverTwoLines",
                 "# Hz S RI R 50\n1.000000e+007 1 0 2 0\n3 0 4 0\n1.000000e+007 1 0 2 0\n3 0 4 "
                 "0\n1.000001e+007 1 0 2 0\n3 0 4 0\n",
                 2,
                 {1e7, 1e7, 10000010},
                 {5, 5, 5},
                 "frequencies are printed to 10 Hz on a step of 5 Hz: read on the even grid from "
                 "9.999998 MHz in steps of 5 Hz"}),
    [](const testing::TestParamInfo<GridCase>& info) { return info.param.Name; });

// One row of RefuseFile: the text, the port count to pass (0 to take it from the data), and the
// message expected after "t:", which starts with the text line the fault is reported on.
struct ErrorCase {
    std::string Text;
    int Ports;
    std::string Message; // what() after "t:"
};

// Fixture type only; its cases come from the Faults instantiation below.
class RefuseFile : public testing::TestWithParam<ErrorCase> {};

// Passes only if ParseTouchstone throws a ReadError with exactly the expected text. Returning
// normally is recorded as a failure, and an exception of any other type escapes the catch, which
// gtest reports as a failure.
TEST_P(RefuseFile, NamesLineAndFault) {
    const ErrorCase& c = GetParam();
    try {
        ParseTouchstone(c.Text, "t", c.Ports);
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& error) {
        // "t:" plus the message spells the whole of what(), so any change in the reported line or
        // the wording fails here.
        EXPECT_EQ(error.what(), "t:" + std::string(c.Message));
    }
}

constexpr const char* kVersion2Head = "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n";

// Repeated frequencies are refused unless an even grid fitted to the printed digits explains them,
// or unless lines of 5 values after the data form a noise block. Input that is not text is named
// by what its first bytes look like, as each message says. A line that runs past 65536 characters
// before any comment is refused, while a long comment is still read to its end. Quoted text is cut
// to 32 characters plus "...", and characters a terminal would act on are escaped.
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
        ErrorCase{"[Version 2.0\n", 0, "1: a keyword lacks its closing ']'"},
        // A repeated frequency that rounding does not explain, also where each frequency is 5
        // values and 4 on the next line: no noise block, the file is refused there.
        ErrorCase{"# GHz S RI\n1.0 1 0 2 0\n3 0 4 0\n2.0 5 0 6 0\n7 0 8 0\n2.0 5 0 6 0\n7 0 8 "
                  "0\n3.0 1 0 2 0\n3 0 4 0\n",
                  2, "6: the frequency \"2.0\" follows \"2.0\"; frequencies must increase"},
        // Lines of 5 that are no noise block to the end: their frequencies go back, a whole
        // frequency follows, a 4-value line follows.
        ErrorCase{"# GHz S RI\n1.0 1 0 2 0 3 0 4 0\n2.0 5 0 6 0 7 0 8 0\n2.0 2.5 0.5 45 10\n"
                  "1.5 2.7 0.5 45 10\n",
                  2, "4: the frequency \"2.0\" follows \"2.0\"; frequencies must increase"},
        ErrorCase{"# GHz S RI\n1.0 1 0 2 0 3 0 4 0\n2.0 5 0 6 0 7 0 8 0\n2.0 2.5 0.5 45 10\n"
                  "3.0 2.7 0.5 45 10\n4.0 1 0 2 0 3 0 4 0\n",
                  2, "4: the frequency \"2.0\" follows \"2.0\"; frequencies must increase"},
        ErrorCase{"# GHz S RI\n1.0 1 0 2 0 3 0 4 0\n2.0 5 0 6 0 7 0 8 0\n2.0 2.5 0.5 45 10\n"
                  "3.0 2.7 0.5 45 10\n3 0 4 0\n",
                  2, "4: the frequency \"2.0\" follows \"2.0\"; frequencies must increase"},
        // Where no even grid fits: after the repeat, or before it.
        ErrorCase{"# MHz S RI\n1.000000 0.5 0\n1.000000 0.5 0\n1.001000 0.5 0\n", 1,
                  "4: no even sweep, rounded to the digits printed, gives the frequencies up to "
                  "this line, so where \"1.000000\" follows \"1.000000\" on line 3 they don't "
                  "increase; frequencies must increase"},
        ErrorCase{"# MHz S RI\n1.000 0.5 0\n1.001 0.5 0\n1.002 0.5 0\n1.010 0.5 0\n1.020 0.5 "
                  "0\n1.020 0.5 0\n",
                  1,
                  "5: no even sweep, rounded to the digits printed, gives the frequencies up to "
                  "this line, so where \"1.020\" follows \"1.020\" on line 7 they don't "
                  "increase; frequencies must increase"},
        ErrorCase{"# MHz S RI\n1 0.5 0\n0 0.5 0\n", 1,
                  "3: the frequency \"0\" follows \"1\"; frequencies must increase"},
        ErrorCase{"# MHz S RI\n0 0.5 0\n0.0 0.5 0\n", 1,
                  "3: the frequency \"0.0\" follows \"0\"; frequencies must increase"},
        // Per-port references on the option line.
        ErrorCase{"# MHz S RI R 50 75\n", 2,
                  "1: the ports have different reference resistances (50, 75); only files with "
                  "one reference for all ports can be read"},
        ErrorCase{"# MHz S RI R 50 50j\n", 2,
                  "1: the reference impedance \"50j\" is complex; only a real reference "
                  "resistance can be read"},
        // Not text.
        ErrorCase{"\xFF\xFE#\0 \0M\0H\0z\0\n\0"s, 1,
                  "1: not a text Touchstone file: it looks like UTF-16 text; save it as ASCII or "
                  "UTF-8"},
        ErrorCase{"\xFE\xFF\0#\0 \0M\0H\0z\0\n"s, 1,
                  "1: not a text Touchstone file: it looks like UTF-16 text; save it as ASCII or "
                  "UTF-8"},
        ErrorCase{"#\0 \0M\0H\0z\0 \0S\0\n\0"s, 1,
                  "1: not a text Touchstone file: it looks like UTF-16 text; save it as ASCII or "
                  "UTF-8"},
        ErrorCase{"\x1F\x8B\x08\0\0\0\0\0\0\x03"s, 1,
                  "1: not a text Touchstone file: it looks like gzip-compressed data; unpack it "
                  "first"},
        ErrorCase{"PK\x03\x04\x14\0\0\0"s, 1,
                  "1: not a text Touchstone file: it looks like a zip archive; unpack it first"},
        ErrorCase{"\x7F"
                  "ELF\x02\x01\x01\0"s,
                  1, "1: not a text Touchstone file: it looks like a program"},
        ErrorCase{"! " + std::string(70, '-') + "\n# MHz S RI\n1 0.5 0\n2 0.5\0 0\n"s, 1,
                  "4: not a text Touchstone file: this line holds a NUL byte, as binary files do"},
        // Too few values, at the line that has too few.
        ErrorCase{"# MHz S RI\n1 0.5\n2 0.5 0\n", 1,
                  "2: the frequency \"1\" has 2 of the 3 values a frequency of a one-port file "
                  "holds"},
        ErrorCase{"# MHz S RI\n1 1 0 2 0 3 0 4\n", 2,
                  "2: the frequency \"1\" has 8 of the 9 values a frequency of a two-port file "
                  "holds, all on one line or 5 on it and 4 on the next"},
        ErrorCase{"# MHz S RI\n1 1 0 2 0 3 0\n4 0\n", 2,
                  "2: the frequency \"1\" has 7 of the 9 values a frequency of a two-port file "
                  "holds, all on one line or 5 on it and 4 on the next"},
        ErrorCase{"# MHz S RI\n1 1 0 2 0\n3 0 4\n", 2,
                  "3: the frequency \"1\" has 8 of the 9 values a frequency of a two-port file "
                  "holds, all on one line or 5 on it and 4 on the next"},
        ErrorCase{"# MHz S RI\n1 1 0 2 0\n3 0 4 0 5\n", 2,
                  "3: more values than one frequency of a two-port file holds (9)"},
        ErrorCase{"# MHz S RI\n1 1 0 2 0\n! end\n", 2,
                  "2: the frequency \"1\" has 5 of the 9 values a frequency of a two-port file "
                  "holds, all on one line or 5 on it and 4 on the next"},
        ErrorCase{std::string(kVersion2Head) +
                      "[Number of Frequencies] 2\n[Network Data]\n1\n2 0.5 0\n[End]\n",
                  1,
                  "6: the frequency \"1\" has 1 of the 3 values a frequency of a one-port file "
                  "holds"},
        ErrorCase{std::string(kVersion2Head) +
                      "[Number of Frequencies] 1\n[Network Data]\n1 0.5\n0\n[End]\n",
                  1,
                  "6: the frequency \"1\" has 2 of the 3 values a frequency of a one-port file "
                  "holds; a line ends after a whole pair of values"},
        ErrorCase{std::string(kVersion2Head) + "[Number of Frequencies] 1\n[Network Data]\n1\n! "
                                               "x\n[End]\n",
                  1,
                  "6: the frequency \"1\" has 1 of the 3 values a frequency of a one-port file "
                  "holds"},
        ErrorCase{"# MHz S RI\n1 1 0 2 0\n3 0 4\n", 0,
                  "3: can't tell a one-port from a two-port file: line 2 holds 5 values, which "
                  "begin a two-port frequency only when the next line holds its other 4; this "
                  "one holds 3; name the file .s1p or .s2p"},
        // What a message quotes, it quotes short and with nothing a terminal acts on.
        ErrorCase{"# MHz S RI\n1 0.5 \xE2\x80\xAE"
                  "0\n",
                  1, "2: \"\\u202E0\" is not a number"},
        ErrorCase{"# MHz S XY\x1B[2J R 50\n", 1,
                  "1: unknown option \"XY\\x1B[2J\"; the option line takes a frequency unit (Hz, "
                  "kHz, MHz, GHz), a parameter (S, Y, Z), a format (RI, MA, DB) and R with the "
                  "reference resistance"},
        ErrorCase{"# MHz S RI\n1 0.5 0" + std::string(40, 'x') + "\n", 1,
                  "2: \"0" + std::string(31, 'x') + "...\" is not a number"},
        // Lines too long to be a Touchstone line, and the end of a long comment.
        ErrorCase{"# MHz S RI\n1 0.5 0" + std::string(70000, ' ') + "\n", 1,
                  "2: the line goes on for more than 65536 characters before any comment; a line "
                  "of a Touchstone file holds a few values"},
        ErrorCase{"# MHz S RI\n1 0.5 0" +
                      [] {
                          // Builds 40000 copies of " 1", 80000 characters of values, which is
                          // longer than the 65536 limit. The expected message is still the surplus
                          // of values, which the reader reports first for this text.
                          std::string values;
                          for (int i = 0; i < 40000; ++i)
                              values += " 1";
                          return values;
                      }() +
                      "\n",
                  1, "2: more values than one frequency of a one-port file holds (3)"},
        ErrorCase{"# GHz S RI R 50\n1 0.5 0\n! Port Impedance" + std::string(100000, ' ') +
                      "\t29.25 0\n",
                  1,
                  "3: the S-parameters are against the port impedance this comment gives (real "
                  "29.25, imaginary 0 ohm), not against the option line's reference resistance: "
                  "export them renormalised to one real reference, such as 50 ohm"}));

// Reads from a path, whose upper-case .S2P extension still fixes two ports. At(0, 1, 0) is row 1,
// column 0, the 21 element, and the version 1 order puts the second value pair, 2, there.
TEST(ReadTouchstone, ReadsAFileAndTakesThePortsFromItsExtension) {
    test::TScratchFolder folder;
    const std::string path = folder / "crystal.S2P";
    std::ofstream(path) << "# MHz S RI R 50\n1 1 0 2 0 3 0 4 0\n";
    const TouchstoneData data = ReadTouchstone(path);
    EXPECT_EQ(data.Ports, 2);
    EXPECT_EQ(data.At(0, 1, 0), Complex(2, 0));

    // The extension decides: these three values are too few for a two-port file.
    std::ofstream(path) << "# MHz S RI R 50\n1 1 0\n";
    // The second write replaces the file's content, since an ofstream opened without app
    // truncates. With two ports taken from the extension, the 3 values of a one-port line fall
    // short, and the message starts with the path.
    try {
        ReadTouchstone(path);
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.what(), path + ":2: the frequency \"1\" has 3 of the 9 values a "
                                       "frequency of a two-port file holds, all on one line or 5 "
                                       "on it and 4 on the next");
    }
}

// Only a name ending in .s1p or .s2p gives a port count. The data, 5 values and then 4 on the next
// line, reads as two ports when the name gives none. crystal.7.s1p is the only name that expects
// 1, and there the data is refused at its surplus of values. Every other name expects 2, the count
// the data itself shows.
TEST(ReadTouchstone, PortsFromTheExtensionAloneOrFromTheData) {
    test::TScratchFolder folder;
    // Makes a folder named sweeps.s2p, so that sweeps.s2p/crystal can be written inside it; that
    // path's only extension is on its folder.
    std::filesystem::create_directory(folder.Path() / "sweeps.s2p");
    // 5 values and 4 on the next line: two ports, unless the extension says one.
    const std::pair<std::string, int> cases[] = {
        {"crystal.7.s1p", 1},      {"crystal.txt", 2}, {"crystal", 2},
        {"sweeps.s2p/crystal", 2}, {"crystal.s2p", 2}, {".s2p", 2},
    };
    for (const auto& [name, ports] : cases) {
        const std::string path = folder / name;
        // Binary mode keeps the bytes exactly as written, so no system translates the line ends.
        std::ofstream(path, std::ios::binary) << "# MHz S RI R 50\n1 1 0 2 0\n3 0 4 0\n";
        try {
            EXPECT_EQ(ReadTouchstone(path).Ports, ports) << name;
        } catch (const ReadError& error) {
            EXPECT_EQ(ports, 1) << error.what();
            EXPECT_EQ(error.what(),
                      path + ":2: more values than one frequency of a one-port file holds (3)")
                << name;
        }
    }
}

// Standard input, "-": named so in messages, its ports from its data, its bytes as they are.
TEST(ReadTouchstone, StandardInput) {
    // Each call writes its text to one scratch file, points stdin at it and reads "-", so each
    // read sees only its own text.
    test::TScratchFolder folder;
    const std::string path = folder / "input";
    const auto fromStandardInput = [&path](const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        // Reopening stdin with "rb" passes the bytes on untranslated, so CR LF endings reach the
        // reader as written.
        EXPECT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
        return ReadTouchstone("-");
    };
    const TouchstoneData data =
        fromStandardInput("# MHz S RI R 50\r\n1 1 0 2 0\r\n3 0 4 0\r\n2 5 0 6 0\r\n7 0 8 0\r\n");
    EXPECT_EQ(data.Ports, 2);
    EXPECT_EQ(data.Frequency, (std::vector<double>{1e6, 2e6}));
    EXPECT_EQ(data.At(1, 1, 1), Complex(8, 0));
    EXPECT_EQ(data.Line, (std::vector<int>{2, 4}));
    // A second read from the reopened stdin, now of one-port data: the port count is found again
    // from the new text.
    EXPECT_EQ(fromStandardInput("# MHz S RI R 50\n1 0.5 0\n").Ports, 1);
    try {
        // Errors read from standard input use "-" as their source name.
        fromStandardInput("# MHz S RI R 50\n1 0.5 0\n2 0.5\n");
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "-:3: the frequency \"2\" has 2 of the 3 values a frequency of a one-port file "
                  "holds");
    }
    // Let go of the file, so that its folder can be removed on Windows too.
#ifdef _WIN32
    EXPECT_NE(std::freopen("NUL", "rb", stdin), nullptr);
#else
    EXPECT_NE(std::freopen("/dev/null", "rb", stdin), nullptr);
#endif
}

// A path can fail before any parsing in two ways. A missing file gives a message that starts with
// the path and "can't be opened: ", followed by a reason this test does not fix. A folder is
// refused by name.
TEST(ReadTouchstone, AFileThatCantBeOpenedIsNamed) {
    test::TScratchFolder folder;
    const std::string path = folder / "missing.s1p";
    try {
        ReadTouchstone(path);
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& error) {
        // rfind(prefix, 0) == 0 is a starts-with test, because the search may only match at
        // position 0.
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
    // One row of MakeSweepFrom: the text, the ports, an optional fixture choice for MakeSweep, the
    // fixture the sweep must end with, and the impedance at the first frequency.
    const char* Name;
    const char* Text;
    int Ports;
    // Empty lets MakeSweep choose from the file. A set value is the caller's choice, which a Z
    // file does not follow: ImpedanceIsTaken asks for Series and gets Reflection.
    std::optional<Fixture> Choice;
    Fixture Expected;
    Complex Z; // at the first frequency
};

// Fixture type only; its cases come from the Fixtures instantiation below.
class MakeSweepFrom : public testing::TestWithParam<SweepCase> {};

// Builds a sweep with no series resistance and no delay, so the impedance at the first frequency
// is the file's own conversion, checked to within 1e-9.
TEST_P(MakeSweepFrom, TheFixturesImpedance) {
    const SweepCase& c = GetParam();
    const Sweep sweep = MakeSweep(ParseTouchstone(c.Text, "t", c.Ports), "t",
                                  {.fixture = c.Choice, .SeriesOhm = {}, .DelaySeconds = 0});
    EXPECT_EQ(sweep.fixture, c.Expected);
    // Every row has four frequencies; with fewer, MakeSweep refuses the data, as the last check of
    // RefusesWhatTheFixtureCantUse shows.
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

// Each fault MakeSweep refuses is reported with the text line of the point and its frequency in
// MHz to 6 decimals. S11 = 1 makes 1 - S11 zero, S21 = 0 has no 1/S21, and Y = 0 has no inverse.
// The point at fault is named, even when it is not the first point.
TEST(MakeSweep, RefusesWhatTheFixtureCantUse) {
    // Returns the error text, or "no error" when MakeSweep returns, so a missing refusal shows up
    // as a mismatched string.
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
    // A one-port file has no S21, so a Series choice is refused rather than replaced by
    // Reflection, unlike the choice made for a Z file.
    EXPECT_EQ(message("# MHz S RI\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n", 1, Fixture::Series),
              "t:2: a one-port file holds no transmission S21 for the series-through fixture; "
              "choose the reflection fixture");
    EXPECT_EQ(message("# MHz S RI\n1 0 0\n2 0 0\n! end\n3 0 0\n", 1, std::nullopt),
              "t:5: only 3 frequencies; a sweep needs at least 4");
}

} // namespace
} // namespace quarvo::sweep
