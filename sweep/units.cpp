/*
 * Turns numbers into text with SI-prefixed units and builds the labelled scales of charts, with no
 * shared state between calls. Each scale builder first forces a usable range with Separate, then
 * picks a step from the 1-2-5 series (StepWithTicks, NiceStep, SmallerStep) that gives at least
 * three ticks where it can. It then sets the ends with SetEnds, lists the tick values with
 * SteppedValues, and labels them in the unit UnitFor chooses. FrequencyAxis switches to offsets
 * from a round centre when absolute labels would need more than six digits.
 */
#include "sweep/units.h"

#include "sweep/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace quarvo::sweep {

namespace {

// Gives no prefix for 0 and for any power not listed, so only these multiples of three in [-18,
// 12] get a symbol.
const char* Prefix(int power) {
    switch (power) {
    case -18:
        return "a";
    case -15:
        return "f";
    case -12:
        return "p";
    case -9:
        return "n";
    case -6:
        return "\u00B5";
    case -3:
        return "m";
    case 3:
        return "k";
    case 6:
        return "M";
    case 9:
        return "G";
    case 12:
        return "T";
    default:
        return "";
    }
}

// Rounds down to a multiple of 3, toward minus infinity: 5 gives 3, -1 gives -((1+2)/3*3) = -3, -4
// gives -6. Plain integer division truncates toward zero, so -1 would give 0 and put 0.5 in the
// base unit instead of milli.
int FloorDiv3(int power) {
    return power >= 0 ? power / 3 * 3 : -((-power + 2) / 3 * 3);
}

// True for text made only of signs, zeros and the point, such as "-0.00", whatever digit count it
// has.
bool RoundsToZero(const std::string& text) {
    return text.find_first_not_of("-+0.") == std::string::npos;
}

// Decimals that show `step` exactly: 2 for 0.25, 0 for 50.
int DecimalsOf(double step) {
    int decimals = 0;
    step = std::abs(step);
    // Scales by ten until the value is whole within a relative 1e-9, so 0.25 becomes 2.5 and then
    // 25 and gives 2. The cap of 12 stops values such as 1/3 that never become whole.
    while (decimals < 12 && std::abs(step - std::round(step)) > 1e-9 * std::max(1.0, step)) {
        step *= 10;
        ++decimals;
    }
    return decimals;
}

// Text without trailing zeros after the point: 2 for 2.000, 0.25 for 0.250.
std::string CompactText(double value, int maxDecimals) {
    // Rounds to at most maxDecimals first, so only zeros left after that rounding are stripped.
    std::string text = SignedFixedText(value, std::max(0, maxDecimals), false);
    if (text.find('.') != std::string::npos) {
        // Zeros are stripped only when there is a point, so "100" keeps its zeros.
        text.erase(text.find_last_not_of('0') + 1);
        // A value that was whole, such as "2.", loses its dangling point as well.
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

// The ticks of step `step` that lie within [min, max].
std::vector<double> SteppedValues(double min, double max, double step) {
    std::vector<double> values;
    // The negated comparisons also reject NaN, so a NaN step or bound gives no ticks, just as a
    // zero step or an inverted range does.
    if (!(step > 0) || !(max >= min))
        return values;
    // The 1e-9 slack, measured in steps, keeps a bound that lies a hair off a multiple from losing
    // its tick.
    const double first = std::ceil(min / step - 1e-9);
    const double last = std::floor(max / step + 1e-9);
    // Each tick is k * step rather than a running sum, so rounding errors don't build up. The cap
    // of 1000 bounds the work when the step is tiny for the range.
    for (double k = first; k <= last && values.size() < 1000; ++k)
        values.push_back(k * step);
    return values;
}

// The ends of a scale: out to whole steps for a default view, as asked for a zoomed one.
void SetEnds(Axis& axis, double from, double to, double step, bool widen) {
    // The ends move out to multiples of the step. The slack keeps an end that already lies on a
    // multiple from moving out by a whole step.
    if (widen) {
        axis.Min = std::floor(from / step + 1e-9) * step;
        axis.Max = std::ceil(to / step - 1e-9) * step;
    } else {
        axis.Min = from;
        axis.Max = to;
    }
}

// A range that can carry ticks: to above from.
void Separate(double& from, double& to, double minimumSpan) {
    if (from > to)
        std::swap(from, to);
    // A span no wider than minimumSpan, including from == to, is rebuilt around its midpoint: from
    // = to = 5 with 1e-3 gives 4.9995 to 5.0005.
    if (!(to - from > minimumSpan)) {
        const double mid = (from + to) / 2;
        from = mid - minimumSpan / 2;
        to = mid + minimumSpan / 2;
    }
}

} // namespace

int DecimalExponent(double value) {
    value = std::abs(value);
    // Zero, infinities and NaN all give 0.
    if (!(value > 0) || !std::isfinite(value))
        return 0;
    int power = static_cast<int>(std::floor(std::log10(value)));
    // log10 may be a hair off at exact powers of ten.
    if (value < PowerOfTen(power))
        --power;
    else if (value >= PowerOfTen(power + 1))
        ++power;
    return power;
}

Unit UnitFor(double value, std::string_view base, int lowestPower, int highestPower) {
    int power = 0;
    // 12.9966e6 has exponent 7, which FloorDiv3 takes to 6, giving "MHz" with size 1e6.
    if (std::isfinite(value) && value != 0)
        power = FloorDiv3(DecimalExponent(value));
    // The clamp keeps callers' ranges: with 0 to 9, as the frequency scales use, 0.5 Hz stays in
    // Hz rather than becoming mHz.
    power = std::clamp(power, lowestPower, highestPower);
    return {Prefix(power) + std::string(base), PowerOfTen(power)};
}

std::string SignificantText(double value, int digits) {
    if (!std::isfinite(value))
        return FixedText(value, 0);
    // 35.01 with 4 digits has exponent 1 and gets 4 - 1 - 1 = 2 decimals. 12345 with 4 digits gets
    // none, because decimals are never negative.
    const int decimals = std::max(0, digits - 1 - DecimalExponent(value));
    return SignedFixedText(value, decimals, false);
}

std::string SignedFixedText(double value, int decimals, bool sign) {
    std::string text = FixedText(value, decimals);
    // The test is made on the rounded text, so -0.001 with two decimals yields "0.00" and not
    // "-0.00".
    if (RoundsToZero(text)) {
        if (text.front() == '-')
            text.erase(0, 1);
        return text;
    }
    // The "+" goes only to values above 0 whose text does not round to zero.
    return sign && value > 0 ? "+" + text : text;
}

namespace {

// The next nice step below `step`: 5 after 10, 2 (or 2.5) after 5, 1 after 2.
double SmallerStep(double step, bool allowTwoAndHalf) {
    // Takes the first mantissa, from the largest down, whose multiple lies strictly below `step`.
    // For 5 this gives 2.5 when allowed, else 2.
    const double power = PowerOfTen(DecimalExponent(step));
    for (double mantissa : {5.0, 2.5, 2.0, 1.0}) {
        if (mantissa == 2.5 && !allowTwoAndHalf)
            continue;
        if (mantissa * power < step * (1 - 1e-9))
            return mantissa * power;
    }
    // Reached when `step` is 1 times a power of ten: nothing in the series lies below it in its
    // decade, so 10 gives 5.
    return 0.5 * power;
}

// A nice step for about `steps` steps over [from, to] that gives at least three ticks, the ends
// widened to whole steps or not.
double StepWithTicks(double from, double to, int steps, bool allowTwoAndHalf, bool widen) {
    // std::max keeps a zero or negative Steps from dividing by zero or flipping the sign.
    double step = NiceStep((to - from) / std::max(1, steps), allowTwoAndHalf);
    // Counts ticks as the scale will actually draw them, between the widened ends when widening.
    const auto ticks = [&](double s) {
        return widen
                   ? SteppedValues(std::floor(from / s + 1e-9) * s, std::ceil(to / s - 1e-9) * s, s)
                         .size()
                   : SteppedValues(from, to, s).size();
    };
    // The step is made smaller at most eight times. A range that still gives fewer than three
    // ticks keeps the last step tried.
    for (int i = 0; i < 8 && ticks(step) < 3; ++i)
        step = SmallerStep(step, allowTwoAndHalf);
    return step;
}

} // namespace

double NiceStep(double raw, bool allowTwoAndHalf) {
    // A zero, negative or non-finite raw step gives 1.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double power = PowerOfTen(DecimalExponent(raw));
    for (double mantissa : {1.0, 2.0, 2.5, 5.0}) {
        if (mantissa == 2.5 && !allowTwoAndHalf)
            continue;
        // Mantissas rise, so the first multiple that reaches raw wins. Raw 3.4 gives 5, and raw
        // 0.07 finds none in its decade and gives 0.1. The slack lets 2.0000000000001 count as 2.
        if (mantissa * power >= raw * (1 - 1e-12))
            return mantissa * power;
    }
    return 10 * power;
}

Axis FrequencyAxis(double fromHz, double toHz, const AxisOptions& options) {
    // The least span is about 1e-9 of the mid frequency, or 1 mHz near 0 Hz.
    Separate(fromHz, toHz, std::max(std::abs(fromHz + toHz) * 5e-10, 1e-3));
    // The 2.5 mantissa is left out of frequency steps.
    const double step = StepWithTicks(fromHz, toHz, options.Steps, false, options.Widen);
    Axis axis;
    SetEnds(axis, fromHz, toHz, step, options.Widen);
    const std::vector<double> ticks = SteppedValues(axis.Min, axis.Max, step);
    const double largest = std::max(std::abs(axis.Min), std::abs(axis.Max));
    const Unit unit = UnitFor(largest, "Hz", 0, 9);
    const int decimals = DecimalsOf(step / unit.Size);
    // Compares the digits of the largest label, its integer digits plus decimals, against six. For
    // 9.99 to 10.01 MHz the step is 5 kHz, the unit is MHz with 3 decimals, and 10.01 has 2
    // integer digits: 5 digits, so absolute labels are used.
    if (DecimalExponent(largest / unit.Size) + 1 + decimals <= 6) {
        for (double t : ticks)
            axis.Ticks.push_back({t, SignedFixedText(t / unit.Size, decimals, false)});
        axis.Caption = "Frequency, " + unit.Symbol;
        return axis;
    }
    // The roundest multiple of the step near the middle, so the offsets are whole steps.
    const double mid = (axis.Min + axis.Max) / 2;
    const double span = axis.Max - axis.Min;
    // Starts from the step multiple nearest the middle, then tries ten times coarser grains.
    double centre = std::round(mid / step) * step;
    for (double grain = step * 10; grain < span * 1e3; grain *= 10) {
        const double rounder = std::round(mid / grain) * grain;
        // Stops at the first grain whose rounded centre lies more than a third of the span from
        // the middle, keeping the last centre that did not.
        if (std::abs(rounder - mid) > span / 3)
            break;
        centre = rounder;
    }
    // Offsets are labelled in the prefix that suits the step, so a 5 kHz step gives kHz offsets
    // whatever the centre.
    const Unit offsetUnit = UnitFor(step, "Hz", 0, 9);
    const int offsetDecimals = DecimalsOf(step / offsetUnit.Size);
    for (double t : ticks)
        axis.Ticks.push_back(
            {t, SignedFixedText((t - centre) / offsetUnit.Size, offsetDecimals, true)});
    const Unit centreUnit = UnitFor(centre, "Hz", 0, 9);
    axis.Caption = "f \u2212 " + CompactText(centre / centreUnit.Size, 12) + " " +
                   centreUnit.Symbol + ", " + offsetUnit.Symbol;
    return axis;
}

Axis PrefixedAxis(double from, double to, std::string_view quantity, std::string_view base,
                  const AxisOptions& options) {
    // The least span is about 1e-9 of the values' size, or 1e-12 near 0.
    Separate(from, to, std::max((std::abs(from) + std::abs(to)) * 1e-9, 1e-12));
    const double step = StepWithTicks(from, to, options.Steps, true, options.Widen);
    Axis axis;
    SetEnds(axis, from, to, step, options.Widen);
    // The lowest power is 0, so these scales never use sub-unit prefixes such as milli.
    const Unit unit = UnitFor(std::max(std::abs(axis.Min), std::abs(axis.Max)), base, 0, 9);
    const int decimals = DecimalsOf(step / unit.Size);
    for (double t : SteppedValues(axis.Min, axis.Max, step))
        axis.Ticks.push_back({t, SignedFixedText(t / unit.Size, decimals, false)});
    axis.Caption = std::string(quantity) + ", " + unit.Symbol;
    return axis;
}

Axis PlainAxis(double from, double to, std::string_view caption, const AxisOptions& options) {
    Separate(from, to, std::max((std::abs(from) + std::abs(to)) * 1e-9, 1e-12));
    // The unrounded step, used only to decide whether an angle step replaces the nice step.
    const double raw = (to - from) / std::max(1, options.Steps);
    // Angles read best in steps of 15, 30, 45 or 90 degrees once the steps pass 10.
    double step = StepWithTicks(from, to, options.Steps, false, options.Widen);
    // Takes the first angle step of at least raw, so raw 40 gives 45. It replaces the step
    // StepWithTicks gave without its three-tick check, and above 180 the nice step stays.
    if (caption.find("\u00B0") != std::string_view::npos && raw > 10)
        for (double degrees : {15.0, 30.0, 45.0, 90.0, 180.0})
            if (degrees >= raw) {
                step = degrees;
                break;
            }
    Axis axis;
    SetEnds(axis, from, to, step, options.Widen);
    const int decimals = DecimalsOf(step);
    for (double t : SteppedValues(axis.Min, axis.Max, step))
        axis.Ticks.push_back({t, SignedFixedText(t, decimals, false)});
    axis.Caption = caption;
    return axis;
}

Axis LogAxis(double log10From, double log10To, std::string_view quantity, std::string_view base,
             const AxisOptions& options) {
    Separate(log10From, log10To, 1e-9);
    // At least two steps, so the decade spacing below never divides by zero or less.
    const int steps = std::max(2, options.Steps);
    Axis axis;
    axis.Caption = std::string(quantity) + " (log scale)";
    const auto label = [&](double value, int decimals) {
        // Each label picks its own prefix between milli and tera, and CompactText drops trailing
        // zeros.
        const Unit unit = UnitFor(value, base, -3, 12);
        return CompactText(value / unit.Size, decimals) + " " + unit.Symbol;
    };
    if (log10To - log10From >= 2) {
        // Whole decades, every one or every few.
        const double every = std::ceil((log10To - log10From) / steps - 1e-9);
        SetEnds(axis, log10From, log10To, every, options.Widen);
        for (double k : SteppedValues(axis.Min, axis.Max, every))
            axis.Ticks.push_back({k, label(PowerOfTen(static_cast<int>(k)), 0)});
        return axis;
    }
    const double from = std::pow(10.0, log10From);
    const double to = std::pow(10.0, log10To);
    // 1, 2 and 5 in each decade, or every digit, as long as that gives at least three ticks.
    const int firstDecade = DecimalExponent(from);
    for (const std::vector<double>& mantissas :
         {std::vector<double>{1, 2, 5}, std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
        std::vector<double> values;
        // Candidates run from one decade below `from` to one above `to`, so a widened end always
        // has a candidate to snap to.
        for (int decade = firstDecade - 1; decade <= DecimalExponent(to) + 1; ++decade)
            for (double m : mantissas)
                values.push_back(m * PowerOfTen(decade));
        std::vector<double> inside;
        for (double v : values)
            if (v >= from * (1 - 1e-9) && v <= to * (1 + 1e-9))
                inside.push_back(v);
        // A mantissa set is rejected when it gives fewer than three ticks or more than twice the
        // steps. When both sets are rejected, the even linear steps below take over.
        if (inside.size() < 3 || inside.size() > static_cast<std::size_t>(2 * steps))
            continue;
        if (options.Widen) {
            // The candidates reach a decade beyond both ends, so both are found.
            const auto below = std::find_if(values.rbegin(), values.rend(),
                                            [&](double v) { return v <= from * (1 + 1e-9); });
            const auto above = std::find_if(values.begin(), values.end(),
                                            [&](double v) { return v >= to * (1 - 1e-9); });
            const double low = below != values.rend() ? *below : from;
            const double high = above != values.end() ? *above : to;
            axis.Min = std::log10(low);
            axis.Max = std::log10(high);
            // The ticks are collected again between the snapped ends, which now lie on candidates.
            inside.clear();
            for (double v : values)
                if (v >= low * (1 - 1e-9) && v <= high * (1 + 1e-9))
                    inside.push_back(v);
        } else {
            axis.Min = log10From;
            axis.Max = log10To;
        }
        for (double v : inside)
            axis.Ticks.push_back({std::log10(v), label(v, 0)});
        return axis;
    }
    // Within a fraction of a decade: even steps of the quantity itself.
    const double step = NiceStep((to - from) / steps, true);
    double low = from, high = to;
    if (options.Widen) {
        low = std::floor(from / step + 1e-9) * step;
        high = std::ceil(to / step - 1e-9) * step;
    }
    // Flooring can take `low` to 0 or below when the step exceeds `from`. log10 is undefined
    // there, so the asked end is kept.
    axis.Min = options.Widen && low > 0 ? std::log10(low) : log10From;
    axis.Max = options.Widen ? std::log10(high) : log10To;
    const Unit unit = UnitFor(high, base, -3, 12);
    const int decimals = DecimalsOf(step / unit.Size);
    // Starting at no less than one step leaves out ticks at 0 or below, whose log is undefined.
    for (double v : SteppedValues(std::max(low, step), high, step))
        axis.Ticks.push_back(
            {std::log10(v), SignedFixedText(v / unit.Size, decimals, false) + " " + unit.Symbol});
    return axis;
}

std::string FrequencyText(double hertz, double resolutionHz) {
    const Unit unit = UnitFor(hertz, "Hz", 0, 9);
    // 10 MHz with a 1 Hz resolution is in MHz with resolution 1e-6, so it gets 6 decimals. A
    // resolution of a whole unit or more gets none. A resolution of zero or less gets 6 decimals.
    const int decimals =
        resolutionHz > 0 ? std::max(0, -DecimalExponent(resolutionHz / unit.Size)) : 6;
    return FixedText(hertz / unit.Size, decimals) + " " + unit.Symbol;
}

std::string QuantityText(double value, std::string_view base, int digits, int lowestPower,
                         int highestPower) {
    // 35012 with base "Ω" and 4 digits becomes 35.012 kΩ and then "35.01 kΩ".
    const Unit unit = UnitFor(value, base, lowestPower, highestPower);
    return SignificantText(value / unit.Size, digits) + " " + unit.Symbol;
}

} // namespace quarvo::sweep
