#include "acquire/measure.h"

#include "acquire/measured_sweep.h"
#include "sweep/fit.h"
#include "sweep/text.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <numbers>
#include <stdexcept>

namespace quarvo::acquire {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

using Points = std::vector<ScanPoint>;

// What is known of the resonance so far.
struct Estimate {
    double fs = 0; // Hz
    double bw = 0; // Hz, fs / Q
    double Rm = 0; // ohm
    double Lm = 0; // henry
    double C0 = 0; // farad; 0 while unknown
};

// The conductance peak of a sweep and its half-power points.
struct HalfPower {
    std::size_t Peak = 0;
    double fs = 0, bw = 0, PeakG = 0;
    int Above = 0;          // points above half the peak around it
    bool BothSides = false; // both half-power points inside the sweep
};

HalfPower FindHalfPower(const sweep::Sweep& sweep) {
    const std::size_t n = sweep.Frequency.size();
    std::vector<double> g(n);
    HalfPower result;
    for (std::size_t i = 0; i < n; ++i) {
        const sweep::Complex y = 1.0 / sweep.Z[i];
        g[i] = std::isfinite(y.real()) ? y.real() : 0;
        if (g[i] > g[result.Peak])
            result.Peak = i;
    }
    const std::size_t q = result.Peak;
    result.PeakG = g[q];
    const double half = g[q] / 2;
    const auto crossing = [&](std::size_t inside, std::size_t outside) {
        const double t = (g[inside] - half) / (g[inside] - g[outside]);
        return sweep.Frequency[inside] + t * (sweep.Frequency[outside] - sweep.Frequency[inside]);
    };
    std::size_t left = q, right = q;
    while (left > 0 && g[left - 1] > half)
        --left;
    while (right + 1 < n && g[right + 1] > half)
        ++right;
    result.Above = static_cast<int>(right - left + 1);
    const std::optional<double> low =
        left > 0 ? std::optional<double>(crossing(left, left - 1)) : std::nullopt;
    const std::optional<double> high =
        right + 1 < n ? std::optional<double>(crossing(right, right + 1)) : std::nullopt;
    const double fq = sweep.Frequency[q];
    result.BothSides = low && high;
    if (low && high) {
        result.fs = (*low + *high) / 2;
        result.bw = *high - *low;
    } else {
        // The peak and what is seen of one side; at worst the spacing around the peak.
        result.fs = fq;
        const double spacing =
            sweep.Frequency[std::min(q + 1, n - 1)] - sweep.Frequency[q > 0 ? q - 1 : 0];
        result.bw = low ? 2 * (fq - *low) : high ? 2 * (*high - fq) : std::max(spacing, 1.0);
    }
    result.bw = std::max(result.bw, 1e-3);
    return result;
}

// The rms noise of S along a sweep, from the median of its second differences (weighted for
// uneven steps): the resonance's few sharp bends hardly move it.
double Noise(const sweep::Sweep& sweep) {
    std::vector<double> d;
    for (std::size_t i = 1; i + 1 < sweep.Frequency.size(); ++i) {
        const double h1 = sweep.Frequency[i] - sweep.Frequency[i - 1];
        const double h2 = sweep.Frequency[i + 1] - sweep.Frequency[i];
        const double norm = h1 * h1 + h2 * h2 + (h1 + h2) * (h1 + h2);
        d.push_back(std::norm(h2 * sweep.S[i - 1] - (h1 + h2) * sweep.S[i] + h1 * sweep.S[i + 1]) /
                    norm);
    }
    if (d.empty())
        return 0;
    auto middle = d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2);
    std::nth_element(d.begin(), middle, d.end());
    return std::sqrt(*middle / std::numbers::ln2);
}

