// One crystal's sweep files as the program holds them: read once, then turned into sweeps for a
// fixture, with the measuring points, the four-point results and the fitted circuit.
#pragma once

#include "calc/motional.h"
#include "sweep/extract.h"
#include "sweep/fit.h"
#include "sweep/touchstone.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvo::sweep {

struct SweepFile {
    std::string Name; // the file name without its folder, for messages
    TouchstoneData Data;
};

// Reads the files in the order given. Throws ReadError for the first that can't be read.
std::vector<SweepFile> ReadSweepFiles(const std::vector<std::string>& paths);

struct SweepAnalysis {
    std::vector<Sweep> Sweeps;
    Extraction Points;
    // The calculation of the main window on the extracted points, unrounded; only run when all
    // four points were found.
    bool FourPointDone = false;
    TCalcFault FourPointFault = cfNone;
    TMotionalParameters FourPoint;
    CircuitFit Fit;
};

// Every file in the given fixture, or in its own default one. Throws ReadError when a file can't
// be used in the fixture (a one-port file has no transmission).
SweepAnalysis AnalyseSweepFiles(const std::vector<SweepFile>& files,
                                std::optional<Fixture> fixture);
// The same with every option of MakeSweep: the fixture's resistance and a port extension too.
SweepAnalysis AnalyseSweepFiles(const std::vector<SweepFile>& files, const SweepOptions& options);

} // namespace quarvo::sweep
