#include "sweep/fit.h"

#include "sweep/checks.h"
#include "sweep/fit_model.h"
#include "sweep/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quarvo::sweep {

using namespace detail;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A resonance stands out of its surroundings by this many times the noise of the conductance
// there, or it is taken for noise.
constexpr double kProminence = 10;
// Another resonance closer to the main one than this many half-power widths is the main one's
// own ringing or noise, not a mode.
constexpr double kModeSeparation = 10;

// Where a fitted point came from.
struct Origin {
    std::size_t Sweep = 0;
    std::size_t Index = 0;
};

// The points the fit uses, sorted by frequency, with their admittance and its noise.
struct FitData {
    std::vector<FitPoint> Points;
    std::vector<Origin> From;
    std::vector<Complex> Y;
    std::vector<double> G;      // -inf where S sits at the pole of the conversion
    std::vector<double> SigmaG; // the noise of G at each point
};

// What the checks found in one sweep before the fit.
struct SweepEvidence {
    double Noise = 0;
    // For telling resonances from noise before any fit: the largest of the estimates from
    // differences over 1 to 4 steps, so that trace smoothing, which hides noise from the
    // nearest neighbours, does not make noise pass for peaks.
    double Screening = 0;
    Interpolation Interpolated;
    std::optional<FixtureEvidence> Fixture;
};

std::string CheckSweep(const Sweep& sweep) {
    const std::string name = sweep.Name.empty() ? "the sweep" : sweep.Name;
    const std::size_t n = sweep.Frequency.size();
    if (sweep.S.size() != n)
        return name + ": its frequency and S-parameter lists differ in length";
    if (n < static_cast<std::size_t>(kMinimumFitPoints))
        return name + ": " + std::to_string(n) + " points are too few for a fit (at least " +
               std::to_string(kMinimumFitPoints) + ")";
    if (!(sweep.ReferenceOhm > 0) || !std::isfinite(sweep.ReferenceOhm))
        return name + ": the reference resistance is not a positive number";
    for (std::size_t i = 0; i < n; ++i) {
        const double f = sweep.Frequency[i];
        if (!std::isfinite(f) || !std::isfinite(sweep.S[i].real()) ||
            !std::isfinite(sweep.S[i].imag()))
            return name + ": point " + std::to_string(i + 1) + " is not a finite number";
        if (!(f > 0))
            return name + ": point " + std::to_string(i + 1) +
                   " has a frequency that is not positive";
        if (i > 0 && !(f > sweep.Frequency[i - 1]))
            return name + ": the frequencies do not increase at point " + std::to_string(i + 1);
    }
    return {};
}

SweepEvidence Examine(const Sweep& sweep) {
    SweepEvidence evidence;
    evidence.Interpolated = FindInterpolation(sweep);
    const int phase = evidence.Interpolated.Phase, period = evidence.Interpolated.Period;
    evidence.Noise = std::max(SweepNoise(sweep, phase, period), kNoiseFloor);
    evidence.Screening = evidence.Noise;
    const auto points = static_cast<int>(sweep.Frequency.size()) / period;
    for (int lag = 2; lag <= 4 && points / lag >= 16; lag *= 2)
        evidence.Screening = std::max(evidence.Screening, SweepNoise(sweep, phase, period * lag));
    evidence.Fixture = FixtureFault(sweep, evidence.Noise);
    return evidence;
}

FitData Gather(const std::vector<Sweep>& sweeps, const std::vector<SweepEvidence>& evidence) {
    FitData data;
    std::size_t total = 0;
    for (const Sweep& sweep : sweeps)
        total += sweep.Frequency.size();
    data.Points.reserve(total);
    data.From.reserve(total);
    for (std::size_t s = 0; s < sweeps.size(); ++s) {
        const Sweep& sweep = sweeps[s];
        const auto period = static_cast<std::size_t>(evidence[s].Interpolated.Period);
        for (std::size_t i = static_cast<std::size_t>(evidence[s].Interpolated.Phase);
             i < sweep.Frequency.size(); i += period) {
            data.Points.push_back({sweep.Frequency[i], sweep.S[i], sweep.fixture == Fixture::Series,
                                   sweep.ReferenceOhm});
            data.From.push_back({s, i});
        }
    }
    if (sweeps.size() > 1) {
        std::vector<std::size_t> order(data.Points.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&data](std::size_t a, std::size_t b) {
            return data.Points[a].frequency < data.Points[b].frequency;
        });
        FitData sorted;
        for (const std::size_t i : order) {
            sorted.Points.push_back(data.Points[i]);
            sorted.From.push_back(data.From[i]);
        }
        data = std::move(sorted);
    }
    const std::size_t n = data.Points.size();
    data.Y.resize(n);
    data.G.resize(n);
    data.SigmaG.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const FitPoint& p = data.Points[i];
        data.Y[i] = AdmittanceFromS(p);
        const bool finite = std::isfinite(data.Y[i].real()) && std::isfinite(data.Y[i].imag());
        data.G[i] = finite ? data.Y[i].real() : -std::numeric_limits<double>::infinity();
        // |dY/dS| of the conversion, times the noise of one component of S.
        const double slope = p.series ? 1 / (2 * p.referenceOhm * std::norm(1.0 - p.s))
                                      : 2 / (p.referenceOhm * std::norm(1.0 + p.s));
        data.SigmaG[i] = slope * evidence[data.From[i].Sweep].Screening / std::numbers::sqrt2;
    }
    return data;
}

struct Peak {
    std::size_t Index = 0;
    double G = 0;
};

