#include "sweep/checks.h"

#include "sweep/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quarvo::sweep::detail {

namespace {

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double Magnitude(Complex v) {
    return std::sqrt(std::norm(v)); // without hypot's care for overflow, which costs here
}

double Degrees(Complex v) {
    return std::arg(v) * 180 / std::numbers::pi;
}

// A run of angles in degrees without the jumps of 360 where they wrap.
void Unwrap(std::vector<double>& degrees) {
    double offset = 0;
    for (std::size_t i = 1; i < degrees.size(); ++i) {
        const double raw = degrees[i] + offset;
        const double jump = raw - degrees[i - 1];
        offset -= 360 * std::round(jump / 360);
        degrees[i] += offset;
    }
}

} // namespace

double SweepNoise(const Sweep& sweep, int first, int step) {
    // Each second difference, weighted for uneven steps, cancels whatever is straight between
    // three neighbours and is normalised so that white complex noise of rms sigma gives
    // differences of rms sigma. Its magnitude is then Rayleigh distributed with median
    // sigma sqrt(ln 2).
    std::vector<double> d; // squared magnitudes: the median is the same
    const auto n = static_cast<int>(sweep.Frequency.size());
    d.reserve(static_cast<std::size_t>(n / step));
    for (int i = first + step; i + step < n; i += step) {
        const auto at = [](int k) { return static_cast<std::size_t>(k); };
        const double h1 = sweep.Frequency[at(i)] - sweep.Frequency[at(i - step)];
        const double h2 = sweep.Frequency[at(i + step)] - sweep.Frequency[at(i)];
        const double norm = h1 * h1 + h2 * h2 + (h1 + h2) * (h1 + h2);
        d.push_back(std::norm(h2 * sweep.S[at(i - step)] - (h1 + h2) * sweep.S[at(i)] +
                              h1 * sweep.S[at(i + step)]) /
                    norm);
    }
    return std::sqrt(Median(std::move(d)) / std::numbers::ln2);
}

namespace {

// The two numbers a format writes for each value, angles unwrapped; empty where a value can't
// be written so (0 in dB).
std::array<std::vector<double>, 2> Channels(const std::vector<Complex>& values, DataFormat format) {
    std::array<std::vector<double>, 2> channel;
    for (auto& c : channel)
        c.reserve(values.size());
    for (const Complex v : values) {
        switch (format) {
        case DataFormat::RI:
            channel[0].push_back(v.real());
            channel[1].push_back(v.imag());
            break;
        case DataFormat::MA:
            channel[0].push_back(Magnitude(v));
            channel[1].push_back(Degrees(v));
            break;
        case DataFormat::DB:
            if (v == 0.0)
                return {};
            channel[0].push_back(20 * std::log10(Magnitude(v)));
            channel[1].push_back(Degrees(v));
            break;
        }
    }
    if (format != DataFormat::RI)
        Unwrap(channel[1]);
    return channel;
}

// The period and phase of knots between which both numbers run straight, if any.
Interpolation Knots(const std::array<std::vector<double>, 2>& channel) {
    constexpr int kLongestPeriod = 16;
    constexpr int kLeastKnots = 6;
    // Between measured points a linear interpolation has no second difference beyond the
    // printed digits; at them it has the noise's. 1e-3 leaves room for digits printed short.
    constexpr double kFlatness = 1e-3;
    const std::size_t n = channel[0].size();
    if (n < 3 * kLeastKnots)
        return {};
    // Each point's second difference in both numbers, each number's scaled by its mean.
    std::vector<double> curvature(n, 0.0);
    for (const auto& c : channel) {
        double sum = 0;
        const auto squared = [&c](std::size_t i) {
            const double d = c[i - 1] - 2 * c[i] + c[i + 1];
            return d * d;
        };
        for (std::size_t i = 1; i + 1 < n; ++i)
            sum += squared(i);
        if (!(sum > 0) || !std::isfinite(sum))
            continue;
        const double inverseMean = double(n - 2) / sum;
        for (std::size_t i = 1; i + 1 < n; ++i)
            curvature[i] += squared(i) * inverseMean;
    }
    double total = 0;
    for (std::size_t i = 1; i + 1 < n; ++i)
        total += curvature[i];
    if (!(total > 0))
        return {};
    for (int period = 2; period <= kLongestPeriod; ++period) {
        std::array<double, kLongestPeriod> sum{};
        std::array<int, kLongestPeriod> count{};
        for (std::size_t i = 1; i + 1 < n; ++i) {
            sum[i % static_cast<std::size_t>(period)] += curvature[i];
            ++count[i % static_cast<std::size_t>(period)];
        }
        for (int phase = 0; phase < period; ++phase) {
            const auto p = static_cast<std::size_t>(phase);
            if (count[p] < kLeastKnots || !(sum[p] > 0))
                continue;
            const double atKnots = sum[p] / count[p];
            const double between = (total - sum[p]) / double(n - 2 - std::size_t(count[p]));
            if (between <= kFlatness * atKnots)
                return {period, phase};
        }
    }
    return {};
}

} // namespace