double Median(std::vector<double> values) {
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The median point of a part of the sweep, each coordinate on its own.
struct Anchor {
    double f = 0;
    sweep::Complex s;
};
Anchor MedianAnchor(const sweep::Sweep& sweep, std::size_t from, std::size_t to) {
    std::vector<double> f, re, im;
    for (std::size_t i = from; i < to; ++i) {
        f.push_back(sweep.Frequency[i]);
        re.push_back(sweep.S[i].real());
        im.push_back(sweep.S[i].imag());
    }
    return {Median(f), {Median(re), Median(im)}};
}

std::string Mhz(double hertz) {
    return sweep::FrequencyText(hertz);
}

std::string HzText(double hertz) {
    return sweep::GeneralText(hertz, 4) + " Hz";
}

std::string FixtureText(const sweep::SweepOptions& options) {
    if (options.fixture.value_or(sweep::Fixture::Reflection) == sweep::Fixture::Reflection)
        return "reflection, the crystal at port 1 (S11 against 50 ohm)";
    std::string text = "series-through, the crystal between port 1 and port 2 (S21)";
    if (options.SeriesOhm)
        text += ", seeing " + sweep::GeneralText(*options.SeriesOhm, 6) + " ohm on each side";
    return text;
}

class Strategy {
public:
    Strategy(Analyser& analyser, const MeasureRequest& request, Measurement& result,
             bool& connected)
        : m_analyser(analyser), m_request(request), m_result(result), m_connected(connected) {
        m_options = request.Sweep;
        m_options.fixture = request.Sweep.fixture.value_or(sweep::Fixture::Reflection);
        m_twoPort = *m_options.fixture == sweep::Fixture::Series;
        // The search needs only the channel the fixture reads; the saved sweeps hold S11 as well.
        m_searchChannels = m_twoPort ? kS21 : kS11;
        m_savedChannels = m_twoPort ? kS11 | kS21 : kS11;
    }

    void Run();

private:
    const Points& Take(double from, double to, int points, int channels, const std::string& what);
    sweep::Sweep AsSweep(const Points& points) const;
    void Tell(const std::string& line) const {
        if (m_request.Progress)
            m_request.Progress(line);
    }
    Estimate Search();
    void NarrowIfBandwidth(const Estimate& estimate);
    const Points& SweepCore(Estimate& estimate);
    double EstimateC0(const Estimate& estimate) const;
    int FaPoints(double noise, double fa, double c0) const;
    std::vector<std::string> Header(const std::vector<std::string>& sweeps) const;

    Analyser& m_analyser;
    const MeasureRequest& m_request;
    Measurement& m_result;
    bool& m_connected;
    sweep::SweepOptions m_options;
    bool m_twoPort = false;
    int m_searchChannels = kS11;
    int m_savedChannels = kS11;
    std::deque<Points> m_sweeps; // every sweep taken, in order; deque keeps references valid
    const Points* m_search = nullptr;
    double m_searchFrom = 0, m_searchTo = 0;
};

const Points& Strategy::Take(double from, double to, int points, int channels,
                             const std::string& what) {
    auto lo = static_cast<std::int64_t>(std::llround(from));
    auto hi = static_cast<std::int64_t>(std::llround(to));
    lo = std::max<std::int64_t>(lo, 1);
    hi = std::max(hi, lo + 1);
    Tell(what + ": " + Mhz(static_cast<double>(lo)) + " to " + Mhz(static_cast<double>(hi)));
    m_sweeps.push_back(m_analyser.Sweep(lo, hi, points, channels));
    return m_sweeps.back();
}

sweep::Sweep Strategy::AsSweep(const Points& points) const {
    try {
        return sweep::MakeSweep(NetworkData(points, m_twoPort), m_request.SweepName, m_options);
    } catch (const sweep::ReadError& error) {
        throw DeviceError(Fault::Garbled,
                          std::string("the device's values can't be used: ") + error.what());
    }
}

// A response this many times the noise is a resonance worth narrowing in on.
constexpr double kResonanceSignificance = 10;

Estimate Strategy::Search() {
    const double near = m_request.NearHz;
    const double span = m_request.SpanHz.value_or(kDefaultSpanFraction * near);
    m_searchFrom = std::max(1.0, std::round(near - span / 2));
    m_searchTo = std::max(m_searchFrom + 2, std::round(near + span / 2));
    const int points =
        static_cast<int>(std::min<double>(kSweepPoints, m_searchTo - m_searchFrom + 1));
    m_search = &Take(m_searchFrom, m_searchTo, points, m_searchChannels, "searching");
    const sweep::Sweep search = AsSweep(*m_search);

    // How far S departs from the straight line through the medians of the outer thirds: C0's
    // slow turn of S is no resonance.
    const std::size_t n = search.Frequency.size();
    const Anchor first = MedianAnchor(search, 0, std::max<std::size_t>(n / 3, 1));
    const Anchor last = MedianAnchor(search, n - std::max<std::size_t>(n / 3, 1), n);
    std::size_t strongest = 0;
    double departure = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t =
            last.f > first.f ? (search.Frequency[i] - first.f) / (last.f - first.f) : 0;
        const double d = std::abs(search.S[i] - (first.s + t * (last.s - first.s)));
        if (d > departure) {
            departure = d;
            strongest = i;
        }
    }
    const double noise = std::max(Noise(search), sweep::kNoiseFloor);
    const std::string range = "between " + Mhz(m_searchFrom) + " and " + Mhz(m_searchTo);
    if (!(departure >= kResonanceSignificance * noise))
        throw DeviceError(Fault::NoResonance,
                          "no resonance " + range + ": the strongest response changes S by " +
                              sweep::GeneralText(departure, 3) + ", less than " +
                              sweep::GeneralText(kResonanceSignificance, 3) +
                              " times the noise of " + sweep::GeneralText(noise, 3) +
                              "; is the crystal in the fixture, and its frequency near " +
                              Mhz(near) + "?");
    if (strongest == 0 || strongest + 1 == n)
        throw DeviceError(Fault::NoResonance,
                          "no resonance " + range + ": the strongest response is at the edge, " +
                              Mhz(search.Frequency[strongest]) +
                              "; the resonance may lie beyond it: search nearer to it or wider");

    // Narrow in on the conductance peak until its half-power width is resolved.
    const Points* current = m_search;
    HalfPower peak;
    constexpr int kMostNarrowings = 8;
    for (int narrowing = 0;; ++narrowing) {
        std::vector<const Points*> all;
        for (const Points& taken : m_sweeps)
            all.push_back(&taken);
        peak = FindHalfPower(AsSweep(JoinSweeps(all)));
        const sweep::Sweep now = AsSweep(*current);
        const std::size_t q = FindHalfPower(now).Peak;
        const double step = now.Frequency[1] - now.Frequency[0];
        if ((peak.BothSides && peak.Above >= 5) || step <= 1.5 || narrowing == kMostNarrowings)
            break;
        const std::size_t m = now.Frequency.size();
        const double from = now.Frequency[q >= 2 ? q - 2 : 0];
        const double to = now.Frequency[std::min(q + 2, m - 1)];
        current = &Take(from, to, static_cast<int>(std::min<double>(kSweepPoints, to - from + 1)),
                        m_searchChannels, "narrowing");
    }
    Estimate estimate;
    estimate.fs = peak.fs;
    estimate.bw = std::max(peak.bw, 1.0);
    estimate.Rm = peak.PeakG > 0 ? 1 / peak.PeakG : 0;
    estimate.Lm = estimate.Rm / (kTwoPi * estimate.bw);
    m_result.SearchedFs = estimate.fs;
    m_result.SearchedBandwidth = estimate.bw;
    Tell("found fs near " + Mhz(estimate.fs) + ", bandwidth about " + HzText(estimate.bw));
    return estimate;
}