// The resonances of the sweep: peaks of the conductance that stand out of their surroundings
// by kProminence times the noise. A peak's prominence is its height above the deeper of the two
// lowest points that separate it from higher ground (or from the sweep's end) on either side.
// Strongest first.
std::vector<Peak> FindResonances(const FitData& data) {
    const std::vector<double>& g = data.G;
    const std::size_t n = g.size();
    // The nearest higher point on each side, by a stack of ever higher points.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> higherLeft(n, kNone), higherRight(n, kNone), stack;
    for (std::size_t i = 0; i < n; ++i) {
        while (!stack.empty() && g[stack.back()] <= g[i])
            stack.pop_back();
        higherLeft[i] = stack.empty() ? kNone : stack.back();
        stack.push_back(i);
    }
    stack.clear();
    for (std::size_t i = n; i-- > 0;) {
        while (!stack.empty() && g[stack.back()] <= g[i])
            stack.pop_back();
        higherRight[i] = stack.empty() ? kNone : stack.back();
        stack.push_back(i);
    }
    // Minima over ranges from the minima of blocks of points.
    constexpr std::size_t kBlock = 32;
    std::vector<double> blockLowest((n + kBlock - 1) / kBlock,
                                    std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < n; ++i)
        blockLowest[i / kBlock] = std::min(blockLowest[i / kBlock], g[i]);
    const auto minimum = [&](std::size_t from, std::size_t to) { // inclusive, from <= to
        double low = std::numeric_limits<double>::infinity();
        while (from <= to && from % kBlock != 0)
            low = std::min(low, g[from++]);
        while (from + kBlock - 1 <= to) {
            low = std::min(low, blockLowest[from / kBlock]);
            from += kBlock;
        }
        while (from <= to)
            low = std::min(low, g[from++]);
        return low;
    };
    // Only a point that high above the sweep's lowest conductance can stand out that far.
    const double floor = *std::min_element(g.begin(), g.end());

    std::vector<Peak> peaks;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (!(g[i] >= g[i - 1] && g[i] > g[i + 1]) || !std::isfinite(g[i]) ||
            g[i] - floor < kProminence * data.SigmaG[i])
            continue;
        const double left = minimum(higherLeft[i] == kNone ? 0 : higherLeft[i] + 1, i - 1);
        const double right = minimum(i + 1, higherRight[i] == kNone ? n - 1 : higherRight[i] - 1);
        const double prominence = g[i] - std::max(left, right);
        if (prominence > 0 && prominence >= kProminence * data.SigmaG[i])
            peaks.push_back({i, g[i]});
    }
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const Peak& a, const Peak& b) { return a.G > b.G; });
    return peaks;
}

struct BranchEstimate {
    Branch branch;
    double HalfWidth = 0; // Hz, from the peak to half its conductance
    bool Ok = false;
};

// A branch's starting values from its conductance peak. G of the branch alone is
// Rm / (Rm^2 + X^2) with X ~ 4 pi Lm (f - fs) near the resonance, so 1/G is a parabola in f,
// Rm + X^2 / Rm, whose vertex gives fs and Rm and whose curvature gives Lm; it is fitted to the
// points above half the peak. This lands within a fraction of a bandwidth of fs, also for the
// tuning fork's Q of some 10^5, which the refinement alone would not find from afar.
BranchEstimate EstimateBranch(const FitData& data, std::size_t peak) {
    const std::vector<FitPoint>& points = data.Points;
    const std::vector<double>& g = data.G;
    const std::size_t n = points.size();
    const double peakG = g[peak];
    std::size_t first = peak, last = peak;
    while (first > 0 && g[first - 1] > peakG / 2 && g[first - 1] <= g[first] + data.SigmaG[first])
        --first;
    while (last + 1 < n && g[last + 1] > peakG / 2 && g[last + 1] <= g[last] + data.SigmaG[last])
        ++last;
    if (last - first < 2) {
        first = peak - 1;
        last = peak + 1;
    }
    const double fPeak = points[peak].frequency;
    const double width = std::max(fPeak - points[first].frequency,
                                  points[last].frequency - fPeak); // > 0
    const auto m = static_cast<Eigen::Index>(last - first + 1);
    Eigen::MatrixXd a(m, 3);
    Eigen::VectorXd b(m);
    for (Eigen::Index k = 0; k < m; ++k) {
        const std::size_t i = first + static_cast<std::size_t>(k);
        const double t = (points[i].frequency - fPeak) / width;
        a.row(k) << 1, t, t * t;
        b[k] = 1 / g[i];
    }
    const Eigen::Vector3d c = a.householderQr().solve(b);
    BranchEstimate estimate;
    const double vertex = -c[1] / (2 * c[2]);
    const double vertexValue = c[0] - c[1] * c[1] / (4 * c[2]);
    Branch& branch = estimate.branch;
    if (c[2] > 0 && vertexValue > 0 && std::abs(vertex) <= 1) {
        branch.fs = fPeak + vertex * width;
        branch.Rm = vertexValue;
        branch.Lm = std::sqrt(c[2] * branch.Rm) / (2 * kTwoPi * width);
    } else {
        // Too few or too noisy points for the parabola: the peak and the band's edges.
        branch.fs = fPeak;
        branch.Rm = 1 / peakG;
        branch.Lm = branch.Rm / (kTwoPi * (points[last].frequency - points[first].frequency));
    }
    estimate.HalfWidth = branch.Rm / (2 * kTwoPi * branch.Lm);
    estimate.Ok = std::isfinite(branch.fs) && branch.Rm > 0 && std::isfinite(branch.Rm) &&
                  branch.Lm > 0 && std::isfinite(branch.Lm);
    return estimate;
}

