/*
 * Checks the helpers that write the batch output. CrystalName takes the crystal's name from a file
 * path. NameProblem explains why a name cannot be written on a line that uses a given separator.
 * PointsLine and FitLine write tab-separated records that start with the name. The local parser
 * Fields splits such a record after the name, reads each number back with std::from_chars and
 * checks the notation of every number, so the tests compare exact doubles rather than text.
 * FitLine's last field is a text verdict, which Fields returns through its optional out-parameter.
 */
#include "batch/output.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace quarvo::batch {
namespace {

// One path and the name expected from it; a path of "lot.7/x12" shows that a dot in a directory is
// not read as an extension.
struct TNameCase {
    const char* Path;
    const char* Name;
};

class CrystalNames : public ::testing::TestWithParam<TNameCase> {};

TEST_P(CrystalNames, AreTheFileNameWithoutExtension) {
    EXPECT_EQ(CrystalName(GetParam().Path), GetParam().Name);
}

// Only the last extension goes ("x.12.s1p" gives "x.12"), an upper-case extension goes too, a path
// without one keeps its whole file name, and bytes above 0x7F pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Paths, CrystalNames,
                         ::testing::Values(TNameCase{"x12.s1p", "x12"},
                                           TNameCase{"lot7/x12.s1p", "x12"},
                                           TNameCase{"/data/lot.7/x12.S2P", "x12"},
                                           TNameCase{"x.12.s1p", "x.12"},
                                           TNameCase{"lot.7/x12", "x12"},
                                           TNameCase{"Quarz-\xC3\xA4.s1p", "Quarz-\xC3\xA4"}));

// A name, the separator its line would use, and the message expected for it.
struct TNameProblemCase {
    const char* Name;
    char Separator;
    const char* Problem; // empty when the name fits
};

class NameProblems : public ::testing::TestWithParam<TNameProblemCase> {};

TEST_P(NameProblems, RefuseWhatBreaksTheLine) {
    EXPECT_EQ(NameProblem(GetParam().Name, GetParam().Separator), GetParam().Problem);
}

// A separator only matters when it is the chosen one: "a;b" fits with ',' but is refused with ';'.
// LF and CR are refused with every separator, and a tab is named in words where other separators
// are quoted.
INSTANTIATE_TEST_SUITE_P(
    Separators, NameProblems,
    ::testing::Values(
        TNameProblemCase{"x12", ',', ""}, TNameProblemCase{"a;b", ',', ""},
        TNameProblemCase{"a,b", ';', ""}, TNameProblemCase{"a b", '\t', ""},
        TNameProblemCase{"a,b", ',',
                         "the name holds \",\", which would break its line: rename the file"},
        TNameProblemCase{"a;b", ';',
                         "the name holds \";\", which would break its line: rename the file"},
        TNameProblemCase{"a\tb", '\t',
                         "the name holds a tab, which would break its line: rename the file"},
        TNameProblemCase{
            "a\nb", ',',
            "the name holds a line break, which would break its line: rename the file"},
        TNameProblemCase{"a\rb", '\t',
                         "the name holds a line break, which would break its line: "
                         "rename the file"}));

// The fields between the tabs, without the name and the final LF: numbers up to `last`, which
// is text.
std::vector<double> Fields(const std::string& line, const std::string& name,
                           std::string* last = nullptr) {
    // Each record must begin with the name and its tab and end with a single LF; a failed check is
    // reported but parsing goes on.
    EXPECT_TRUE(line.starts_with(name + '\t')) << line;
    EXPECT_TRUE(line.ends_with('\n')) << line;
    std::vector<double> values;
    std::size_t start = name.size() + 1;
    while (start < line.size()) {
        // The field ends at the next tab, or at the final LF for the last field, where end + 1
        // equals line.size().
        const std::size_t end = line.find_first_of("\t\n", start);
        // Only when a text field is wanted is the last field kept as text; otherwise it is parsed
        // as a number like the others.
        if (last != nullptr && end + 1 == line.size()) {
            *last = line.substr(start, end - start);
            break;
        }
        double value = 0;
        // from_chars ignores the locale, so a comma separator or stray text cannot pass.
        const auto result = std::from_chars(line.data() + start, line.data() + end, value);
        // Requiring ptr to reach end refuses trailing characters. For "1.2996250000000000e+01" the
        // 'e' is 18 characters after the start: one digit, the point and sixteen digits, with a
        // leading minus not counted.
        EXPECT_TRUE(result.ec == std::errc() && result.ptr == line.data() + end)
            << line.substr(start, end - start);
        // One notation for every column: d.dddddddddddddddde+XX, 17 digits.
        EXPECT_EQ(line.find('e', start) - start - (line[start] == '-'), 18u)
            << line.substr(start, end - start);
        values.push_back(value);
        // Past the final LF, start equals line.size() and the loop ends.
        start = end + 1;
    }
    return values;
}

