// One crystal's sweep files as the program and the batch command hold them: read once, then
// turned into sweeps for a fixture, with the measuring points, the four-point results and the
// fitted circuit, in one pipeline for both.
#pragma once

#include "calc/motional.h"
#include "sweep/extract.h"
#include "sweep/fit.h"
#include "sweep/touchstone.h"

#include <string>
#include <vector>

namespace quarvo::sweep {

struct SweepFile {
    std::string Name; // the file name without its folder, for messages ("-" for standard input)
    TouchstoneData Data;
};

// Reads the files in the order given ("-" is standard input). Throws ReadError for the first
// that can't be read.
std::vector<SweepFile> ReadSweepFiles(const std::vector<std::string>& paths);

// What to work out: the four measuring points (with the main window's calculation on them), the
// fitted circuit, or both.
enum class Compute { Points = 1, Fit = 2, Both = 3 };

struct AnalysisOptions {
    Compute What = Compute::Both;
    SweepOptions Sweep; // fixture, its resistance, the port extension
    FitOptions Fit;     // which resonance
};

// A note for the user about one file: the reader's and the checks'.
struct FileNote {
    std::string File;
    Note note;
};

struct SweepAnalysis {
    std::vector<Sweep> Sweeps;
    Extraction Points;
    // The calculation of the main window on the extracted points, unrounded; only run when all
    // four points were found.
    bool FourPointDone = false;
    TCalcFault FourPointFault = cfNone;
    TMotionalParameters FourPoint;
    CircuitFit Fit;
    // The reader's notes of every file, then the fit's findings under the first file's name.
    std::vector<FileNote> Notes;
};

// Every file in the chosen fixture, or in its own default one. Throws ReadError when a file can't
// be used in the fixture (a one-port file has no transmission).
SweepAnalysis AnalyseSweepFiles(const std::vector<SweepFile>& files,
                                const AnalysisOptions& options = {});

} // namespace quarvo::sweep