void Strategy::NarrowIfBandwidth(const Estimate& estimate) {
    if (!m_analyser.Info().HasBandwidth)
        return;
    const double target = std::max(estimate.bw, kNarrowestIfHz);
    const std::optional<double> now = m_analyser.IfBandwidthHz();
    if (now && *now <= target)
        return;
    m_analyser.SetIfBandwidth(target);
}

const Points& Strategy::SweepCore(Estimate& estimate) {
    constexpr int kMostCoreSweeps = 3;
    const Points* core = nullptr;
    int inBand = 0;
    double step = 1;
    bool placed = false;
    for (int attempt = 0; attempt < kMostCoreSweeps; ++attempt) {
        step = std::max(1.0, std::round(estimate.bw / kBandPointsWanted));
        const double half = (kSweepPoints - 1) / 2 * step;
        const double from = std::round(estimate.fs) - half;
        core = &Take(from, from + 2 * half, kSweepPoints, m_savedChannels, "sweeping around fs");
        const sweep::Sweep sweep = AsSweep(*core);
        const sweep::CircuitFit fit = sweep::FitCrystal({sweep});
        placed = false;
        if (fit.Ok()) {
            estimate = {fit.fs, fit.fs / fit.Q, fit.Rm, fit.Lm, fit.C0};
            placed = true;
        } else {
            const HalfPower peak = FindHalfPower(sweep);
            estimate.fs = peak.fs;
            if (peak.BothSides) {
                estimate.bw = peak.bw;
                estimate.Rm = 1 / peak.PeakG;
                estimate.Lm = estimate.Rm / (kTwoPi * estimate.bw);
                placed = true;
            }
        }
        inBand =
            static_cast<int>(std::count_if(core->begin(), core->end(), [&](const ScanPoint& p) {
                return std::abs(p.Frequency - estimate.fs) <= estimate.bw / 2;
            }));
        const bool centred = std::abs(estimate.fs - (from + half)) <= half / 3;
        if (placed && centred && (inBand >= kBandPointsLeast || step <= 1))
            break;
    }
    // A departure of S with no conductance peak to it: the parallel resonance, or no crystal.
    if (!placed || !(estimate.bw > 0) || !(estimate.Lm > 0) || !std::isfinite(estimate.Lm))
        throw DeviceError(Fault::NoResonance,
                          "no series resonance near " + Mhz(estimate.fs) +
                              ": the response found there has no conductance peak (the crystal's "
                              "parallel resonance?); search nearer to the series resonance");
    if (inBand < kBandPointsLeast)
        m_result.Notes.push_back(
            {"coarse", std::to_string(inBand) +
                           " sweep points lie within the resonance's bandwidth of " +
                           HzText(estimate.bw) + " (fs +- bw/2), fewer than " +
                           std::to_string(kBandPointsLeast) +
                           (step <= 1 ? ": the analyser steps in whole hertz" : "") +
                           "; the fitted values are less accurate"});
    return *core;
}