Interpolation FindInterpolation(const Sweep& sweep) {
    const std::size_t n = sweep.Recorded.size();
    if (n != sweep.Frequency.size() || n < 3)
        return {};
    const double step = (sweep.Frequency.back() - sweep.Frequency.front()) / double(n - 1);
    for (std::size_t i = 1; i < n; ++i)
        // Frequencies printed to fewer digits than the step needs step unevenly by a digit.
        if (std::abs(sweep.Frequency[i] - sweep.Frequency[i - 1] - step) > 0.05 * step)
            return {}; // not one even grid: no interpolation of one to tell
    // In the file's own numbers, or in real and imaginary parts, as analysers interpolate
    // whatever format they write.
    const Interpolation own = Knots(Channels(sweep.Recorded, sweep.Format));
    if (own.Period > 1 || sweep.Format == DataFormat::RI)
        return own;
    return Knots(Channels(sweep.Recorded, DataFormat::RI));
}

std::optional<FixtureEvidence> FixtureFault(const Sweep& sweep, double noise) {
    const std::size_t n = sweep.S.size();
    const double sigma = std::max(noise, kNoiseFloor);
    // A single point beyond the noise may be a glitch; a fault shows at several.
    const std::size_t enough = std::max<std::size_t>(3, n / 100);
    // Digits printed short leave |S| a hair above 1 where the noise is below them, and no
    // calibration is perfect: a reflection counts as above 1 beyond the noise and 1 %, a
    // resistance as negative beyond the noise and 0.1 % of |Z|.
    constexpr double kLeastExcess = 1e-2;
    constexpr double kLeastNegative = 1e-3;

    if (sweep.fixture == Fixture::Series && sweep.Reverse.size() == n) {
        const bool measured = std::any_of(sweep.Reverse.begin(), sweep.Reverse.end(),
                                          [](Complex s) { return s != 0.0; });
        if (measured) {
            std::vector<double> relative, difference, forward, reverse;
            for (std::size_t i = 0; i < n; ++i) {
                const double d = Magnitude(sweep.Reverse[i] - sweep.S[i]);
                relative.push_back(
                    d / std::max({Magnitude(sweep.S[i]), Magnitude(sweep.Reverse[i]), 5 * sigma}));
                difference.push_back(d);
                forward.push_back(Magnitude(sweep.S[i]));
                reverse.push_back(Magnitude(sweep.Reverse[i]));
            }
            if (Median(relative) > 0.1 && Median(difference) > 5 * std::numbers::sqrt2 * sigma) {
                const double db = 20 * std::log10(std::max(Median(reverse), 1e-300) /
                                                  std::max(Median(forward), 1e-300));
                std::string how;
                if (db <= -1)
                    how = "S12 is " + FixedText(-db, 0) + " dB below S21";
                else if (db >= 1)
                    how = "S12 is " + FixedText(db, 0) + " dB above S21";
                else
                    how = "S12 differs from S21 by " + FixedText(100 * Median(relative), 0) +
                          " % of it";
                return FixtureEvidence{how +
                                           ", where a crystal alone between the ports gives S12 = "
                                           "S21: an amplifier, attenuator or other part is in "
                                           "the path",
                                       true, sweep.Frequency.front(), sweep.Frequency.back()};
            }
        }
    }

    // More out than in: |S11| above 1 in reflection, |S11|^2 + |S21|^2 above 1 in
    // series-through (where S11 was measured).
    const bool withInput =
        sweep.fixture == Fixture::Series && sweep.Input.size() == n &&
        std::any_of(sweep.Input.begin(), sweep.Input.end(), [](Complex s) { return s != 0.0; });
    std::size_t beyond = 0, worst = 0;
    double worstExcess = 0;
    double from = 0, to = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double magnitude = Magnitude(sweep.S[i]);
        if (sweep.fixture == Fixture::Series) {
            if (!withInput)
                break;
            magnitude = std::sqrt(std::norm(sweep.S[i]) + std::norm(sweep.Input[i]));
        }
        const double excess = magnitude - 1;
        if (excess > std::max(5 * sigma, kLeastExcess)) {
            from = beyond == 0 ? sweep.Frequency[i] : from;
            to = sweep.Frequency[i];
            ++beyond;
            if (excess > worstExcess) {
                worstExcess = excess;
                worst = i;
            }
        }
    }
    if (beyond >= enough) {
        const std::string what =
            sweep.fixture == Fixture::Reflection ? "|S11|" : "|S11|\u00B2 + |S21|\u00B2";
        const double shown =
            sweep.fixture == Fixture::Reflection ? 1 + worstExcess : std::pow(1 + worstExcess, 2);
        return FixtureEvidence{what + " reaches " + FixedText(shown, 4) + " at " +
                                   FrequencyText(sweep.Frequency[worst]) +
                                   ", more than a passive crystal gives back: the calibration or "
                                   "the fixture is off",
                               false, from, to};
    }

    // A negative resistance: no crystal has one. In series-through an S21 tracking error above
    // 1 shows this way away from the resonance; in reflection it is the reflection above 1.
    if (sweep.fixture == Fixture::Reflection)
        return std::nullopt;
    beyond = 0;
    double mostNegative = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Complex s = sweep.S[i];
        const double r0 = sweep.ReferenceOhm;
        const double slope = sweep.fixture == Fixture::Reflection
                                 ? 2 * r0 / std::norm(1.0 - s)
                                 : 2 * r0 / std::norm(s); // |dZ/dS|
        const double spread = slope * sigma / std::numbers::sqrt2;
        // Re Z without a complex division: R0 (1 - |S|^2) / |1 - S|^2 in reflection,
        // 2 R0 (Re S / |S|^2 - 1) in series-through.
        const double r = sweep.fixture == Fixture::Reflection
                             ? r0 * (1 - std::norm(s)) / std::norm(1.0 - s)
                             : 2 * r0 * (s.real() / std::norm(s) - 1);
        const double size = sweep.fixture == Fixture::Reflection
                                ? r0 * std::sqrt(std::norm(1.0 + s) / std::norm(1.0 - s))
                                : 2 * r0 * std::sqrt(std::norm(1.0 - s) / std::norm(s)); // |Z|
        if (r < -std::max(5 * spread, kLeastNegative * size)) {
            from = beyond == 0 ? sweep.Frequency[i] : from;
            to = sweep.Frequency[i];
            ++beyond;
            if (r < mostNegative) {
                mostNegative = r;
                worst = i;
            }
        }
    }
    if (beyond >= enough)
        return FixtureEvidence{"the resistance is negative, " + GeneralText(mostNegative, 3) +
                                   " ohm at " + FrequencyText(sweep.Frequency[worst]) +
                                   ", which no crystal has: the calibration (such as its "
                                   "transmission tracking) or the fixture is off",
                               false, from, to};
    return std::nullopt;
}

