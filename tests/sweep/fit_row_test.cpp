// The fitted circuit as a row of the sample log.
#include "sweep/fit_row.h"

#include "log/samplelog.h"
#include "synthetic_crystal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

namespace quarvo::sweep {
namespace {

// The main window's default crystal as a fit holds it, in SI units.
CircuitFit DefaultCrystalFit() {
    CircuitFit fit;
    fit.Status = FitStatus::Ok;
    fit.Rm = 31.16422;
    fit.Lm = 29.907499e-3;
    fit.Cm = 5.014189e-15;
    fit.C0 = 2.26544e-12;
    fit.fs = 12996599.0;
    fit.fa = 13010974.0;
    fit.Q = 78367.03;
    return fit;
}

// The row Add fit to log and the batch command's --from fit write.
std::string FitSampleRow(const std::string& sampleNo, const CircuitFit& fit,
                         std::string_view decimalSeparator) {
    return FormatSampleRow(sampleNo, FittedMotionalParameters(fit), decimalSeparator);
}

struct RowCase {
    const char* Separator;
    const char* Row;
};

class FitSampleRowFormat : public testing::TestWithParam<RowCase> {};

// The row Calculate writes for the default entries, so a fit of that crystal and the four-point
// result land in the log alike.
TEST_P(FitSampleRowFormat, IsTheLogRowOfTheCircuitInTheLogsUnits) {
    EXPECT_EQ(FitSampleRow("1", DefaultCrystalFit(), GetParam().Separator), GetParam().Row);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, FitSampleRowFormat,
    testing::Values(RowCase{".", "1,12996599.000,31.164,5.014,29.907,78367.0,13010974.000,2.265"},
                    RowCase{",", "1;12996599,000;31,164;5,014;29,907;78367,0;13010974,000;2,265"},
                    RowCase{"\u066B", "1;12996599\u066B000;31\u066B164;5\u066B014;29\u066B907;"
                                      "78367\u066B0;13010974\u066B000;2\u066B265"}));

TEST(FitSampleRow, CopiesTheSampleNumber) {
    EXPECT_EQ(FitSampleRow("007", DefaultCrystalFit(), ".").substr(0, 4), "007,");
    EXPECT_EQ(FitSampleRow("", DefaultCrystalFit(), ",").substr(0, 1), ";");
}

// A real fit of a synthetic crystal: every field in the log's unit, fa the fitted circuit's.
TEST(FittedMotionalParameters, OfAFitAreTheCrystalsInTheLogsUnits) {
    const auto crystal = synthetic::Crystal::Make(10e6, 15, 20, 5);
    const auto& branch = crystal.Branches[0];
    const double fs = branch.MotionalFrequency();
    const double fa = crystal.ParallelEstimate();
    Sweep sweep;
    sweep.Name = "x10m";
    sweep.Frequency = synthetic::Uniform(fs - (fa - fs), fa + (fa - fs), 4001);
    for (double f : sweep.Frequency) {
        sweep.Z.push_back(crystal.Z(f));
        sweep.S.push_back(SFromImpedance(crystal.Z(f), Fixture::Reflection, 50));
    }
    const CircuitFit fit = FitCrystal({sweep});
    ASSERT_TRUE(fit.Ok()) << fit.Error;

    const TMotionalParameters p = FittedMotionalParameters(fit);
    const double Q = 2 * std::numbers::pi * fs * branch.Lm / branch.Rm;
    const std::pair<double, double> fields[] = {
        {p.fs, fs}, {p.Rm, branch.Rm}, {p.Cm, branch.Cm * 1e15}, {p.Lm, branch.Lm * 1e3},
        {p.Q, Q},   {p.fa, fa},        {p.C0, crystal.C0 * 1e12}};
    for (const auto& [got, truth] : fields)
        EXPECT_NEAR(got / truth, 1, 1e-6) << got << " against " << truth;
    EXPECT_EQ(FitSampleRow("9", fit, "."), FormatSampleRow("9", p, "."));
}

} // namespace
} // namespace quarvo::sweep
