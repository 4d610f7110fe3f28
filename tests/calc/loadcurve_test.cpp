/*
 * Checks SamplePullingCurve and SampleTrimSensitivityCurve. Both fill a TLoadCurve from Cm and C0
 * with 1001 points, at load capacitances 1 + i/25 for i = 0…1000, which is 1 to 41. They also set
 * a fixed Start point and return a TCalcFault. The tests compare chosen points bit for bit with a
 * reference table and check that the grid is built from the index. They also check that both
 * curves fall, and that trim equals pulling divided by (load + C0). After a fault, the curve must
 * hold only the points computed before the failing one.
 */
#include "calc/loadcurve.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "same_double.h"

namespace quarvo {
namespace {

// Cm and C0 of the main window's default inputs.
constexpr double kCm = 5.014189402399616;
// Used as given; the expected values in kPoints depend on every digit.
constexpr double kC0 = 2.265439631533329;

// One grid index with its load capacitance and the exact value of each curve there.
struct PointCase {
    int index;
    double loadCapacitance;
    double pulling;
    double trimSensitivity;
};

// The load is 1 + index/25: index 250 gives 11.0, index 1000 gives 41.0.
const PointCase kPoints[] = {
    {0, 1.0, 767.7663604586588, 235.1188345497431},
    {1, 1.04, 758.4754164869789, 229.4627949792981},
    {250, 11.0, 188.99446764208125, 14.247131862318513},
    {500, 21.0, 107.76046964536022, 4.631783080484096},
    {975, 40.0, 59.317842735257365, 1.403459735717539},
    {1000, 41.0, 57.946821355596526, 1.3393327757465547},
};

TEST(LoadCurves, DefaultCrystalMatchesTheTable) {
    TLoadCurve pulling;
    TLoadCurve trim;
    ASSERT_EQ(SamplePullingCurve(kCm, kC0, pulling), cfNone);
    ASSERT_EQ(SampleTrimSensitivityCurve(kCm, kC0, trim), cfNone);
    // 1001 points: both ends of 1 to 41 in steps of 0.04.
    ASSERT_EQ(pulling.Points.size(), 1001u);
    ASSERT_EQ(trim.Points.size(), 1001u);
    // Start does not depend on the crystal: (1, 1000) for pulling and (1, 100) for trim.
    EXPECT_SAME_DOUBLE(1.0, pulling.Start.LoadCapacitance);
    EXPECT_SAME_DOUBLE(1000.0, pulling.Start.Value);
    EXPECT_SAME_DOUBLE(1.0, trim.Start.LoadCapacitance);
    EXPECT_SAME_DOUBLE(100.0, trim.Start.Value);
    for (const PointCase& p : kPoints) {
        SCOPED_TRACE(p.index);
        const auto i = static_cast<std::size_t>(p.index);
        EXPECT_SAME_DOUBLE(p.loadCapacitance, pulling.Points[i].LoadCapacitance);
        EXPECT_SAME_DOUBLE(p.loadCapacitance, trim.Points[i].LoadCapacitance);
        EXPECT_SAME_DOUBLE(p.pulling, pulling.Points[i].Value);
        EXPECT_SAME_DOUBLE(p.trimSensitivity, trim.Points[i].Value);
    }
}

TEST(LoadCurves, GridIsFormedFromTheIndexWithoutAccumulatedError) {
    TLoadCurve curve;
    ASSERT_EQ(SamplePullingCurve(kCm, kC0, curve), cfNone);
    for (std::size_t i = 0; i < curve.Points.size(); ++i) {
        // The nearest double to 1 + i/25, correctly rounded by the decimal reader.
        const std::string hundredths = std::to_string(100 + 4 * i);
        const std::string text = hundredths.substr(0, hundredths.size() - 2) + "." +
                                 hundredths.substr(hundredths.size() - 2);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(curve.Points[i].LoadCapacitance, expected) << i;
    }
}

TEST(LoadCurves, FallMonotonicallyAndTrimIsPullingOverTheLoad) {
    TLoadCurve pulling;
    TLoadCurve trim;
    SamplePullingCurve(kCm, kC0, pulling);
    SampleTrimSensitivityCurve(kCm, kC0, trim);
    for (std::size_t i = 1; i < pulling.Points.size(); ++i) {
        EXPECT_LT(pulling.Points[i].Value, pulling.Points[i - 1].Value);
        EXPECT_LT(trim.Points[i].Value, trim.Points[i - 1].Value);
    }
    // Checked at two points with a relative tolerance of 1e-12, since trim is computed separately
    // rather than taken from pulling.
    for (const auto& [p, t] : {std::pair{pulling.Points[0], trim.Points[0]},
                               std::pair{pulling.Points[700], trim.Points[700]}})
        EXPECT_NEAR(t.Value, p.Value / (p.LoadCapacitance + kC0), 1e-12 * t.Value);
}

// Cm = 0 gives zero curve values without a fault; Start keeps its fixed values.
TEST(LoadCurves, NoCrystalGivesZerosWithoutFault) {
    TLoadCurve pulling;
    TLoadCurve trim;
    ASSERT_EQ(SamplePullingCurve(0, 0, pulling), cfNone);
    ASSERT_EQ(SampleTrimSensitivityCurve(0, 0, trim), cfNone);
    ASSERT_EQ(pulling.Points.size(), 1001u);
    ASSERT_EQ(trim.Points.size(), 1001u);
    for (std::size_t i = 0; i < pulling.Points.size(); ++i) {
        EXPECT_SAME_DOUBLE(0.0, pulling.Points[i].Value);
        EXPECT_SAME_DOUBLE(0.0, trim.Points[i].Value);
    }
    EXPECT_SAME_DOUBLE(1000.0, pulling.Start.Value);
    EXPECT_SAME_DOUBLE(100.0, trim.Start.Value);
}

// The sign follows Cm: index 0 has the default crystal's values with a minus sign.
TEST(LoadCurves, NegativeCmGivesNegativeValues) {
    TLoadCurve pulling;
    TLoadCurve trim;
    ASSERT_EQ(SamplePullingCurve(-kCm, kC0, pulling), cfNone);
    ASSERT_EQ(SampleTrimSensitivityCurve(-kCm, kC0, trim), cfNone);
    EXPECT_SAME_DOUBLE(-767.7663604586588, pulling.Points[0].Value);
    EXPECT_SAME_DOUBLE(-235.1188345497431, trim.Points[0].Value);
    for (std::size_t i = 0; i < pulling.Points.size(); ++i) {
        EXPECT_LT(pulling.Points[i].Value, 0);
        EXPECT_LT(trim.Points[i].Value, 0);
    }
}

// A crystal, the fault expected and how many points must remain.
struct CurveFaultCase {
    const char* name;
    double cm;
    double c0;
    TCalcFault fault;
    std::size_t pointsKept;
};

class CurveFaults : public testing::TestWithParam<CurveFaultCase> {};

TEST_P(CurveFaults, KeepExactlyThePointsBeforeTheFault) {
    const CurveFaultCase& c = GetParam();
    for (auto sampler : {&SamplePullingCurve, &SampleTrimSensitivityCurve}) {
        TLoadCurve curve;
        // A curve that was only appended to would keep these five points, so the size check also
        // shows that the old points are removed.
        curve.Points.resize(5); // a previous curve must not survive
        EXPECT_EQ(sampler(c.cm, c.c0, curve), c.fault);
        ASSERT_EQ(curve.Points.size(), c.pointsKept);
        if (c.pointsKept > 0) {
            EXPECT_SAME_DOUBLE(1.0, curve.Points.front().LoadCapacitance);
            // The last kept point lies one step before the fault. With 500 points kept it is
            // 20.96, and the fault comes at 21, where 21 + C0 is 0 for C0 = -21.
            EXPECT_SAME_DOUBLE(1.0 + 0.04 * double(c.pointsKept - 1),
                               curve.Points.back().LoadCapacitance);
        }
        // Start is set even when the first point already faults.
        EXPECT_SAME_DOUBLE(1.0, curve.Start.LoadCapacitance);
    }
}

// C0 = -1 faults at index 0 and C0 = -41 at index 1000. Cm = 0 with C0 = -2 gives 0/0 at index 25,
// load 2. -20.98 misses the grid and gives no fault. A Cm of 1e306 overflows on the first point.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurveFaults,
    testing::Values(
        // Only whole-numbered grid values are exact, so only C0 = -1 ... -41 can divide by zero.
        CurveFaultCase{"C0_minus_21", kCm, -21, cfZeroDivide, 500},
        CurveFaultCase{"C0_minus_1", kCm, -1, cfZeroDivide, 0},
        CurveFaultCase{"C0_minus_41", kCm, -41, cfZeroDivide, 1000},
        CurveFaultCase{"no_crystal_C0_minus_2", 0, -2, cfInvalidOp, 25},
        CurveFaultCase{"C0_between_grid_values", kCm, -20.98, cfNone, 1001},
        CurveFaultCase{"absurd_Cm", 1e306, 0, cfOverflow, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarvo
