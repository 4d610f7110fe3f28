/*
 * Checks CalculateMotionalParameters. It turns five measuring points into Rm, Cm, Lm, fs, Q, fa
 * and C0 and fills a TCalcDiagnostics record with intermediate values and four text lines. It
 * returns a TCalcFault. Success cases compare every field bit for bit. Fault cases start from
 * preset records, so they can tell which steps ran before the fault. The locale is pinned wherever
 * lines are compared, because the Rs line uses the regional decimal separator. Further tests cover
 * the start values of the records, the threshold between MHz and kHz, negative resistance and the
 * fault messages.
 */
#include "calc/motional.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "same_double.h"

#include "calc/regional.h"
#include "tests/support/environment.h"

namespace quarvo {
namespace {

// In the order fLow, fHi, Rs0, fs, fa, with frequencies in MHz.
const TMeasuringPoints kDefaults{12.99625, 12.996948, 31.16422, 12.996597, 13.010974};

// The inputs, the expected difference and its unit, and the exact output record. In "defaults", fs
// comes out as the centre (12.99625 + 12.996948) / 2 = 12.996599 MHz, that is 12996599 Hz, and fa
// as 13010974 Hz.
struct SuccessCase {
    const char* name;
    TMeasuringPoints in;
    double difference;
    const char* unit;
    TMotionalParameters out;
};

// Published digits where they pin the double; the rest from tests/calc/x87_reference.py.
const SuccessCase kSuccessCases[] = {
    {"defaults",
     kDefaults,
     0.6979999999998654,
     "kHz",
     {31.16422, 5.014189402399616, 0x1.de851d2c2063bp+4, 12996599, 0x1.321f08fb70f2p+16, 13010974,
      2.265439631533329}},
    {"defaults_swapped",
     {12.996948, 12.99625, 31.16422, 12.996597, 13.010974},
     0.6979999999998654,
     "kHz",
     {31.16422, 5.014189402399616, 0x1.de851d2c2063bp+4, 12996599, 0x1.321f08fb70f2p+16, 13010974,
      2.265439631533329}},
    {"wide",
     {99.9, 100.1, 20, 0, 100.3},
     0.19999999999998863,
     "MHz",
     {20, 0x1.a869c64496617p+4, 0x1.8723a1d588bbep-4, 100000000, 0x1.7700000000177p+11, 100300000,
      0x1.1a84b2297b393p+2}},
    {"wide_swapped",
     {100.1, 99.9, 20, 0, 100.3},
     199.99999999998863,
     "kHz",
     {20, 0x1.a869c64496617p+4, 0x1.8723a1d588bbep-4, 100000000, 0x1.7700000000177p+11, 100300000,
      0x1.1a84b2297b393p+2}},
    // fa = 0 gives k = 0, so C0 = -Cm / 1000.
    {"fa_zero",
     {12.99625, 12.996948, 31.16422, 12.996597, 0},
     0.6979999999998654,
     "kHz",
     {31.16422, 5.014189402399616, 0x1.de851d2c2063bp+4, 12996599, 0x1.321f08fb70f2p+16, 0,
      -0x1.489c237fcf4p-8}},
    // The entered fs is carried but never read.
    {"fs_ignored",
     {12.99625, 12.996948, 31.16422, 999, 13.010974},
     0.6979999999998654,
     "kHz",
     {31.16422, 5.014189402399616, 0x1.de851d2c2063bp+4, 12996599, 0x1.321f08fb70f2p+16, 13010974,
      2.265439631533329}},
};

// The unit follows the sign of fHi - fLow. A swapped pair falls below the threshold and is
// reported in kHz: wide_swapped's -0.2 MHz comes out as a positive 199.99999999998863 kHz, while
// "defaults_swapped" keeps its 0.698 kHz.
class CalculateSucceeds : public testing::TestWithParam<SuccessCase> {};

// The C locale gives a point separator, so the compared lines do not depend on the machine.
TEST_P(CalculateSucceeds, StoresEveryFieldExactly) {
    const auto locale = test::PinLocale("C");
    const SuccessCase& c = GetParam();
    TMotionalParameters out;
    TCalcDiagnostics diag;
    ASSERT_EQ(CalculateMotionalParameters(c.in, out, diag), cfNone);

    EXPECT_SAME_DOUBLE(c.out.Rm, out.Rm);
    EXPECT_SAME_DOUBLE(c.out.Cm, out.Cm);
    EXPECT_SAME_DOUBLE(c.out.Lm, out.Lm);
    EXPECT_SAME_DOUBLE(c.out.fs, out.fs);
    EXPECT_SAME_DOUBLE(c.out.Q, out.Q);
    EXPECT_SAME_DOUBLE(c.out.fa, out.fa);
    EXPECT_SAME_DOUBLE(c.out.C0, out.C0);

    EXPECT_SAME_DOUBLE(c.in.fLow, diag.Lower);
    EXPECT_SAME_DOUBLE(c.in.fHi, diag.Upper);
    // The phases are fixed at -45, 45 and 90 degrees whatever the input.
    EXPECT_SAME_DOUBLE(-45.0, diag.PhaseLow);
    EXPECT_SAME_DOUBLE(45.0, diag.PhaseHigh);
    EXPECT_SAME_DOUBLE(90.0, diag.PhaseDifference);
    EXPECT_SAME_DOUBLE(c.difference, diag.Difference);
    EXPECT_EQ(diag.DifferenceUnit, c.unit);
    EXPECT_SAME_DOUBLE(c.in.Rs0, diag.Rs);
    EXPECT_SAME_DOUBLE(c.in.fa, diag.faEntered);
    EXPECT_SAME_DOUBLE(12345.0, diag.X);
    ASSERT_EQ(diag.Lines.size(), 4u);
    EXPECT_EQ(diag.Lines[0], "Phase low: -45");
    EXPECT_EQ(diag.Lines[1], "Phase high: 45");
    EXPECT_EQ(diag.Lines[3], "X: 12345");
}

INSTANTIATE_TEST_SUITE_P(Cases, CalculateSucceeds, testing::ValuesIn(kSuccessCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Calculate, DefaultInputsDiagnosticLinesAndDifference) {
    const auto locale = test::PinLocale("C");
    TMotionalParameters out;
    TCalcDiagnostics diag;
    ASSERT_EQ(CalculateMotionalParameters(kDefaults, out, diag), cfNone);
    EXPECT_EQ(diag.Lines, (std::vector<std::string>{"Phase low: -45", "Phase high: 45",
                                                    "Rs: 31.16422", "X: 12345"}));
}

// Each locale is pinned in turn; only the text depends on it.
TEST(Calculate, DiagnosticLinesUseTheRegionalSeparator) {
    // ps_AF: U+066B ARABIC DECIMAL SEPARATOR, kept as the UTF-8 text it is.
    for (const auto& [name, rs] :
         {std::pair{"de_DE.UTF-8", "Rs: 31,16422"}, std::pair{"ps_AF.UTF-8", "Rs: 31\xD9\xAB"
                                                                             "16422"}}) {
        const auto locale = test::PinLocale(name);
        // A point separator means the locale did not load, and the check would prove nothing.
        ASSERT_NE(UserDecimalSeparator(), ".")
            << "the " << name << " locale is missing; run the install script";
        TMotionalParameters out;
        TCalcDiagnostics diag;
        ASSERT_EQ(CalculateMotionalParameters(kDefaults, out, diag), cfNone);
        EXPECT_EQ(diag.Lines[2], rs);
        // The numeric result is the same under every locale.
        EXPECT_SAME_DOUBLE(2.265439631533329, out.C0);
    }
}

// Records that were never passed to the calculation: every number 0, the unit "MHz" and the single
// line "Memo1".
TEST(Calculate, StartValuesOfTheRecords) {
    const TMotionalParameters out;
    const TCalcDiagnostics diag;
    for (double v : {out.Rm, out.Cm, out.Lm, out.fs, out.Q, out.fa, out.C0, diag.Lower, diag.Upper,
                     diag.PhaseLow, diag.PhaseHigh, diag.PhaseDifference, diag.Difference, diag.Rs,
                     diag.faEntered, diag.X})
        EXPECT_SAME_DOUBLE(0.0, v);
    EXPECT_EQ(diag.DifferenceUnit, "MHz");
    EXPECT_EQ(diag.Lines, std::vector<std::string>{"Memo1"});
}

// A difference exactly equal to the double 0.1 stays in MHz, while the next lower double switches
// to kHz.
TEST(Calculate, UnitThresholdIsTheExtendedValueNearestOneTenth) {
    TMotionalParameters out;
    TCalcDiagnostics diag;
    // The double nearest 0.1 lies above the extended one.
    CalculateMotionalParameters({0, 0.1, 31, 0, 13}, out, diag);
    EXPECT_EQ(diag.DifferenceUnit, "MHz");
    EXPECT_SAME_DOUBLE(0.1, diag.Difference);

    const double below = std::nextafter(0.1, 0.0);
    CalculateMotionalParameters({0, below, 31, 0, 13}, out, diag);
    EXPECT_EQ(diag.DifferenceUnit, "kHz");
}

// Which steps a faulting calculation reached, as field sets.
enum Reached {
    kUpToStep7,
    kUpToStep9Unit,
    kUpToStep12,
    kUpToStep16,
    kUpToStep17,
    kUpToStep18,
    kUpToStep19,
};

// An input, the fault it must raise, and the last step it must reach.
struct FaultCase {
    const char* name;
    TMeasuringPoints in;
    TCalcFault fault;
    Reached reached;
};

// For example, fLow = -5 and fHi = 5 put the centre at 0, and all-zero input gives 0/0. Rs0 = 0
// faults only at step 16, after Rm was stored at step 12.
const FaultCase kFaultCases[] = {
    {"centre_frequency_zero", {-5, 5, 31, 0, 13}, cfZeroDivide, kUpToStep12},
    {"all_empty", {0, 0, 0, 0, 0}, cfInvalidOp, kUpToStep12},
    {"R_zero", {12.99625, 12.996948, -100, 0, 13}, cfZeroDivide, kUpToStep12},
    {"R_zero_and_no_bandwidth", {13, 13, -100, 0, 13}, cfInvalidOp, kUpToStep12},
    {"no_bandwidth", {13, 13, 31, 0, 13}, cfZeroDivide, kUpToStep12},
    {"Rs_zero", {12.99625, 12.996948, 0, 0, 13.010974}, cfZeroDivide, kUpToStep16},
    // Found by search, and confirmed by the rational model: k is exactly 1 here.
    {"k_exactly_one",
     {12.99625, 12.996948, 0x1.f2a1853b3dc3bp+4, 0, 0x1.9fe42396073dep+3},
     cfZeroDivide,
     kUpToStep19},
    {"overflow_difference", {-1e308, 1e308, 31, 0, 13}, cfOverflow, kUpToStep7},
    {"overflow_difference_in_kHz", {1e306, -1e306, 31, 0, 13}, cfOverflow, kUpToStep9Unit},
    {"overflow_bandwidth", {0, 1e306, 31, 0, 13}, cfOverflow, kUpToStep12},
    {"overflow_Cm", {1e-300, 2e-300, -99.99999999999999, 0, 13}, cfOverflow, kUpToStep12},
    // Cm' fits, Lm' does not: step 16 stores neither.
    {"overflow_Lm", {13, 13.0000001, 1e306, 0, 13}, cfOverflow, kUpToStep12},
    {"overflow_Q", {12.99625, 12.996948, 5e-324, 0, 13.010974}, cfOverflow, kUpToStep16},
    {"overflow_fs", {3e302, 4e302, 31, 0, 13}, cfOverflow, kUpToStep17},
    {"overflow_fa", {12.99625, 12.996948, 31.16422, 0, 1e303}, cfOverflow, kUpToStep18},
    {"overflow_C0",
     {1e-280, 2e-280, -99.99999999999999, 0, 0x1.5c8503b6d6fdbp-930},
     cfOverflow,
     kUpToStep19},
};

// A diagnostics record left by an earlier calculation, so untouched fields can be recognised.
TCalcDiagnostics EarlierDiagnostics() {
    // 777 marks every number, and "earlier" every text, as left from that calculation.
    TCalcDiagnostics d;
    d.Lower = d.Upper = d.PhaseLow = d.PhaseHigh = d.PhaseDifference = d.Difference = d.Rs =
        d.faEntered = d.X = 777;
    d.DifferenceUnit = "earlier";
    d.Lines = {"earlier"};
    return d;
}

class CalculateFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(CalculateFaults, StopsAtItsStepWithThePartialRecords) {
    const FaultCase& c = GetParam();
    // Fields that are never reached must read 0, which shows that the calculation clears out
    // before it starts.
    TMotionalParameters out{1, 1, 1, 1, 1, 1, 1}; // cleared by the calculation itself
    TCalcDiagnostics diag = EarlierDiagnostics();
    ASSERT_EQ(CalculateMotionalParameters(c.in, out, diag), c.fault);

    // Steps 3 to 7 cannot fault.
    EXPECT_SAME_DOUBLE(c.in.fLow, diag.Lower);
    EXPECT_SAME_DOUBLE(c.in.fHi, diag.Upper);
    EXPECT_SAME_DOUBLE(c.in.fa, diag.faEntered);
    EXPECT_SAME_DOUBLE(12345.0, diag.X);
    EXPECT_EQ(diag.Lines.size(), 4u);

    // Difference and its unit are set in two stages. A fault at step 7 leaves the earlier values.
    // A fault at step 9 already holds "kHz" with the unscaled difference, as in
    // overflow_difference_in_kHz, where -2e306 overflows on scaling.
    const int r = c.reached;
    if (r == kUpToStep7) {
        EXPECT_SAME_DOUBLE(777.0, diag.Difference);
        EXPECT_EQ(diag.DifferenceUnit, "earlier");
    }
    if (r == kUpToStep9Unit) {
        EXPECT_EQ(diag.DifferenceUnit, "kHz");
        EXPECT_SAME_DOUBLE(c.in.fHi - c.in.fLow, diag.Difference); // unscaled d
    }
    // Step 12 stores the phase difference, the Rs diagnostic and Rm together.
    const bool step12 = r >= kUpToStep12;
    EXPECT_SAME_DOUBLE(step12 ? 90.0 : 777.0, diag.PhaseDifference);
    EXPECT_SAME_DOUBLE(step12 ? c.in.Rs0 : 777.0, diag.Rs);
    EXPECT_SAME_DOUBLE(step12 ? c.in.Rs0 : 0.0, out.Rm);

    // A field from a reached step must be nonzero and finite; one from a later step must still be
    // 0.
    const auto setFrom = [&](Reached step, double value, const char* field) {
        if (r >= step)
            EXPECT_TRUE(value != 0 && std::isfinite(value)) << field << " should be set";
        else
            EXPECT_SAME_DOUBLE(0.0, value) << field << " should stay cleared";
    };
    setFrom(kUpToStep16, out.Cm, "Cm");
    setFrom(kUpToStep16, out.Lm, "Lm");
    setFrom(kUpToStep17, out.Q, "Q");
    setFrom(kUpToStep18, out.fs, "fs");
    setFrom(kUpToStep19, out.fa, "fa");
    // C0 stays 0 after every fault, even in k_exactly_one, which reaches step 19.
    EXPECT_SAME_DOUBLE(0.0, out.C0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalculateFaults, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Even the first fault leaves all four lines filled in. A difference of 0 is below 0.1, so the
// unit is kHz.
TEST(Calculate, EmptyInputsLeaveTheDocumentedRecords) {
    const auto locale = test::PinLocale("C");
    TMotionalParameters out;
    TCalcDiagnostics diag;
    ASSERT_EQ(CalculateMotionalParameters({}, out, diag), cfInvalidOp);
    EXPECT_EQ(diag.Lines,
              (std::vector<std::string>{"Phase low: -45", "Phase high: 45", "Rs: 0", "X: 12345"}));
    EXPECT_SAME_DOUBLE(0.0, diag.Difference);
    EXPECT_EQ(diag.DifferenceUnit, "kHz");
    EXPECT_SAME_DOUBLE(90.0, diag.PhaseDifference);
}

// Rs0 = -50 only makes Q negative. Rs0 = -150 also makes Cm and Lm negative, while fs stays
// positive.
TEST(Calculate, NegativeSeriesResistanceDoesNotFault) {
    TMotionalParameters out;
    TCalcDiagnostics diag;
    ASSERT_EQ(CalculateMotionalParameters({12.99625, 12.996948, -50, 0, 13.010974}, out, diag),
              cfNone);
    EXPECT_LT(out.Q, 0);
    ASSERT_EQ(CalculateMotionalParameters({12.99625, 12.996948, -150, 0, 13.010974}, out, diag),
              cfNone);
    EXPECT_LT(out.Cm, 0);
    EXPECT_LT(out.Lm, 0);
    EXPECT_GT(out.fs, 0);
}

// cfNone maps to an empty message.
TEST(CalcFaultMessage, NamesEachFault) {
    EXPECT_EQ(CalcFaultMessage(cfZeroDivide), "Floating point division by zero");
    EXPECT_EQ(CalcFaultMessage(cfInvalidOp), "Invalid floating point operation");
    EXPECT_EQ(CalcFaultMessage(cfOverflow), "Floating point overflow");
    EXPECT_EQ(CalcFaultMessage(cfNone), "");
}

} // namespace
} // namespace quarvo
