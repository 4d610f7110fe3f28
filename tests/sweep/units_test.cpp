// Units that suit the quantity and the labelled scales of the sweep window's charts.
#include "sweep/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quarvo::sweep {
namespace {

// Gathers the tick labels in axis order so that a whole axis can be checked against one expected
// vector; an axis without ticks gives an empty vector.
std::vector<std::string> Labels(const Axis& axis) {
    std::vector<std::string> labels;
    for (const Tick& tick : axis.Ticks)
        labels.push_back(tick.Label);
    return labels;
}

// UnitFor chooses the prefix from the value's size, but only between the decimal exponents lowest
// and highest. For example, 35000 Ω in 0..6 becomes kΩ, 999.9 stays Ω, and 9406.51 H stays H
// because highest is 0. A value of -1.5e-10 s reads as ps, so the sign does not count. Zero and
// infinity fall back to the base symbol with size 1.
TEST(Units, PrefixByMagnitudeWithinTheAllowedRange) {
    struct Case {
        double value;
        const char* base;
        int lowest, highest;
        const char* symbol;
        // Size is the factor the value is divided by to be shown in the symbol's unit: 1e3 for kΩ,
        // 1e-18 for aF.
        double size;
    };
    const Case cases[] = {
        {31.2, "\u03A9", 0, 6, "\u03A9", 1},
        {35000, "\u03A9", 0, 6, "k\u03A9", 1e3},
        {999.9, "\u03A9", 0, 6, "\u03A9", 1},
        {1000, "\u03A9", 0, 6, "k\u03A9", 1e3},
        {0.0299, "H", -6, 0, "mH", 1e-3},
        {9406.51, "H", -6, 0, "H", 1},       // a tuning fork: H, never kH
        {3e-16, "F", -18, -15, "aF", 1e-18}, // a 100 MHz overtone's Cm
        {5.01e-15, "F", -18, -15, "fF", 1e-15},
        {2.3e-12, "F", -12, -12, "pF", 1e-12},
        {12.99e6, "Hz", 0, 9, "MHz", 1e6},
        {32768, "Hz", 0, 9, "kHz", 1e3},
        {-1.5e-10, "s", -15, 0, "ps", 1e-12}, // a negative port delay
        {0, "\u03A9", 0, 6, "\u03A9", 1},
        {std::numeric_limits<double>::infinity(), "Hz", 0, 9, "Hz", 1},
    };
    // Each expectation streams the case's value, so a failure names the case that broke.
    for (const Case& c : cases) {
        const Unit unit = UnitFor(c.value, c.base, c.lowest, c.highest);
        EXPECT_EQ(unit.Symbol, c.symbol) << c.value;
        // The compare is exact, so UnitFor must yield the very double that the literal 1e-18 or
        // 1e6 gives.
        EXPECT_EQ(unit.Size, c.size) << c.value;
    }
}

// The third argument of SignedFixedText puts a '+' on positive values. Anything that rounds to
// zero prints unsigned, so -0.00001 at 2 decimals gives "0.00", not "-0.00" or "+0.00".
TEST(Units, NumbersNeverReadMinusZero) {
    EXPECT_EQ(SignedFixedText(-0.00001, 4, false), "0.0000");
    EXPECT_EQ(SignedFixedText(-0.00001, 2, true), "0.00");
    EXPECT_EQ(SignedFixedText(0.00001, 2, true), "0.00");
    EXPECT_EQ(SignedFixedText(2.95, 2, true), "+2.95");
    EXPECT_EQ(SignedFixedText(-16.666666, 2, true), "-16.67");
    // SignificantText counts digits from the first nonzero one, so 0.000123456 at 3 digits keeps
    // "0.000123". Even -1e-20 is written out in fixed notation rather than with an exponent.
    EXPECT_EQ(SignificantText(31.16208, 7), "31.16208");
    EXPECT_EQ(SignificantText(0.000123456, 3), "0.000123");
    EXPECT_EQ(SignificantText(-1e-20, 2), "-0.000000000000000000010");
    // QuantityText prefixes like UnitFor and then keeps the given significant digits: 35012.3 Ω at
    // 4 digits becomes 35.01 in kΩ.
    EXPECT_EQ(QuantityText(35012.3, "\u03A9", 4, 0, 6), "35.01 k\u03A9");
    EXPECT_EQ(PowerOfTen(-15), 1e-15);
    // DecimalExponent is the floor of log10, so 999.99 gives 2 and 1000 gives 3.
    EXPECT_EQ(DecimalExponent(1000), 3);
    EXPECT_EQ(DecimalExponent(999.99), 2);
    EXPECT_EQ(DecimalExponent(0.001), -3);
}

// The cases show labels staying absolute in MHz or kHz while few enough digits tell the ticks
// apart. Otherwise the caption becomes "f − centre, Hz" and the labels become signed offsets. At
// 100 MHz, 40 kHz wide, 10 kHz ticks read 100.01 MHz. At 2 kHz wide, 500 Hz ticks would need
// 100.0005, so the labels count from 100 MHz instead.
TEST(FrequencyAxis, AbsoluteWhileSixDigitsDoElseOffsetsFromARoundCentre) {
    struct Case {
        const char* name;
        double from, to; // Hz
        bool widen;
        const char* caption;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"13 MHz, whole sweep",
         12.99e6,
         13.02e6,
         true,
         "Frequency, MHz",
         {"12.990", "12.995", "13.000", "13.005", "13.010", "13.015", "13.020"}},
        {"13 MHz, points 1 to 3",
         12.99625e6,
         12.99695e6,
         true,
         "Frequency, MHz",
         {"12.9962", "12.9964", "12.9966", "12.9968", "12.9970"}},
        {"32 kHz, whole sweep",
         32.7e3,
         32.9e3,
         true,
         "Frequency, kHz",
         {"32.70", "32.75", "32.80", "32.85", "32.90"}},
        {"32 kHz, a few bandwidths",
         32767.4,
         32768.8,
         false,
         "Frequency, kHz",
         {"32.7675", "32.7680", "32.7685"}},
        {"32 kHz, zoomed to a bandwidth",
         32767.9,
         32768.2,
         false,
         "f \u2212 32.768 kHz, Hz",
         {"-0.10", "-0.05", "0.00", "+0.05", "+0.10", "+0.15", "+0.20"}},
        {"100 MHz, 2 kHz wide",
         99.999e6,
         100.001e6,
         true,
         "f \u2212 100 MHz, Hz",
         {"-1000", "-500", "0", "+500", "+1000"}},
        {"100 MHz, 40 kHz wide",
         99.98e6,
         100.02e6,
         true,
         "Frequency, MHz",
         {"99.98", "99.99", "100.00", "100.01", "100.02"}},
        {"off centre",
         12.9959e6,
         12.9973e6,
         false,
         "Frequency, MHz",
         {"12.9960", "12.9965", "12.9970"}},
    };
    for (const Case& c : cases) {
        // Steps asks for six intervals. Without Widen, ticks outside from..to are dropped, which
        // is why the narrow unwidened cases label only three.
        const Axis axis = FrequencyAxis(c.from, c.to, {.Steps = 6, .Widen = c.widen});
        EXPECT_EQ(axis.Caption, c.caption) << c.name;
        EXPECT_EQ(Labels(axis), c.labels) << c.name;
        // Every tick lies on the scale, and a zoomed scale keeps its ends.
        for (const Tick& tick : axis.Ticks) {
            // The tolerance is relative to the end's size. Near 13 MHz it is about 0.013 Hz, which
            // is room for rounding in computed tick values but well below any tick step.
            EXPECT_GE(tick.Value, axis.Min - 1e-9 * std::abs(axis.Min)) << c.name;
            EXPECT_LE(tick.Value, axis.Max + 1e-9 * std::abs(axis.Max)) << c.name;
        }
        // An unwidened scale must end exactly at the requested frequencies, not at rounded ticks.
        if (!c.widen) {
            EXPECT_EQ(axis.Min, c.from) << c.name;
            EXPECT_EQ(axis.Max, c.to) << c.name;
        }
    }
}

