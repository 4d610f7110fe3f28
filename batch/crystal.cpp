/*
 * Measures one crystal from its sweep files and turns the result, or the reason there is none,
 * into a CrystalOutcome. MeasureCrystal runs sweep::AnalyseSweepFiles once and takes what the mode
 * asks for from it: the fitted circuit for --fit and for fitted log rows, the measuring points for
 * --points, and the four-point values for the default log row. Notes, warnings and failures are
 * gathered in Messages. MeasureCrystalFiles reads the Touchstone files first and then calls
 * MeasureCrystal. HeaderLine gives the column names for the tab-separated modes.
 */
#include "batch/crystal.h"

#include "batch/output.h"
#include "calc/motional.h"
#include "log/samplelog.h"
#include "sweep/fit_row.h"

#include <exception>

namespace quarvo::batch {

namespace {

// The notes of the files and of the fit, as their lines on standard error.
std::string NoteLines(const sweep::SweepAnalysis& analysis) {
    std::string lines;
    for (const sweep::FileNote& note : analysis.Notes)
        lines += note.File + ": " + note.note.Keyword + ": " + note.note.Text + '\n';
    return lines;
}

} // namespace

CrystalOutcome MeasureCrystal(const std::vector<sweep::SweepFile>& files, const std::string& name,
                              const CrystalOptions& options) {
    CrystalOutcome outcome;
    // Messages name only the first file, also for a pair, so files must hold at least one entry.
    const std::string& file = files.front().Name;
    // Each failure appends its message and returns the outcome with Ok still false and Text empty.
    const auto fail = [&outcome](const std::string& message) {
        outcome.Messages += message + '\n';
        return outcome;
    };
    try {
        sweep::AnalysisOptions analysisOptions = options.Analysis;
        // For Fit only the fit is computed; every other mode computes both the fit and the four
        // points.
        const bool fitted = options.mode == Mode::Fit ||
                            (options.mode == Mode::Log && options.From == LogFrom::Fit);
        // The four points are told by the fit where the resonance really is and what is wrong
        // with the measurement, so it runs for them too.
        analysisOptions.What = fitted ? sweep::Compute::Fit : sweep::Compute::Both;
        const sweep::SweepAnalysis analysis = sweep::AnalyseSweepFiles(files, analysisOptions);
        outcome.Messages += NoteLines(analysis);

        if (fitted) {
            if (!analysis.Fit.Ok())
                return fail(file + ": " + analysis.Fit.Error);
            // --fit writes the fitted line itself, while a log row from the fit uses the motional
            // parameters derived from it, formatted with the user's decimal separator.
            outcome.Text =
                options.mode == Mode::Fit
                    ? FitLine(name, analysis.Fit)
                    : FormatSampleRow(name, sweep::FittedMotionalParameters(analysis.Fit),
                                      options.DecimalSeparator);
            outcome.Ok = true;
            return outcome;
        }

        const sweep::Extraction& extraction = analysis.Points;
        if (!extraction.Ok())
            return fail(file + ": " + extraction.Error);
        // Extraction warnings are reported only on the points paths; the fitted paths return
        // before reaching this.
        for (const std::string& warning : extraction.Warnings)
            outcome.Messages += file + ": warning: " + warning + '\n';
        if (options.mode == Mode::Points) {
            outcome.Text = PointsLine(name, extraction.MeasuringPoints());
            outcome.Ok = true;
            return outcome;
        }
        // The four-point fault is checked only after --points has returned, so it fails only the
        // log row.
        if (analysis.FourPointFault != cfNone)
            return fail(file + ": " + CalcFaultMessage(analysis.FourPointFault));
        outcome.Text = FormatSampleRow(name, analysis.FourPoint, options.DecimalSeparator);
        outcome.Ok = true;
        return outcome;
    } catch (const sweep::ReadError& error) {
        return fail(error.what()); // already "FILE:LINE: message"
    } catch (const std::exception& error) {
        return fail(file + ": " + error.what());
    }
}

CrystalOutcome MeasureCrystalFiles(const std::vector<std::string>& paths, const std::string& name,
                                   const CrystalOptions& options) {
    std::vector<sweep::SweepFile> files;
    try {
        for (const std::string& path : paths)
            files.push_back({path, sweep::ReadTouchstone(path)});
    } catch (const sweep::ReadError& error) {
        // A failure reading any file ends the crystal before analysis, and no file is measured.
        return {false, {}, std::string(error.what()) + '\n'};
    } catch (const std::exception& error) {
        return {false, {}, paths.front() + ": " + error.what() + '\n'};
    }
    return MeasureCrystal(files, name, options);
}

// Mode::Log, and any value outside the three enumerators, ends at the empty return below.
std::string HeaderLine(Mode mode) {
    switch (mode) {
    case Mode::Points:
        return "NAME\tfLow/MHz\tfHi/MHz\tRs0/ohm\tfs/MHz\tfa/MHz\n";
    case Mode::Fit:
        return "NAME\tRm/ohm\tLm/mH\tCm/fF\tC0/pF\tfs/Hz\tQ\tresidual\tnoise\tu(Rm)/ohm\t"
               "u(Lm)/mH\tu(Cm)/fF\tu(C0)/pF\tu(fs)/Hz\tVERDICT\n";
    case Mode::Log:
        break;
    }
    return {};
}

} // namespace quarvo::batch