Correlation ResidualCorrelation(const std::vector<Complex>& residuals) {
    Correlation c;
    const std::size_t n = residuals.size();
    if (n < 16)
        return c;
    double power = 0;
    for (const Complex r : residuals)
        power += std::norm(r);
    if (!(power > 0))
        return c;
    // The long-run variance over the short-run one: 1 + 2 times the sum of the
    // autocorrelations, taken while they stand above their own noise (2 / sqrt(n)), so that
    // white noise adds next to nothing and a trace smoothed over k points adds its k - 1.
    const std::size_t lags = std::min<std::size_t>(64, n / 4);
    const double significant = 2 / std::sqrt(double(n));
    double sum = 0;
    for (std::size_t l = 1; l <= lags; ++l) {
        double product = 0;
        for (std::size_t i = 0; i + l < n; ++i)
            product += residuals[i].real() * residuals[i + l].real() +
                       residuals[i].imag() * residuals[i + l].imag();
        const double rho = product / power;
        if (rho < significant)
            break;
        sum += rho;
    }
    c.VarianceFactor = std::max(1.0, 1 + 2 * sum);

    // Neighbours within blocks, each block's straight trend taken out so that a slow misfit
    // does not pass for correlated noise; the median block speaks for the sweep.
    constexpr std::size_t kBlock = 32;
    std::vector<double> neighbour;
    for (std::size_t start = 0; start + kBlock / 2 <= n; start += kBlock) {
        const std::size_t m = std::min(kBlock, n - start);
        // Least squares line a + b t over t = -1 .. 1.
        Complex mean = 0, tilt = 0;
        double tt = 0;
        for (std::size_t i = 0; i < m; ++i) {
            const double t = m > 1 ? 2.0 * double(i) / double(m - 1) - 1 : 0;
            mean += residuals[start + i];
            tilt += t * residuals[start + i];
            tt += t * t;
        }
        mean /= double(m);
        if (tt > 0)
            tilt /= tt;
        double p0 = 0, p1 = 0;
        Complex previous;
        for (std::size_t i = 0; i < m; ++i) {
            const double t = m > 1 ? 2.0 * double(i) / double(m - 1) - 1 : 0;
            const Complex e = residuals[start + i] - mean - tilt * t;
            p0 += std::norm(e);
            if (i > 0)
                p1 += e.real() * previous.real() + e.imag() * previous.imag();
            previous = e;
        }
        if (p0 > 0)
            neighbour.push_back(p1 / p0);
    }
    c.Neighbour = Median(std::move(neighbour));
    c.Span = 1 / (1 - std::clamp(c.Neighbour, 0.0, 0.95));
    return c;
}