TEST(FrequencyAxis, AtLeastThreeTicks) {
    // Four steps of 0.1 Hz would label two ticks only.
    const Axis axis = FrequencyAxis(32767.96, 32768.19, {.Steps = 4, .Widen = false});
    // An offset of -0.05 Hz would be 32767.95, below the scale's start of 32767.96, so the labels
    // begin at 0.00.
    EXPECT_EQ(Labels(axis), (std::vector<std::string>{"0.00", "+0.05", "+0.10", "+0.15"}));
    EXPECT_EQ(axis.Caption, "f \u2212 32.768 kHz, Hz");
}

TEST(LinearAxes, PrefixedOhmAndPlainDegrees) {
    // A span of ±40 kΩ over 8 steps takes the kΩ prefix, so the labels count in tens with no
    // decimals.
    const Axis ohm = PrefixedAxis(-40000, 40000, "R, X", "\u03A9", {.Steps = 8, .Widen = true});
    EXPECT_EQ(ohm.Caption, "R, X, k\u03A9");
    EXPECT_EQ(Labels(ohm),
              (std::vector<std::string>{"-40", "-30", "-20", "-10", "0", "10", "20", "30", "40"}));
    // At ±0.3 Ω the prefix stays plain. The 0.1 steps carry one decimal, and the middle of the
    // seven ticks reads "0.0" without a sign.
    const Axis small = PrefixedAxis(-0.3, 0.3, "R, X", "\u03A9", {.Steps = 6, .Widen = true});
    EXPECT_EQ(small.Caption, "R, X, \u03A9");
    EXPECT_EQ(small.Ticks.front().Label, "-0.3");
    EXPECT_EQ(small.Ticks[3].Label, "0.0");

    // PlainAxis takes the caption whole and adds no prefix: 360° over 8 steps gives 45° ticks.
    const Axis phase = PlainAxis(-180, 180, "Phase, \u00B0", {.Steps = 8, .Widen = true});
    EXPECT_EQ(Labels(phase), (std::vector<std::string>{"-180", "-135", "-90", "-45", "0", "45",
                                                       "90", "135", "180"}));
    // Unwidened, the 15° ticks stop at 15, because 30 lies beyond the scale's end of 28.
    const Axis zoomed = PlainAxis(-33, 28, "Phase, \u00B0", {.Steps = 6, .Widen = false});
    EXPECT_EQ(Labels(zoomed), (std::vector<std::string>{"-30", "-15", "0", "15"}));
    // Widening moves the ends out to the nearest 5 dB ticks around -63.2 and -48.1.
    const Axis db = PlainAxis(-63.2, -48.1, "|S21|, dB", {.Steps = 6, .Widen = true});
    EXPECT_EQ(db.Min, -65);
    EXPECT_EQ(db.Max, -45);
}

