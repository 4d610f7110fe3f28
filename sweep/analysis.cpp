#include "sweep/analysis.h"

#include "sweep/utf8_path.h"

#include <cmath>
#include <numbers>

namespace quarvo::sweep {

std::vector<SweepFile> ReadSweepFiles(const std::vector<std::string>& paths) {
    std::vector<SweepFile> files;
    files.reserve(paths.size());
    for (const std::string& path : paths)
        files.push_back(
            {path == "-" ? path : Utf8Text(Utf8Path(path).filename()), ReadTouchstone(path)});
    return files;
}

namespace {

// Where the fitted circuit's reactance passes from + to - nearest its fa: with other modes
// fitted their branches shift it, as they shift the measured crossing of point 4.
double ParallelCrossing(const CircuitFit& fit) {
    const auto susceptance = [&fit](double f) {
        const double w = 2 * std::numbers::pi * f;
        Complex y{0, w * fit.C0};
        y += 1.0 / Complex(fit.Rm, w * fit.Lm - 1 / (w * fit.Cm));
        for (const OtherMode& m : fit.OtherModes)
            y += 1.0 / Complex(m.Rm, w * m.Lm - 1 / (w * m.Cm));
        return y.imag();
    };
    if (fit.OtherModes.empty())
        return fit.fa;
    // Outwards from fa in small steps to the nearest rise of B through 0, then halved down.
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

} // namespace

SweepAnalysis AnalyseSweepFiles(const std::vector<SweepFile>& files,
                                const AnalysisOptions& options) {
    SweepAnalysis analysis;
    for (const SweepFile& file : files) {
        analysis.Sweeps.push_back(MakeSweep(file.Data, file.Name, options.Sweep));
        for (const Note& note : file.Data.Notes)
            analysis.Notes.push_back({file.Name, note});
    }
    const bool points = options.What != Compute::Fit;
    const bool fit = options.What != Compute::Points;
    if (fit) {
        analysis.Fit = FitCrystal(analysis.Sweeps, options.Fit);
        if (!files.empty())
            for (const Note& finding : analysis.Fit.Findings)
                analysis.Notes.push_back({files.front().Name, finding});
    }
    if (points) {
        ExtractionHints hints;
        if (analysis.Fit.Ok()) {
            hints.ResonanceHz = analysis.Fit.fs;
            // An fa the data don't hold (C0 unknown) is no guide to point 4.
            if (std::isfinite(analysis.Fit.U.fa)) {
                hints.ParallelHz = ParallelCrossing(analysis.Fit);
                hints.CrystalParallelHz = analysis.Fit.fa;
            }
            for (const Note& finding : analysis.Fit.Findings)
                if (finding.Keyword == "fixture")
                    hints.FixtureCause = finding.Text.substr(0, finding.Text.find(';'));
        }
        analysis.Points = ExtractMeasuringPoints(analysis.Sweeps, hints);
        if (analysis.Points.Ok()) {
            TCalcDiagnostics diagnostics;
            analysis.FourPointFault = CalculateMotionalParameters(analysis.Points.MeasuringPoints(),
                                                                  analysis.FourPoint, diagnostics);
            analysis.FourPointDone = true;
        }
    }
    return analysis;
}

} // namespace quarvo::sweep
