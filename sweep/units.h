// Quantities in the units that suit them (kHz or MHz, ohm or kohm, mH or H, fF or aF) and the
// labelled scales of the sweep window's charts. Text is UTF-8 and uses "." whatever the locale.
#pragma once

#include "sweep/text.h" // PowerOfTen

#include <string>
#include <string_view>
#include <vector>

namespace quarvo::sweep {

// The power of ten of the leading digit: 2 for 123.4, -3 for 0.0012; 0 for 0 or not finite.
int DecimalExponent(double value);

struct Unit {
    std::string Symbol; // "kHz", "Ω", "mH"
    double Size = 1;    // in the base unit: 1e3 for kHz
};

// The base unit with the SI prefix that puts |value| in [1, 1000), the prefix's power kept
// within [lowestPower, highestPower] (multiples of 3). 0 and values that are not finite get the
// base unit when 0 lies in that range, else the nearest end.
Unit UnitFor(double value, std::string_view base, int lowestPower, int highestPower);

// Fixed-point text with `digits` significant digits (at least 0 decimals), and never "-0".
std::string SignificantText(double value, int digits);

// Fixed-point text with `decimals` decimals that is never "-0.00": what rounds to 0 is "0.00".
// With `sign`, positive values get a "+".
std::string SignedFixedText(double value, int decimals, bool sign);

// A labelled tick of a scale, at a value in the scale's own plotted units.
struct Tick {
    double Value = 0;
    std::string Label;
};

// One scale of a chart: the plotted values at its ends, its labelled ticks, its caption.
struct Axis {
    double Min = 0;
    double Max = 1;
    std::vector<Tick> Ticks;
    std::string Caption;
};

struct AxisOptions {
    // About this many labelled steps; the chart asks for more when it is larger.
    int Steps = 6;
    // The ends move out to whole steps (a default view); a zoomed view keeps them.
    bool Widen = false;
};

// 1, 2 or 5 (and 2.5 when allowed) times a power of ten, at least `raw`.
double NiceStep(double raw, bool allowTwoAndHalf);

// Frequency in Hz, labelled in Hz, kHz, MHz or GHz. When the labels would need more than six
// digits (a narrow span far from 0) they give the offset from a round centre frequency instead,
// in the unit of the step, and the caption names the centre: "f − 12.9966 MHz, Hz".
Axis FrequencyAxis(double fromHz, double toHz, const AxisOptions& options);

// A linear scale of a quantity in `base` units ("Ω"), the prefix chosen for the larger end; the
// caption reads "<quantity>, <unit>".
Axis PrefixedAxis(double from, double to, std::string_view quantity, std::string_view base,
                  const AxisOptions& options);

// A linear scale without prefixes, in steps of 1, 2 or 5 (degrees in 15, 30, 45 or 90 once the
// steps pass 10): dB, degrees, the reflection coefficient.
Axis PlainAxis(double from, double to, std::string_view caption, const AxisOptions& options);

// A logarithmic scale: the plotted values are log10 of the quantity in `base` units; ticks at
// whole decades when the range spans a few, else at 1, 2 and 5 or finer within one, each label
// with its own prefixed unit ("100 Ω", "1 kΩ").
Axis LogAxis(double log10From, double log10To, std::string_view quantity, std::string_view base,
             const AxisOptions& options);

// A frequency for a readout: kHz, MHz or GHz by its size (Hz below 1 kHz), with the decimals that
// show `resolutionHz`.
std::string FrequencyText(double hertz, double resolutionHz);

// A quantity with its prefixed unit and `digits` significant digits: "35.01 kΩ".
std::string QuantityText(double value, std::string_view base, int digits, int lowestPower,
                         int highestPower);

} // namespace quarvo::sweep