Ringing FindRinging(const std::vector<double>& frequency, const std::vector<Complex>& residuals,
                    double fs, double loadedBandwidth, double noise) {
    Ringing ringing;
    const double sigma = std::max(noise, kNoiseFloor);
    const double reach = 30 * loadedBandwidth;
    struct Side {
        double Energy = 0;        // beyond the noise
        std::vector<double> Turn; // of the residual's phase from point to point, degrees
        // The share of the turns in the commoner direction, and that direction.
        std::pair<double, int> Consistency() const {
            const auto positive =
                std::count_if(Turn.begin(), Turn.end(), [](double t) { return t > 0; });
            const auto negative = static_cast<std::ptrdiff_t>(Turn.size()) - positive;
            if (Turn.empty())
                return {0, 0};
            return {double(std::max(positive, negative)) / double(Turn.size()),
                    positive >= negative ? 1 : -1};
        }
    };
    Side above, below;
    for (std::size_t i = 0; i < residuals.size(); ++i) {
        const double f = frequency[i];
        if (f > fs && std::norm(residuals[i]) > 9 * sigma * sigma)
            ringing.UntilHz = f;
        if (f < fs - reach || f > fs + reach)
            continue;
        Side& side = f > fs ? above : below;
        side.Energy += std::max(0.0, std::norm(residuals[i]) - sigma * sigma);
        if (i + 1 < residuals.size() && (frequency[i + 1] > fs) == (f > fs) &&
            std::norm(residuals[i]) > 9 * sigma * sigma &&
            std::norm(residuals[i + 1]) > 9 * sigma * sigma)
            side.Turn.push_back(Degrees(residuals[i + 1] * std::conj(residuals[i])));
    }
    // Beyond the noise above fs, with a phase that turns one way from point to point (white
    // noise turns either way at random), and not so below it: a misfit of the resonance itself
    // turns on both sides.
    const auto [share, direction] = above.Consistency();
    if (above.Energy < 100 * sigma * sigma || above.Turn.size() < 6 || share < 0.8)
        return {};
    std::vector<double> sizes;
    for (const double t : above.Turn)
        sizes.push_back(std::abs(t));
    // A slow misfit turns too, but by a degree or so a point; ringing turns by 2 pi (f - fs)
    // times the time per point, which soon grows past that.
    const double typical = Median(sizes);
    if (typical < 5)
        return {};
    const auto [shareBelow, directionBelow] = below.Consistency();
    if (below.Turn.size() >= 6 && shareBelow >= 0.8 && directionBelow == direction &&
        below.Energy * 3 >= above.Energy)
        return {};
    ringing.Found = true;
    ringing.DegreesPerPoint = typical;
    return ringing;
}

Misfit LargestMisfit(const std::vector<double>& frequency, const std::vector<Complex>& residuals,
                     double noise, int window) {
    Misfit misfit;
    const std::size_t n = residuals.size();
    const double sigma = std::max(noise, kNoiseFloor);
    if (n == 0)
        return misfit;
    const std::size_t w = std::clamp<std::size_t>(static_cast<std::size_t>(window), 1, n);
    double sum = 0, total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        total += std::norm(residuals[i]);
        sum += std::norm(residuals[i]);
        if (i >= w)
            sum -= std::norm(residuals[i - w]);
        if (i + 1 >= w) {
            const double ratio = std::sqrt(std::max(sum, 0.0) / double(w)) / sigma;
            if (ratio > misfit.Ratio) {
                misfit.Ratio = ratio;
                misfit.FromHz = frequency[i + 1 - w];
                misfit.ToHz = frequency[i];
            }
        }
    }
    misfit.Overall = std::sqrt(total / double(n)) / sigma;
    return misfit;
}

} // namespace quarvo::sweep::detail