// C0 from the susceptance the branches leave over, B - Bm = w C0, as the median over the points
// away from every resonance.
double EstimateC0(const FitData& data, const Circuit& circuit) {
    std::vector<double> c0;
    for (std::size_t i = 0; i < data.Points.size(); ++i) {
        if (!std::isfinite(data.G[i]))
            continue;
        const double f = data.Points[i].frequency;
        double motional = 0;
        bool away = true;
        for (int k = 0; k < circuit.Count; ++k) {
            const Branch& b = circuit.Branches[k];
            const double X = MotionalReactance(f, b.fs, b.Lm);
            away = away && std::abs(X) >= 3 * b.Rm;
            motional += -X / (b.Rm * b.Rm + X * X);
        }
        if (away)
            c0.push_back((data.Y[i].imag() - motional) / (kTwoPi * f));
    }
    double estimate = 0;
    if (c0.size() >= 3) {
        auto middle = c0.begin() + static_cast<std::ptrdiff_t>(c0.size() / 2);
        std::nth_element(c0.begin(), middle, c0.end());
        estimate = *middle;
    }
    if (!(estimate > 0)) {
        // A typical capacitance ratio, when the sweep shows little of C0.
        const Branch& b = circuit.Main();
        const double w = kTwoPi * b.fs;
        estimate = 250 / (w * w * b.Lm);
    }
    return estimate;
}

// The largest change of S that the branch makes at any point: how far it stands out.
double BranchStrength(const std::vector<FitPoint>& points, const Circuit& circuit, int branch) {
    Circuit without = circuit;
    std::copy(circuit.Branches.begin() + branch + 1, circuit.Branches.begin() + circuit.Count,
              without.Branches.begin() + branch);
    --without.Count;
    double strongest = 0;
    for (const FitPoint& p : points)
        strongest = std::max(
            strongest, std::norm(SFromAdmittance(CircuitAdmittance(circuit, p.frequency), p) -
                                 SFromAdmittance(CircuitAdmittance(without, p.frequency), p)));
    return std::sqrt(strongest);
}

// The covariance of the unknowns: the residual's own scatter (never less than the noise's)
// per real component, raised for noise correlated from point to point, times (J^T J)^-1.
Matrix Covariance(const Solution& solution, std::size_t points, double noise,
                  double varianceFactor) {
    const auto n = static_cast<double>(solution.x.size());
    const double scatter = solution.Cost / std::max(2.0 * double(points) - n, 1.0);
    const double variance = std::max(scatter, noise * noise / 2) * varianceFactor;
    const Eigen::Index size = solution.x.size();
    return solution.Normal.JtJ.ldlt().solve(Matrix::Identity(size, size)) * variance;
}

double Spread(const Eigen::RowVectorXd& gradient, const Matrix& covariance) {
    return std::sqrt(std::max(0.0, double(gradient * covariance * gradient.transpose())));
}

std::string Ordinal(int n) {
    if (n == 2)
        return "every second";
    if (n == 3)
        return "every third";
    return "every " + std::to_string(n) + "th";
}

// The fitted crystal and the checks' findings, for one set of sweeps.
class CrystalFitter {
public:
    CrystalFitter(const std::vector<Sweep>& sweeps, const FitOptions& options)
        : m_sweeps(sweeps), m_options(options) {}

    CircuitFit Run();

private:
    struct ResonanceResult {
        double fs = 0, Q = 0, ufs = 0, uQ = 0;
        double Residual = 0;
        double VarianceFactor = 1, Neighbour = 0;
    };

    bool Prepare();
    bool FitCircuit(const Circuit& start);
    bool Refine(const Circuit& start);
    void SplitResiduals(const std::vector<Complex>& residuals);
    void LookForRinging();
    Circuit WithoutRinging(const Circuit& circuit) const;
    bool ResonanceOnly();
    void Values();
    void Uncertainties();
    std::optional<ResonanceResult> LoadedResonance(double centre, double bandwidth);
    void Apply(const ResonanceResult& resonance);
    void Findings();
    double Load() const;
    double LoadedBandwidth() const { return (m_fit.Rm + Load()) / (kTwoPi * m_fit.Lm); }
    bool FixtureFault() const {
        return std::any_of(m_evidence.begin(), m_evidence.end(),
                           [](const SweepEvidence& e) { return e.Fixture.has_value(); });
    }
    // Falls back, for data that don't fit the fixture, to the resonance alone; else fails.
    CircuitFit Failed(FitStatus status, const std::string& error) {
        const double noise = m_fit.Noise;
        m_fit = {};
        m_fit.Noise = noise;
        if (FixtureFault() && ResonanceOnly())
            return m_fit;
        m_fit = {};
        m_fit.Status = status;
        m_fit.Error = error;
        return m_fit;
    }

    const std::vector<Sweep>& m_sweeps;
    const FitOptions& m_options;
    std::vector<SweepEvidence> m_evidence;
    FitData m_data;
    CircuitFit m_fit;
    FitStatus m_failure = FitStatus::Ok; // why the last Refine failed
    std::string m_error;
    Circuit m_circuit;
    Solution m_solution;
    bool m_modelFitted = false; // false: the crystal model did not converge on data that don't
                                // fit the fixture, and its values are only its start's
    // The residual S model - S measured of the fitted points, each sweep's in its own order.
    struct SweepResiduals {
        std::vector<double> Frequency;
        std::vector<Complex> Residual;
        double Noise = 0;  // the sweep's noise from its second differences
        double Robust = 0; // and at least what the residual shows, which smoothing can't hide
    };
    std::vector<SweepResiduals> m_bySweep;
    double m_varianceFactor = 1;
    double m_neighbour = 0;
    Ringing m_ringing;
    double m_ringingFrom = 0, m_ringingTo = 0;
    double m_peakHz = 0, m_peakLoadedWidth = 0; // the main conductance peak, as the data show it
};