// LogAxis takes the ends as log10 values and labels each tick with its own prefixed unit. Twelve
// decades are too many for six steps, so every other decade is labelled. Within less than a decade
// the ticks fall to 1-2-5 values, then every digit, then 0.25 Ω steps with two decimals.
TEST(LogAxis, DecadesOrStepsWithinOneEachWithItsUnit) {
    struct Case {
        const char* name;
        double from, to; // ohm
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"five decades",
         10,
         1e6,
         {"10 \u03A9", "100 \u03A9", "1 k\u03A9", "10 k\u03A9", "100 k\u03A9", "1 M\u03A9"}},
        {"twelve decades, every other",
         1,
         1e12,
         {"1 \u03A9", "100 \u03A9", "10 k\u03A9", "1 M\u03A9", "100 M\u03A9", "10 G\u03A9",
          "1 T\u03A9"}},
        {"1, 2 and 5", 20, 300, {"20 \u03A9", "50 \u03A9", "100 \u03A9", "200 \u03A9"}},
        {"every digit",
         30,
         80,
         {"30 \u03A9", "40 \u03A9", "50 \u03A9", "60 \u03A9", "70 \u03A9", "80 \u03A9"}},
        {"a hair of a decade",
         31,
         32.5,
         {"31.00 \u03A9", "31.25 \u03A9", "31.50 \u03A9", "31.75 \u03A9", "32.00 \u03A9",
          "32.25 \u03A9", "32.50 \u03A9"}},
    };
    for (const Case& c : cases) {
        const Axis axis = LogAxis(std::log10(c.from), std::log10(c.to), "|Z|", "\u03A9",
                                  {.Steps = 6, .Widen = false});
        EXPECT_EQ(Labels(axis), c.labels) << c.name;
        EXPECT_EQ(axis.Caption, "|Z| (log scale)");
        for (const Tick& tick : axis.Ticks) {
            // Tick values are log10 of the quantity, so the tolerance is absolute, not relative.
            EXPECT_GE(tick.Value, axis.Min - 1e-9) << c.name;
            EXPECT_LE(tick.Value, axis.Max + 1e-9) << c.name;
        }
    }
    // Widened, the ends move out to ticks.
    const Axis widened =
        LogAxis(std::log10(25), std::log10(400), "|Z|", "\u03A9", {.Steps = 6, .Widen = true});
    EXPECT_NEAR(widened.Min, std::log10(20), 1e-12);
    EXPECT_NEAR(widened.Max, std::log10(500), 1e-12);
}

// The shown digits follow the sweep's resolution. At 7.5 Hz, 12.996612 MHz keeps six decimals,
// down to 1 Hz. At 0.05 Hz, 32 kHz keeps five decimals of kHz, down to 0.01 Hz. At 10 Hz, 100 MHz
// keeps five decimals, which ends at tens of Hz.
TEST(FrequencyText, ToTheSweepsResolution) {
    EXPECT_EQ(FrequencyText(12996612.0, 7.5), "12.996612 MHz");
    EXPECT_EQ(FrequencyText(32768.0123, 0.05), "32.76801 kHz");
    EXPECT_EQ(FrequencyText(500, 1), "500 Hz");
    EXPECT_EQ(FrequencyText(100e6, 10), "100.00000 MHz");
}

} // namespace
} // namespace quarvo::sweep
