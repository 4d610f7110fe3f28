// One crystal measured from its sweep files as quarvo-batch reports it, shared with
// quarvo-measure, which prints exactly the same for the sweep it measured.
#pragma once

#include "sweep/analysis.h"

#include <string>
#include <vector>

namespace quarvo::batch {

enum class Mode {
    Log,    // the sample log's row
    Points, // the four measuring points
    Fit,    // the fitted circuit with its uncertainties and verdict
};

// Which values a log row holds.
enum class LogFrom { Points, Fit };

struct CrystalOptions {
    Mode mode = Mode::Log;
    LogFrom From = LogFrom::Points;
    sweep::AnalysisOptions Analysis; // its What follows from the mode
    // The log row's decimal separator, from the user's regional settings.
    std::string DecimalSeparator = ".";
};

struct CrystalOutcome {
    bool Ok = false;      // Text holds the crystal's line or row
    std::string Text;     // with its line end (log rows without: the log adds CR LF)
    std::string Messages; // for standard error, one line each, ending in LF
};

// The crystal named `name` from its files' data, each file's name as given in messages
// ("FILE: keyword: sentence", "FILE:LINE: message"). Reports, never throws.
CrystalOutcome MeasureCrystal(const std::vector<sweep::SweepFile>& files, const std::string& name,
                              const CrystalOptions& options);

// The files read from disk ("-" is standard input) and measured.
CrystalOutcome MeasureCrystalFiles(const std::vector<std::string>& paths, const std::string& name,
                                   const CrystalOptions& options);

// The column names with their units, tab-separated, with LF; empty for the log, which has its own
// header.
std::string HeaderLine(Mode mode);

} // namespace quarvo::batch