bool CrystalFitter::Prepare() {
    if (m_sweeps.empty()) {
        m_fit.Status = FitStatus::Malformed;
        m_fit.Error = "no sweep to fit";
        return false;
    }
    for (const Sweep& sweep : m_sweeps)
        if (const std::string error = CheckSweep(sweep); !error.empty()) {
            m_fit.Status = FitStatus::Malformed;
            m_fit.Error = error;
            return false;
        }
    double noisePower = 0;
    std::size_t counted = 0;
    for (const Sweep& sweep : m_sweeps) {
        m_evidence.push_back(Examine(sweep));
        const double noise = m_evidence.back().Noise;
        noisePower += noise * noise * double(sweep.Frequency.size());
        counted += sweep.Frequency.size();
    }
    m_data = Gather(m_sweeps, m_evidence);
    if (m_data.Points.size() < static_cast<std::size_t>(kMinimumFitPoints)) {
        m_fit.Status = FitStatus::Malformed;
        m_fit.Error = std::to_string(m_data.Points.size()) +
                      " measured points are too few for a fit (at least " +
                      std::to_string(kMinimumFitPoints) + ")";
        return false;
    }
    m_fit.Noise = std::sqrt(noisePower / double(counted));
    return true;
}

CircuitFit CrystalFitter::Run() {
    if (!Prepare())
        return m_fit;

    // The main resonance: the strongest conductance peak, or the one nearest the frequency asked
    // for; the other peaks far enough from it are branches of their own.
    const std::vector<Peak> peaks = FindResonances(m_data);
    if (peaks.empty()) {
        const auto largest = std::max_element(m_data.G.begin(), m_data.G.end());
        const auto at = static_cast<std::size_t>(largest - m_data.G.begin());
        if (std::isfinite(*largest) && *largest > 0 && (at == 0 || at + 1 == m_data.G.size()))
            return Failed(FitStatus::NoResonance,
                          "no resonance in the sweep: the crystal's conductance is largest at "
                          "its end, at " +
                              FrequencyText(m_data.Points[at].frequency) +
                              "; the sweep must hold the series resonance");
        return Failed(FitStatus::NoResonance, "no resonance in the sweep: the crystal's "
                                              "conductance shows no peak above the noise");
    }
    std::size_t chosen = 0;
    if (m_options.NearHz)
        for (std::size_t k = 1; k < peaks.size(); ++k)
            if (std::abs(m_data.Points[peaks[k].Index].frequency - *m_options.NearHz) <
                std::abs(m_data.Points[peaks[chosen].Index].frequency - *m_options.NearHz))
                chosen = k;
    const BranchEstimate main = EstimateBranch(m_data, peaks[chosen].Index);
    m_peakHz = m_data.Points[peaks[chosen].Index].frequency;
    m_peakLoadedWidth = (main.branch.Rm + Load()) / (kTwoPi * main.branch.Lm);
    if (!main.Ok)
        return Failed(FitStatus::NoResonance,
                      "no resonance in the sweep: the crystal's conductance shows no peak");
    Circuit start;
    start.Branches[0] = main.branch;
    for (std::size_t k = 0; k < peaks.size() && start.Count < kMaxBranches; ++k) {
        const double f = m_data.Points[peaks[k].Index].frequency;
        if (k == chosen || std::abs(f - main.branch.fs) < kModeSeparation * main.HalfWidth)
            continue;
        const BranchEstimate other = EstimateBranch(m_data, peaks[k].Index);
        if (other.Ok)
            start.Branches[static_cast<std::size_t>(start.Count++)] = other.branch;
    }
    start.C0 = EstimateC0(m_data, start);

    if (!FitCircuit(start))
        return Failed(m_failure, m_error);
    m_modelFitted = true;
    // A crystal swept too fast gives back more than it receives right after fs for a moment:
    // that is the ringing, not the fixture.
    for (SweepEvidence& e : m_evidence)
        if (m_ringing.Found && e.Fixture && !e.Fixture->Throughout &&
            e.Fixture->FromHz >= m_ringingFrom && e.Fixture->ToHz <= m_ringingTo)
            e.Fixture.reset();

    Values();
    Uncertainties();
    if (FixtureFault())
        if (const auto resonance = LoadedResonance(m_fit.fs, LoadedBandwidth()))
            Apply(*resonance);
    Findings();
    return m_fit;
}

// The circuit with all its branches, or the main one alone where they don't converge; then
// what rings after a resonance swept too fast is taken for that, not for modes of their own.
bool CrystalFitter::FitCircuit(const Circuit& start) {
    Circuit alone = start;
    alone.Count = 1;
    if (!Refine(start) && (start.Count == 1 || !Refine(alone)))
        return false;
    LookForRinging();
    if (m_circuit.Count == 1)
        return true;
    // Branches that fit the ringing can hide it: the main one alone shows it.
    const Circuit fitted = m_circuit;
    const Solution solution = m_solution;
    const std::vector<SweepResiduals> residuals = m_bySweep;
    const double residual = m_fit.Residual;
    const auto restore = [&] {
        m_circuit = fitted;
        m_solution = solution;
        m_bySweep = residuals;
        m_fit.Residual = residual;
        return true;
    };
    alone = fitted;
    alone.Count = 1;
    if (!m_ringing.Found && Refine(alone))
        LookForRinging();
    if (!m_ringing.Found)
        return restore();
    const Circuit kept = WithoutRinging(fitted);
    if (kept.Count == fitted.Count)
        return restore();
    return (kept.Count > 1 && Refine(kept)) || Refine(alone);
}

