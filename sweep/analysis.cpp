#include "sweep/analysis.h"

#include "sweep/utf8_path.h"

namespace quarvo::sweep {

std::vector<SweepFile> ReadSweepFiles(const std::vector<std::string>& paths) {
    std::vector<SweepFile> files;
    files.reserve(paths.size());
    for (const std::string& path : paths)
        files.push_back({Utf8Text(Utf8Path(path).filename()), ReadTouchstone(path)});
    return files;
}

SweepAnalysis AnalyseSweepFiles(const std::vector<SweepFile>& files,
                                std::optional<Fixture> fixture) {
    return AnalyseSweepFiles(files, {.fixture = fixture, .SeriesOhm = {}, .DelaySeconds = 0});
}

SweepAnalysis AnalyseSweepFiles(const std::vector<SweepFile>& files, const SweepOptions& options) {
    SweepAnalysis analysis;
    for (const SweepFile& file : files)
        analysis.Sweeps.push_back(MakeSweep(file.Data, file.Name, options));
    analysis.Points = ExtractMeasuringPoints(analysis.Sweeps);
    if (analysis.Points.Ok()) {
        TCalcDiagnostics diagnostics;
        analysis.FourPointFault = CalculateMotionalParameters(analysis.Points.MeasuringPoints(),
                                                              analysis.FourPoint, diagnostics);
        analysis.FourPointDone = true;
    }
    analysis.Fit = FitCrystal(analysis.Sweeps);
    return analysis;
}

} // namespace quarvo::sweep