// C0 from the search's susceptance away from fs, less the motional branch's: Im Y = w C0 + Im Ym.
// The search sees far more of C0 than the narrow sweeps around fs; where it holds too few points
// away from fs, the fit of the sweep around fs gives it.
double Strategy::EstimateC0(const Estimate& estimate) const {
    const sweep::Sweep search = AsSweep(*m_search);
    std::vector<double> c0;
    for (std::size_t i = 0; i < search.Frequency.size(); ++i) {
        const double f = search.Frequency[i];
        if (std::abs(f - estimate.fs) <= 10 * estimate.bw)
            continue;
        const double x = kTwoPi * estimate.Lm * (f - estimate.fs) * (f + estimate.fs) / f;
        const sweep::Complex ym = 1.0 / sweep::Complex(estimate.Rm, x);
        const sweep::Complex y = 1.0 / search.Z[i];
        if (std::isfinite(y.imag()))
            c0.push_back((y.imag() - ym.imag()) / (kTwoPi * f));
    }
    if (c0.size() >= 5) {
        const double median = Median(c0);
        if (median > 0)
            return median;
    }
    return estimate.C0;
}

// Away from fs the points tell C0 by the shunt susceptance w C0 alone, which moves S by about
// 2 R w C0 (R the resistance the crystal sees): each point gives C0 to sigma / (2 R w C0), sigma
// the noise of one component of S. The sweep around fa takes as many points as bring that to
// kC0Precision, at least kSweepPoints and at most kMostFaPoints.
int Strategy::FaPoints(double noise, double fa, double c0) const {
    constexpr double kC0Precision = 0.002;
    constexpr int kMostFaPoints = 1500;
    const double r = m_twoPort ? m_options.SeriesOhm.value_or(50) : 50;
    const double perPoint = noise / std::numbers::sqrt2 / (2 * r * kTwoPi * fa * c0);
    const double wanted = std::ceil(perPoint * perPoint / (kC0Precision * kC0Precision));
    return static_cast<int>(std::clamp<double>(wanted, kSweepPoints, kMostFaPoints));
}

