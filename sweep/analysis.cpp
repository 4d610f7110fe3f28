/*
 * Reads Touchstone files and analyses them for one crystal. Each file becomes a sweep for the
 * chosen fixture, and its notes are kept under its file name. Then, as the Compute option asks,
 * the circuit is fitted and the four measuring points are extracted, guided by the fit when it
 * succeeded. When all points are found, the four-point calculation runs on them.
 */
#include "sweep/analysis.h"

#include "sweep/utf8_path.h"

#include <cmath>

namespace quarvo::sweep {

std::vector<SweepFile> ReadSweepFiles(const std::vector<std::string>& paths) {
    std::vector<SweepFile> files;
    files.reserve(paths.size());
    // "-" is kept as given, since it has no folder to strip. Any other path keeps only its file
    // name, for messages.
    for (const std::string& path : paths)
        files.push_back(
            {path == "-" ? path : Utf8Text(Utf8Path(path).filename()), ReadTouchstone(path)});
    return files;
}

SweepAnalysis AnalyseSweepFiles(const std::vector<SweepFile>& files,
                                const AnalysisOptions& options) {
    SweepAnalysis analysis;
    for (const SweepFile& file : files) {
        analysis.Sweeps.push_back(MakeSweep(file.Data, file.Name, options.Sweep));
        for (const Note& note : file.Data.Notes)
            analysis.Notes.push_back({file.Name, note});
    }
    // Both flags stay true for any What other than exactly Fit or exactly Points, so both analyses
    // run.
    const bool points = options.What != Compute::Fit;
    const bool fit = options.What != Compute::Points;
    if (fit) {
        analysis.Fit = FitCrystal(analysis.Sweeps, options.Fit);
        // The fit's findings are filed under the first file's name, since the fit covers all the
        // sweeps together.
        if (!files.empty())
            for (const Note& finding : analysis.Fit.Findings)
                analysis.Notes.push_back({files.front().Name, finding});
    }
    if (points) {
        ExtractionHints hints;
        // Hints are filled only from a fit that reports Ok(); otherwise the extraction works from
        // the sweeps alone.
        if (analysis.Fit.Ok()) {
            hints.ResonanceHz = analysis.Fit.fs;
            // An fa the data don't hold (C0 unknown) is no guide to point 4.
            if (std::isfinite(analysis.Fit.U.fa)) {
                hints.ParallelHz = FittedParallelCrossing(analysis.Fit);
                hints.CrystalParallelHz = analysis.Fit.fa;
            }
            for (const Note& finding : analysis.Fit.Findings)
                if (finding.Keyword == "fixture")
                    hints.FixtureCause = finding.Text.substr(0, finding.Text.find(';'));
        }
        analysis.Points = ExtractMeasuringPoints(analysis.Sweeps, hints);
        // FourPointDone marks that FourPoint and FourPointFault hold a result. The calculation's
        // diagnostics are not kept.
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