TEST(PointsLine, HoldsTheFivePointsInTheBoxesUnitsReadBackExactly) {
    const TMeasuringPoints points{12.99625, 12.996948, 31.16422, 12.996597, 13.010974};
    // Seventeen digits show the double as it is stored: 13.010974 prints as
    // 1.3010973999999999e+01.
    EXPECT_EQ(PointsLine("x12", points),
              "x12\t1.2996250000000000e+01\t1.2996948000000000e+01\t3.1164220000000000e+01\t"
              "1.2996597000000000e+01\t1.3010973999999999e+01\n");
    // Values that shorter output would not bring back: 0.1 + 0.2 is not 0.3, 1/3 needs every
    // digit, and -0.0 must keep its sign.
    const TMeasuringPoints exact{0.1 + 0.2, 1e-7, 1.5e20, -0.0, 1.0 / 3};
    const std::vector<double> values = Fields(PointsLine("x", exact), "x");
    // The record's column order: fLow, fHi, Rs0, fs, fa.
    const std::vector<double> expected{exact.fLow, exact.fHi, exact.Rs0, exact.fs, exact.fa};
    ASSERT_EQ(values, expected);
    // Vector equality treats -0.0 as equal to 0.0, so the sign is checked on its own.
    EXPECT_TRUE(std::signbit(values[3]));
}

// FitLine writes Rm, Lm, Cm, C0, fs, Q, Residual and Noise, then the uncertainties of the first
// five, then the verdict; fa and the uncertainties of fa and Q do not appear.
TEST(FitLine, HoldsTheCircuitItsUncertaintiesAndTheVerdict) {
    sweep::CircuitFit fit;
    fit.Status = sweep::FitStatus::Ok;
    fit.Rm = 31.5;
    fit.Lm = 29.9e-3;
    fit.Cm = 5.01e-15;
    fit.C0 = 2.27e-12;
    fit.fs = 12996599.5;
    fit.fa = 13010974; // not part of the line
    fit.Q = 78367.25;
    fit.Residual = 1.5e-4;
    fit.Noise = 1.25e-4;
    // Distinct values, so each uncertainty can be matched to its column after scaling.
    fit.U = {.Rm = 0.01, .Lm = 2e-6, .Cm = 3e-19, .C0 = 4e-15, .fs = 0.5, .fa = 0, .Q = 0};
    std::string verdict;
    std::vector<double> values = Fields(FitLine("x12", fit), "x12", &verdict);
    // ohm, mH, fF, pF, Hz; the uncertainties in the same units.
    const std::vector<double> expected{31.5,    29.9, 5.01, 2.27, 12996599.5, 78367.25, 1.5e-4,
                                       1.25e-4, 0.01, 2e-3, 3e-4, 4e-3,       0.5};
    // A relative tolerance of 4e-16 allows rounding in the unit change, such as 29.9e-3 H times
    // 1000 not giving exactly 29.9.
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 4e-16 * expected[i]) << "field " << i + 1;
    // With no findings the verdict reads "ok".
    EXPECT_EQ(verdict, "ok");

    // Only the first member of each finding reaches the verdict, joined by commas in the order
    // given.
    fit.Findings = {{"fixture", "..."}, {"coarse", "..."}};
    Fields(FitLine("x12", fit), "x12", &verdict);
    EXPECT_EQ(verdict, "fixture,coarse");
}

} // namespace
} // namespace quarvo::batch