// The least-squares circuit from the start. A branch other than the main one whose resonance
// leaves the sweep or moves S by less than kProminence times the noise goes, and the rest are
// fitted again without it.
bool CrystalFitter::Refine(const Circuit& start) {
    Circuit circuit = start;
    if (!(circuit.C0 > 0))
        circuit.C0 = EstimateC0(m_data, circuit);
    const double lowest = m_data.Points.front().frequency;
    const double highest = m_data.Points.back().frequency;
    double noise = 0;
    for (std::size_t s = 0; s < m_evidence.size(); ++s)
        noise =
            std::max(noise, s < m_bySweep.size() ? m_bySweep[s].Robust : m_evidence[s].Screening);
    for (;;) {
        const CrystalModel model(m_data.Points, circuit);
        m_solution = Solve(model);
        m_fit.Iterations += m_solution.Iterations;
        m_circuit = model.At(m_solution.x);
        const Branch& mainBranch = m_circuit.Main();
        if (m_solution.Outcome != SolveOutcome::Converged || !std::isfinite(mainBranch.fs) ||
            !std::isfinite(mainBranch.Rm) || !std::isfinite(mainBranch.Lm) ||
            !std::isfinite(m_circuit.C0)) {
            m_failure = FitStatus::NotConverged;
            m_error = "the fit did not converge";
            return false;
        }
        if (mainBranch.fs < lowest || mainBranch.fs > highest) {
            m_failure = FitStatus::NoResonance;
            m_error = "no resonance in the sweep: the fitted series resonance, " +
                      FrequencyText(mainBranch.fs) + ", lies outside the swept range";
            return false;
        }
        int drop = 0;
        for (int k = 1; k < m_circuit.Count && drop == 0; ++k) {
            const Branch& b = m_circuit.Branches[k];
            if (b.fs < lowest || b.fs > highest ||
                BranchStrength(m_data.Points, m_circuit, k) < kProminence * noise)
                drop = k;
        }
        if (drop == 0)
            break;
        circuit = m_circuit;
        std::copy(circuit.Branches.begin() + drop + 1, circuit.Branches.begin() + circuit.Count,
                  circuit.Branches.begin() + drop);
        --circuit.Count;
    }
    SplitResiduals(
        CrystalModel(m_data.Points, m_circuit).Residuals(Vector::Ones(3 * m_circuit.Count + 1)));
    m_fit.Residual = std::sqrt(m_solution.Cost / double(m_data.Points.size()));
    return true;
}

void CrystalFitter::SplitResiduals(const std::vector<Complex>& residuals) {
    m_bySweep.assign(m_sweeps.size(), {});
    for (std::size_t s = 0; s < m_sweeps.size(); ++s) {
        m_bySweep[s].Noise = m_evidence[s].Noise;
        m_bySweep[s].Frequency.reserve(m_sweeps[s].Frequency.size());
        m_bySweep[s].Residual.reserve(m_sweeps[s].Frequency.size());
    }
    // Gathered in frequency order, which is each sweep's own.
    for (std::size_t i = 0; i < residuals.size(); ++i) {
        SweepResiduals& series = m_bySweep[m_data.From[i].Sweep];
        series.Frequency.push_back(m_data.Points[i].frequency);
        series.Residual.push_back(residuals[i]);
    }
    // The noise the residual shows: |r|^2 of complex Gaussian noise has the median
    // sigma^2 ln 2, which a misfit over a few points hardly moves.
    std::vector<double> squares;
    for (SweepResiduals& series : m_bySweep) {
        squares.clear();
        for (const Complex r : series.Residual)
            squares.push_back(std::norm(r));
        double median = 0;
        if (!squares.empty()) {
            const auto middle = squares.begin() + static_cast<std::ptrdiff_t>(squares.size() / 2);
            std::nth_element(squares.begin(), middle, squares.end());
            median = *middle;
        }
        series.Robust = std::max(series.Noise, std::sqrt(median / std::numbers::ln2));
    }
}

// Ringing follows the resonance as the sweep shows it, where the conductance peaks: a fit
// that the ringing pulls aside would put the boundary in the wrong place.
void CrystalFitter::LookForRinging() {
    // Where S12 is unlike S21 the crystal model can't follow the data anywhere, and its
    // residual turns with the fixture, not with ringing: the resonance alone's is read later.
    if (std::any_of(m_evidence.begin(), m_evidence.end(),
                    [](const SweepEvidence& e) { return e.Fixture && e.Fixture->Throughout; }))
        return;
    for (const SweepResiduals& series : m_bySweep) {
        m_ringing = FindRinging(series.Frequency, series.Residual, m_peakHz, m_peakLoadedWidth,
                                series.Noise);
        if (m_ringing.Found) {
            m_ringingFrom = m_peakHz - 3 * m_peakLoadedWidth;
            m_ringingTo = std::max(m_peakHz + 30 * m_peakLoadedWidth, m_ringing.UntilHz);
            return;
        }
    }
}

Circuit CrystalFitter::WithoutRinging(const Circuit& circuit) const {
    Circuit kept = circuit;
    kept.Count = 1;
    for (int k = 1; k < circuit.Count; ++k) {
        const double f = circuit.Branches[k].fs;
        if (f < m_ringingFrom || f > m_ringingTo)
            kept.Branches[static_cast<std::size_t>(kept.Count++)] = circuit.Branches[k];
    }
    return kept;
}

double CrystalFitter::Load() const {
    // The fixture's own resistance in series with the crystal: R0 in reflection, 2 R0 in
    // series-through.
    const FitPoint& p = m_data.Points.front();
    return p.series ? 2 * p.referenceOhm : p.referenceOhm;
}

