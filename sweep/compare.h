// The fitted circuit beside the four-point results of the same sweep: one table, built here
// once, that the sweep window shows and "Copy table" copies, so the two can't disagree. Values
// in the units that suit the crystal (mH or H, fF or aF, ohm or kohm), fs and fa in Hz with their
// differences in ppm and Hz, the others' in percent.
#pragma once

#include "sweep/analysis.h"

#include <array>
#include <string>
#include <vector>

namespace quarvo::sweep {

inline constexpr const char* kCentreFrequencyNote =
    "The four-point fs is the centre frequency (fLow + fHi) / 2, not the series resonance.";

struct FitTableRow {
    std::string Name;         // "Rm, Ω", "fs, Hz", "Q"
    std::string Fit;          // in the row's unit
    std::string Uncertainty;  // the fit's standard uncertainty; empty when not known
    std::string FourPoint;    // "-" without four-point results
    std::string Difference;   // four-point against fit: "+15.53 %", "+2.95 ppm"; empty without
    std::string DifferenceHz; // fs and fa: "+29.5"
};

struct FitTable {
    // False when the fit failed: no rows, and Notes say why.
    bool Ok = false;
    std::array<std::string, 6> Headings{"",           "Fit",        "\u00B1 1\u03C3",
                                        "Four-point", "Difference", "\u0394f, Hz"};
    std::vector<FitTableRow> Rows; // Rm, Lm, Cm, C0, fs, fa, Q
    // Sentences under the table: the residual, what the four-point fs is, or why there are no
    // four-point results.
    std::vector<std::string> Notes;
    // "Verdict: ok." or the keywords, then one sentence per finding.
    std::vector<std::string> Verdict;
};

FitTable MakeFitTable(const SweepAnalysis& analysis);

// What the table belongs to, for the text: "File: x.s1p", "Fixture: reflection, crystal at port
// 1 (S11)" with the resistance of series-through and a port delay when there is one.
std::vector<std::string> SweepDescription(const SweepAnalysis& analysis, double delaySeconds);

// The description, the table tab-separated under its heading line, the notes and the verdict,
// one line each.
std::string FitTableText(const FitTable& table, const std::vector<std::string>& description);

} // namespace quarvo::sweep