std::vector<std::string> Strategy::Header(const std::vector<std::string>& sweeps) const {
    const DeviceInfo& device = m_analyser.Info();
    std::vector<std::string> header = {
        "Quarvo measurement of one crystal",
        "Device: " + m_request.DeviceName + ", " + device.Description(),
        "Time: " + UtcText(m_request.Time),
        "Fixture: " + FixtureText(m_options),
    };
    if (m_twoPort)
        header.push_back("S12 and S22 were not measured and are written as 0");
    if (m_options.DelaySeconds != 0)
        header.push_back("Port extension (not applied to these data): " +
                         sweep::GeneralText(m_options.DelaySeconds, 6) + " s each way");
    header.push_back("Search: " + sweep::GeneralText(m_searchFrom, 12) + " to " +
                     sweep::GeneralText(m_searchTo, 12) + " Hz near " +
                     sweep::GeneralText(m_request.NearHz, 12) + " Hz");
    const std::optional<double> ifBandwidth = m_analyser.IfBandwidthHz();
    header.push_back("IF bandwidth: " +
                     (ifBandwidth ? HzText(*ifBandwidth) : std::string("as the device was set")));
    for (const std::string& line : sweeps)
        header.push_back("Sweep " + line);
    return header;
}

void Strategy::Run() {
    m_result.Device = m_analyser.Connect();
    m_connected = true;
    Estimate estimate = Search();
    NarrowIfBandwidth(estimate);
    m_result.IfBandwidthHz = m_analyser.IfBandwidthHz();

    const Points& core = SweepCore(estimate);
    std::vector<const Points*> saved = {&core};
    const auto describe = [](const std::string& what, const Points& points) {
        return what + ": " + sweep::GeneralText(points.front().Frequency, 12) + " to " +
               sweep::GeneralText(points.back().Frequency, 12) + " Hz, " +
               std::to_string(points.size()) + " points";
    };
    std::vector<std::string> sweeps = {describe("around fs", core)};

    // The flanks, out to the +-45 degree points where the crystal has them (X = +-(50 + sqrt(5000
    // - Rm^2)) ohm on the outer branch, X ~ 4 pi Lm (f - fs) near fs), and to 5 bandwidths.
    double reach = 5 * estimate.bw;
    if (estimate.Rm < 50 * std::numbers::sqrt2 && estimate.Lm > 0)
        reach = std::max(reach, 1.3 * (50 + std::sqrt(5000 - estimate.Rm * estimate.Rm)) /
                                    (2 * kTwoPi * estimate.Lm));
    const double coreFrom = core.front().Frequency, coreTo = core.back().Frequency;
    constexpr int kFlankPoints = kSweepPoints / 2;
    if (estimate.fs - reach < coreFrom - 2) {
        const double from = estimate.fs - reach, to = coreFrom - 1;
        const Points& flank =
            Take(from, to, static_cast<int>(std::min<double>(kFlankPoints, to - from + 1)),
                 m_savedChannels, "sweeping the lower flank");
        saved.push_back(&flank);
        sweeps.push_back(describe("lower flank", flank));
    }
    if (estimate.fs + reach > coreTo + 2) {
        const double from = coreTo + 1, to = estimate.fs + reach;
        const Points& flank =
            Take(from, to, static_cast<int>(std::min<double>(kFlankPoints, to - from + 1)),
                 m_savedChannels, "sweeping the upper flank");
        saved.push_back(&flank);
        sweeps.push_back(describe("upper flank", flank));
    }

    // Around fa. fa - fs = fs (sqrt(1 + Cm / C0) - 1), so C0's error moves fa by as much of
    // fa - fs: the sweep reaches 10 % of it to either side.
    const double cm = 1 / (kTwoPi * kTwoPi * estimate.fs * estimate.fs * estimate.Lm);
    double c0 = EstimateC0(estimate);
    c0 = c0 > 0 ? c0 : 250 * cm;
    double fa = estimate.fs * std::sqrt(1 + cm / c0);
    double halfWidth = std::max(0.1 * (fa - estimate.fs), 5 * estimate.bw);
    const int faPoints = FaPoints(Noise(AsSweep(core)), fa, c0);
    const Points* faSweep = nullptr;
    sweep::CircuitFit fit;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const double from = fa - halfWidth, to = fa + halfWidth;
        faSweep = &Take(from, to, static_cast<int>(std::min<double>(faPoints, to - from + 1)),
                        m_savedChannels, "sweeping around fa");
        std::vector<const Points*> all = saved;
        all.push_back(faSweep);
        fit = sweep::FitCrystal({AsSweep(JoinSweeps(all))});
        const double lo = faSweep->front().Frequency, hi = faSweep->back().Frequency;
        if (!fit.Ok() || (fit.fa > lo + 0.1 * (hi - lo) && fit.fa < hi - 0.1 * (hi - lo)))
            break;
        fa = fit.fa;
        halfWidth = std::max(0.02 * (fit.fa - fit.fs), 5 * fit.fs / fit.Q);
    }
    saved.push_back(faSweep);
    sweeps.push_back(describe("around fa", *faSweep));

    const Points joined = JoinSweeps(saved);
    m_result.Ports = m_twoPort ? 2 : 1;
    m_result.Touchstone = TouchstoneText(joined, m_twoPort, Header(sweeps));
    m_result.PointsSaved = static_cast<int>(joined.size());
    // The same reading as a file loaded from disk.
    sweep::SweepFile file{
        m_request.SweepName,
        sweep::ParseTouchstone(m_result.Touchstone, m_request.SweepName, m_result.Ports)};
    sweep::AnalysisOptions options;
    options.Sweep = m_options;
    m_result.Analysis = sweep::AnalyseSweepFiles({file}, options);
}

} // namespace