// Data that fit no crystal in the fixture, where the crystal model finds no resonance: the
// resonance alone, where S departs furthest from a straight background, gives fs and the loaded
// Q; the crystal model's numbers start from them.
bool CrystalFitter::ResonanceOnly() {
    const std::vector<FitPoint>& points = m_data.Points;
    const std::size_t n = points.size();
    const double f0 = points.front().frequency, span = points.back().frequency - f0;
    Eigen::MatrixXcd a(static_cast<Eigen::Index>(n), 2);
    Eigen::VectorXcd b(static_cast<Eigen::Index>(n));
    for (std::size_t i = 0; i < n; ++i) {
        a(static_cast<Eigen::Index>(i), 0) = 1.0;
        a(static_cast<Eigen::Index>(i), 1) = (points[i].frequency - f0) / span;
        b[static_cast<Eigen::Index>(i)] = points[i].s;
    }
    const Eigen::Vector2cd line = a.colPivHouseholderQr().solve(b);
    std::vector<double> departure(n);
    for (std::size_t i = 0; i < n; ++i)
        departure[i] =
            std::abs(points[i].s - line[0] - line[1] * ((points[i].frequency - f0) / span));
    const auto peak = static_cast<std::size_t>(
        std::max_element(departure.begin() + 1, departure.end() - 1) - departure.begin());
    std::size_t first = peak, last = peak;
    while (first > 0 && departure[first - 1] > departure[peak] / 2)
        --first;
    while (last + 1 < n && departure[last + 1] > departure[peak] / 2)
        ++last;
    const double width =
        std::max(points[last].frequency - points[first].frequency, span / double(n - 1));
    const std::optional<ResonanceResult> resonance = LoadedResonance(points[peak].frequency, width);
    if (!resonance)
        return false;
    // The crystal model's numbers: a branch of the loaded Q with the fixture's resistance.
    Circuit start;
    start.Branches[0] = {resonance->fs, Load(),
                         resonance->Q * 2 * Load() / (kTwoPi * resonance->fs)};
    start.C0 = EstimateC0(m_data, start);
    m_modelFitted = Refine(start);
    if (!m_modelFitted) {
        m_circuit = start;
        m_fit.Residual = resonance->Residual;
    }
    Values();
    if (m_modelFitted)
        Uncertainties();
    else { // nothing but the start: the data don't tell these values at all
        constexpr double kUnknown = std::numeric_limits<double>::infinity();
        m_fit.U = {kUnknown, kUnknown, kUnknown, kUnknown, 0, kUnknown, 0};
    }
    Apply(*resonance);
    Findings();
    return true;
}

void CrystalFitter::Values() {
    const Branch& b = m_circuit.Main();
    m_fit.Status = FitStatus::Ok;
    m_fit.Error.clear();
    m_fit.Rm = b.Rm;
    m_fit.Lm = b.Lm;
    m_fit.C0 = m_circuit.C0;
    m_fit.fs = b.fs;
    const double omegaS = kTwoPi * b.fs;
    m_fit.Cm = 1 / (omegaS * omegaS * b.Lm);
    m_fit.fa = b.fs * std::sqrt(1 + m_fit.Cm / m_circuit.C0);
    m_fit.Q = omegaS * b.Lm / b.Rm;
    m_fit.OtherModes.clear();
    for (int k = 1; k < m_circuit.Count; ++k) {
        const Branch& o = m_circuit.Branches[k];
        const double w = kTwoPi * o.fs;
        // The conductance peaks are 1 / Rm high.
        m_fit.OtherModes.push_back(
            {o.fs, o.Rm, o.Lm, 1 / (w * w * o.Lm), 20 * std::log10(b.Rm / o.Rm)});
    }
}

void CrystalFitter::Uncertainties() {
    // The correlation of the residual's noise, the strongest of the sweeps'.
    for (const SweepResiduals& series : m_bySweep) {
        const Correlation c = ResidualCorrelation(series.Residual);
        m_varianceFactor = std::max(m_varianceFactor, c.VarianceFactor);
        m_neighbour = std::max(m_neighbour, c.Neighbour);
    }
    const Matrix covariance =
        Covariance(m_solution, m_data.Points.size(), m_fit.Noise, m_varianceFactor);
    // The values as functions of the unknowns: fs = fs' x0, Rm = Rm' e^(x1 - 1), ...
    const Eigen::Index n = m_solution.x.size();
    const Eigen::Index c0 = n - 1;
    const double fsScale = m_fit.fs / m_solution.x[0];
    const auto row = [n](std::initializer_list<std::pair<Eigen::Index, double>> entries) {
        Eigen::RowVectorXd r = Eigen::RowVectorXd::Zero(n);
        for (const auto& [at, value] : entries)
            r[at] = value;
        return r;
    };
    FitUncertainty& u = m_fit.U;
    u.fs = Spread(row({{0, fsScale}}), covariance);
    u.Rm = Spread(row({{1, m_fit.Rm}}), covariance);
    u.Lm = Spread(row({{2, m_fit.Lm}}), covariance);
    u.C0 = Spread(row({{c0, m_fit.C0}}), covariance);
    // Cm = 1 / (ws^2 Lm), Q = ws Lm / Rm, fa = fs sqrt(1 + Cm / C0).
    u.Cm = Spread(row({{0, -2 * m_fit.Cm / m_fit.fs * fsScale}, {2, -m_fit.Cm}}), covariance);
    u.Q = Spread(row({{0, m_fit.Q / m_fit.fs * fsScale}, {1, -m_fit.Q}, {2, m_fit.Q}}), covariance);
    const double ratio = m_fit.Cm / m_fit.C0;
    const double root = std::sqrt(1 + ratio);
    // fa by fs at fixed Lm and C0 (Cm moves with fs), and by the ratio Cm / C0.
    const double byFs = root - ratio / root;
    const double byRatio = m_fit.fs / (2 * root);
    u.fa = Spread(row({{0, byFs * fsScale}, {2, byRatio * -ratio}, {c0, byRatio * -ratio}}),
                  covariance);
    // A value the data don't hold runs off to 0 or without bound, where its slope, and with it
    // its spread, vanishes: it is unknown, not exact.
    constexpr double kUnknown = std::numeric_limits<double>::infinity();
    constexpr double kRunOff = 13.8; // ln(10^6)
    const auto ranOff = [this](Eigen::Index k) { return std::abs(m_solution.x[k] - 1) > kRunOff; };
    if (ranOff(1))
        u.Rm = u.Q = kUnknown;
    if (ranOff(2))
        u.Lm = u.Cm = u.Q = u.fa = kUnknown;
    if (ranOff(c0))
        u.C0 = u.fa = kUnknown;
}

// Data that do not fit the fixture: the resonance alone, with a complex gain and a background,
// over the points within ten loaded bandwidths of it, gives fs and the loaded Q.
std::optional<CrystalFitter::ResonanceResult> CrystalFitter::LoadedResonance(double centre,
                                                                             double bandwidth) {
    std::vector<FitPoint> around;
    for (const FitPoint& p : m_data.Points)
        if (std::abs(p.frequency - centre) <= 10 * bandwidth)
            around.push_back(p);
    if (around.size() < 12)
        return std::nullopt; // too few points for eight unknowns beside the noise
    Resonance start;
    start.fs = centre;
    start.QL = centre / bandwidth;
    // Gain, background and slope by linear least squares at the start's fs and QL.
    Eigen::MatrixXcd a(static_cast<Eigen::Index>(around.size()), 3);
    Eigen::VectorXcd b(static_cast<Eigen::Index>(around.size()));
    for (std::size_t i = 0; i < around.size(); ++i) {
        const double q = 2 * start.QL * (around[i].frequency - start.fs) / start.fs;
        const auto k = static_cast<Eigen::Index>(i);
        a(k, 0) = 1.0 / Complex(1, q);
        a(k, 1) = 1.0;
        a(k, 2) = around[i].frequency - start.fs;
        b[k] = around[i].s;
    }
    const Eigen::Vector3cd linear = a.colPivHouseholderQr().solve(b);
    start.Gain = linear[0];
    start.Background = linear[1];
    start.Slope = linear[2];
    if (!linear.allFinite() || start.Gain == 0.0)
        return std::nullopt;
    const ResonanceModel model(around, start);
    const Solution solution = Solve(model);
    if (solution.Outcome != SolveOutcome::Converged)
        return std::nullopt;
    const Resonance r = model.At(solution.x);
    if (!(r.QL > 0) || !std::isfinite(r.fs) || r.fs < around.front().frequency ||
        r.fs > around.back().frequency)
        return std::nullopt;
    const std::vector<Complex> residuals = model.Residuals(solution.x);
    // The smoothing and ringing checks read this model's residual, which the fixture does not
    // spoil as it does the crystal model's.
    const Correlation correlation = ResidualCorrelation(residuals);
    const Matrix covariance =
        Covariance(solution, around.size(), m_fit.Noise, correlation.VarianceFactor);
    Eigen::RowVectorXd byFs = Eigen::RowVectorXd::Zero(8), byQ = Eigen::RowVectorXd::Zero(8);
    byFs[0] = start.fs;
    byQ[1] = r.QL;
    ResonanceResult result{r.fs,
                           r.QL,
                           Spread(byFs, covariance),
                           Spread(byQ, covariance),
                           std::sqrt(solution.Cost / double(around.size())),
                           correlation.VarianceFactor,
                           correlation.Neighbour};
    // The fixture shows the resonance where its own resistance r and C0 put it,
    // r (w C0 r) / (4 pi Lm (1 + (w C0 r)^2)) above the motional fs; the crystal model's C0
    // and Lm correct for it where they hold.
    if (m_modelFitted && m_fit.C0 > 0 && m_fit.Lm > 0) {
        const double epsilon = kTwoPi * r.fs * m_fit.C0 * Load();
        const double shift = Load() * epsilon / (2 * kTwoPi * m_fit.Lm * (1 + epsilon * epsilon));
        if (std::abs(shift) < r.fs / r.QL / 4)
            result.fs -= shift;
    }
    if (!m_ringing.Found) {
        std::vector<double> frequency;
        for (const FitPoint& p : around)
            frequency.push_back(p.frequency);
        m_ringing = FindRinging(frequency, residuals, r.fs, r.fs / r.QL, m_fit.Noise);
    }
    return result;
}

void CrystalFitter::Apply(const ResonanceResult& resonance) {
    m_varianceFactor = resonance.VarianceFactor;
    m_neighbour = resonance.Neighbour;
    m_fit.fs = resonance.fs;
    m_fit.Q = resonance.Q;
    m_fit.U.fs = resonance.ufs;
    m_fit.U.Q = resonance.uQ;
    m_fit.LoadedQ = true;
}