std::string UtcText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const auto two = [](int value) {
        return std::string(value < 10 ? "0" : "") + std::to_string(value);
    };
    return std::to_string(utc.tm_year + 1900) + "-" + two(utc.tm_mon + 1) + "-" + two(utc.tm_mday) +
           "T" + two(utc.tm_hour) + ":" + two(utc.tm_min) + ":" + two(utc.tm_sec) + "Z";
}

Measurement MeasureCrystal(Analyser& analyser, const MeasureRequest& request) {
    if (!(request.NearHz > 0) || !std::isfinite(request.NearHz) ||
        (request.SpanHz && !(*request.SpanHz > 0 && std::isfinite(*request.SpanHz))))
        throw std::invalid_argument("the frequency and the span must be positive numbers");
    Measurement result;
    bool connected = false;
    try {
        Strategy(analyser, request, result, connected).Run();
    } catch (const DeviceError& error) {
        result.Status = error.fault();
        result.Error = error.what();
        result.Touchstone.clear();
        result.Analysis = {};
    } catch (const sweep::ReadError& error) {
        // Our own text that does not read back would be a fault of ours, not the device's.
        result.Status = Fault::Garbled;
        result.Error = std::string("the measured sweep can't be read back: ") + error.what();
        result.Touchstone.clear();
        result.Analysis = {};
    }
    // A device that hung up or went silent would only make the release wait for its time-outs;
    // an interrupted one is put back as it was found.
    if (connected && result.Status != Fault::HungUp && result.Status != Fault::Silent)
        analyser.Release();
    result.PointsSwept = analyser.PointsSwept();
    for (const std::string& note : analyser.Notes())
        result.Notes.push_back({"device", note});
    return result;
}

} // namespace quarvo::acquire