void CrystalFitter::Findings() {
    std::vector<Note>& findings = m_fit.Findings;
    findings.clear();
    for (const SweepEvidence& e : m_evidence)
        if (e.Fixture) {
            findings.push_back({"fixture", e.Fixture->Cause +
                                               "; only fs and the loaded Q are the crystal's, "
                                               "the other values are the model's: check the "
                                               "fixture and the calibration"});
            break;
        }

    if (m_ringing.Found) {
        // The fixture's load sets how fast the resonance decays: 1 / (pi x loaded bandwidth).
        const double loaded = m_fit.LoadedQ ? m_fit.fs / m_fit.Q : LoadedBandwidth();
        const double decay = 1 / (std::numbers::pi * loaded);
        findings.push_back(
            {"fast-sweep",
             "the response rings after the resonance (its phase turns " +
                 FixedText(m_ringing.DegreesPerPoint, 0) +
                 "\u00B0 from point to point while it decays): the sweep is too fast for the "
                 "crystal's decay time of " +
                 GeneralText(decay * 1e3, 2) +
                 " ms; sweep slower: a narrower IF bandwidth, fewer points per second or a "
                 "narrower span"});
    }

    for (std::size_t s = 0; s < m_sweeps.size(); ++s) {
        const Interpolation& in = m_evidence[s].Interpolated;
        if (in.Period <= 1)
            continue;
        const Sweep& sweep = m_sweeps[s];
        const double step =
            (sweep.Frequency.back() - sweep.Frequency.front()) / double(sweep.Frequency.size() - 1);
        findings.push_back(
            {"interpolated",
             "the points are linear interpolations between " + Ordinal(in.Period) +
                 " point: the analyser measured on a step of " + GeneralText(step * in.Period, 6) +
                 " Hz, not " + GeneralText(step, 6) +
                 " Hz, and only the measured points are fitted; export without interpolation"});
        break;
    }

    // Trace smoothing makes neighbours' noise alike; a slow misfit does not pass for it, as
    // the check takes each block's trend out first, and ringing has its own finding.
    if (m_neighbour > 0.35 && m_varianceFactor >= 1.5 && !m_ringing.Found)
        findings.push_back(
            {"smoothed", "neighbouring points' noise is correlated over about " +
                             FixedText(m_varianceFactor, 0) +
                             " points, as trace smoothing makes it (the uncertainties allow for "
                             "it): switch smoothing off"});

    // The crystal's bandwidth, or the loaded one where only that is known.
    const double bandwidth = m_fit.LoadedQ ? m_fit.fs / m_fit.Q : m_fit.Rm / (kTwoPi * m_fit.Lm);
    const auto inBand = std::count_if(m_data.Points.begin(), m_data.Points.end(),
                                      [this, bandwidth](const FitPoint& p) {
                                          return std::abs(p.frequency - m_fit.fs) <= bandwidth / 2;
                                      });
    if (inBand < kMinimumBandPoints)
        findings.push_back(
            {"coarse", "only " + std::to_string(inBand) +
                           (inBand == 1 ? " point lies" : " points lie") +
                           " within the resonance's bandwidth of " + GeneralText(bandwidth, 3) +
                           " Hz (" + std::to_string(kMinimumBandPoints) +
                           " or more for full accuracy): expect a scatter of about " +
                           GeneralText(m_fit.U.fs / m_fit.fs * 1e6, 2) + " ppm in fs and " +
                           GeneralText(m_fit.U.Lm / m_fit.Lm * 100, 2) +
                           " % in Lm; take more points or a narrower span"});

    for (const OtherMode& mode : m_fit.OtherModes)
        findings.push_back(
            {"unwanted-mode",
             "another resonance at " + FrequencyText(mode.fs) + ", " +
                 FixedText(std::abs(mode.StrengthDb), 0) +
                 (mode.StrengthDb <= 0 ? " dB below" : " dB above") +
                 " the crystal's: fitted as a branch of its own, so the crystal's values stay "
                 "right; narrow the sweep to leave it out"});

    if (findings.empty()) {
        Misfit worst;
        for (const SweepResiduals& series : m_bySweep) {
            const Misfit m = LargestMisfit(series.Frequency, series.Residual, series.Noise);
            if (m.Ratio > worst.Ratio)
                worst = m;
        }
        if (worst.Ratio > kMisfitWindowLimit || worst.Overall > kMisfitOverallLimit)
            findings.push_back(
                {"misfit", "the fitted circuit leaves " + GeneralText(worst.Ratio, 3) +
                               " times the noise between " + FrequencyText(worst.FromHz) + " and " +
                               FrequencyText(worst.ToHz) + " (" + GeneralText(worst.Overall, 3) +
                               " times over the whole sweep): something there is not this "
                               "crystal alone, such as a fixture resonance or a calibration "
                               "fault; look at the sweep there"});
    }
}

} // namespace

namespace {

Complex MotionalImpedance(double omega, double Rm, double Lm, double Cm) {
    return {Rm, omega * Lm - 1 / (omega * Cm)};
}

} // namespace

Complex CrystalImpedance(double frequency, double Rm, double Lm, double Cm, double C0) {
    const double omega = kTwoPi * frequency;
    return 1.0 / (1.0 / MotionalImpedance(omega, Rm, Lm, Cm) + Complex(0, omega * C0));
}

double FittedParallelCrossing(const CircuitFit& fit) {
    if (fit.OtherModes.empty())
        return fit.fa;
    const auto susceptance = [&fit](double f) {
        const double omega = kTwoPi * f;
        Complex y = 1.0 / CrystalImpedance(f, fit.Rm, fit.Lm, fit.Cm, fit.C0);
        for (const OtherMode& m : fit.OtherModes)
            y += 1.0 / MotionalImpedance(omega, m.Rm, m.Lm, m.Cm);
        return y.imag();
    };
    // Outwards from fa in steps of (fa - fs) / 400 to the nearest rise of B through 0, then
    // halved down to the last bit.
    const double step = (fit.fa - fit.fs) / 400;
    for (int k = 0; k < 400; ++k)
        for (const double side : {+1.0, -1.0}) {
            double low = fit.fa + side * k * step;
            double high = low + step;
            if (low <= fit.fs || !(susceptance(low) < 0 && susceptance(high) >= 0))
                continue;
            for (int halving = 0; halving < 60; ++halving) {
                const double middle = (low + high) / 2;
                (susceptance(middle) < 0 ? low : high) = middle;
            }
            return (low + high) / 2;
        }
    return fit.fa;
}

std::string CircuitFit::Verdict() const {
    if (Findings.empty())
        return "ok";
    std::string verdict;
    for (const Note& finding : Findings)
        verdict += (verdict.empty() ? "" : ",") + finding.Keyword;
    return verdict;
}

CircuitFit FitCrystal(const std::vector<Sweep>& sweeps, const FitOptions& options) {
    return CrystalFitter(sweeps, options).Run();
}

} // namespace quarvo::sweep
