/*
 * Turns a sweep analysis into the comparison table and its text. Each fitted value becomes a
 * Quantity paired with the four-point value converted to SI units. Row formats both in one unit
 * chosen from the fitted value. MakeFitTable collects the rows, the notes and the verdict.
 * SweepDescription names the files and fixture. FitTableText joins a table and a description into
 * tab-separated lines.
 */
#include "sweep/compare.h"

#include "sweep/messages.h"
#include "sweep/text.h"
#include "sweep/units.h"

#include <optional>

namespace quarvo::sweep {

namespace {

struct Quantity {
    const char* Name;
    Unit unit;
    int Decimals;
    double Fit;         // SI units
    double Uncertainty; // SI units, 0 when not known
    std::optional<double> FourPoint;
    bool Frequency; // differences in ppm and Hz
};

// Seven significant digits in the row's unit.
int Decimals(double value, const Unit& unit) {
    // Clamped at 0 so that a large value gets no decimals rather than a negative count.
    return std::max(0, 6 - DecimalExponent(value / unit.Size));
}

// The unit is chosen from the fitted value alone, so the four-point value appears in the same unit
// and with the same decimals. Non-frequency rows give their difference in percent.
Quantity Make(const char* name, double fit, double uncertainty, std::string_view base, int lowest,
              int highest, std::optional<double> fourPoint) {
    Unit unit = UnitFor(fit, base, lowest, highest);
    return {name, unit, Decimals(fit, unit), fit, uncertainty, fourPoint, false};
}

// The unit is fixed at hertz, size 1; only the decimals depend on the value.
Quantity MakeFrequency(const char* name, double fit, double uncertainty,
                       std::optional<double> fourPoint) {
    // Tenths of a hertz show 0.01 ppm from 10 MHz up; a tuning fork needs thousandths.
    return {name, {"Hz", 1}, fit >= 1e6 ? 1 : 3, fit, uncertainty, fourPoint, true};
}

// Q's unit has an empty symbol, so its name gets no ", unit" suffix. An uncertainty of 0 leaves
// that cell empty.
FitTableRow Row(const Quantity& q) {
    FitTableRow row;
    row.Name = q.Name;
    if (!q.unit.Symbol.empty())
        row.Name += ", " + q.unit.Symbol;
    row.Fit = SignedFixedText(q.Fit / q.unit.Size, q.Decimals, false);
    if (q.Uncertainty > 0)
        row.Uncertainty = SignificantText(q.Uncertainty / q.unit.Size, 2);
    if (!q.FourPoint) {
        row.FourPoint = "-";
        return row;
    }
    row.FourPoint = SignedFixedText(*q.FourPoint / q.unit.Size, q.Decimals, false);
    // A zero fit would divide by zero below; the difference cells stay empty instead.
    if (q.Fit == 0)
        return row;
    // For example, a fit fs of 10 MHz and a four-point fs of 10.0000295 MHz give +2.95 ppm, and
    // +29.5 Hz at one decimal.
    const double relative = (*q.FourPoint - q.Fit) / q.Fit;
    if (q.Frequency) {
        row.Difference = SignedFixedText(relative * 1e6, 2, true) + " ppm";
        row.DifferenceHz = SignedFixedText(*q.FourPoint - q.Fit, q.Decimals, true);
    } else {
        row.Difference = SignedFixedText(relative * 100, 2, true) + " %";
    }
    return row;
}

} // namespace

FitTable MakeFitTable(const SweepAnalysis& analysis) {
    FitTable table;
    const CircuitFit& fit = analysis.Fit;
    // On failure Ok stays false and the table holds no rows, only the reason.
    if (!fit.Ok()) {
        table.Notes.push_back(Sentence("No fitted circuit: " + fit.Error));
        return table;
    }
    table.Ok = true;
    // Four-point values count only when they were computed without a fault; otherwise every row
    // shows "-".
    const bool fourPoint = analysis.FourPointDone && analysis.FourPointFault == cfNone;
    const TMotionalParameters& p = analysis.FourPoint;
    // The four-point results are in the main window's units: ohm, mH, fF, pF, Hz.
    const auto four = [fourPoint](double value) {
        return fourPoint ? std::optional<double>(value) : std::nullopt;
    };
    // The four-point results arrive in mH, fF and pF and are scaled to SI here. Q is built inline
    // with an empty unit and 0 decimals.
    const Quantity quantities[] = {
        Make("Rm", fit.Rm, fit.U.Rm, "\u03A9", 0, 6, four(p.Rm)),
        Make("Lm", fit.Lm, fit.U.Lm, "H", -6, 0, four(p.Lm * 1e-3)),
        Make("Cm", fit.Cm, fit.U.Cm, "F", -18, -15, four(p.Cm * 1e-15)),
        Make("C0", fit.C0, fit.U.C0, "F", -12, -12, four(p.C0 * 1e-12)),
        MakeFrequency("fs", fit.fs, fit.U.fs, four(p.fs)),
        MakeFrequency("fa", fit.fa, fit.U.fa, four(p.fa)),
        {fit.LoadedQ ? "Q (loaded)" : "Q", {"", 1}, 0, fit.Q, fit.U.Q, four(p.Q), false},
    };
    for (const Quantity& q : quantities)
        table.Rows.push_back(Row(q));

    table.Notes.push_back("The fit leaves an rms |S \u2212 S model| of " +
                          GeneralText(fit.Residual, 2) + " against a sweep noise of " +
                          GeneralText(fit.Noise, 2) + ".");
    // Exactly one note about the four-point column follows the residual note: what its fs means,
    // missing measuring points, or the calculation's fault.
    if (fourPoint)
        table.Notes.push_back(kCentreFrequencyNote);
    else if (!analysis.Points.Ok())
        table.Notes.push_back("No four-point results: not all four measuring points were found.");
    else
        table.Notes.push_back(
            Sentence("No four-point results: " + CalcFaultMessage(analysis.FourPointFault)));

    table.Verdict.push_back("Verdict: " + fit.Verdict() + ".");
    for (const Note& finding : fit.Findings)
        table.Verdict.push_back(Sentence(finding.Text));
    return table;
}

// Returns no lines without sweeps. The fixture line describes only the first sweep.
std::vector<std::string> SweepDescription(const SweepAnalysis& analysis, double delaySeconds) {
    std::vector<std::string> lines;
    if (analysis.Sweeps.empty())
        return lines;
    std::string files = analysis.Sweeps.size() > 1 ? "Files: " : "File: ";
    for (std::size_t i = 0; i < analysis.Sweeps.size(); ++i)
        files += (i > 0 ? ", " : "") + analysis.Sweeps[i].Name;
    lines.push_back(files);
    const Sweep& sweep = analysis.Sweeps.front();
    std::string fixture = sweep.fixture == Fixture::Series
                              ? "Fixture: series-through, port 1 to port 2 (S21), " +
                                    GeneralText(sweep.ReferenceOhm, 6) + " \u03A9 on each side"
                              : std::string("Fixture: reflection, crystal at port 1 (S11)");
    if (delaySeconds != 0)
        fixture += ", port delay " + QuantityText(delaySeconds, "s", 4, -15, 0);
    lines.push_back(fixture);
    return lines;
}

// Rows are written only for a successful table. Empty cells still get their tab, so every row has
// six columns under the heading line.
std::string FitTableText(const FitTable& table, const std::vector<std::string>& description) {
    std::string text;
    for (const std::string& line : description)
        text += line + '\n';
    if (table.Ok) {
        for (std::size_t c = 0; c < table.Headings.size(); ++c)
            text += (c > 0 ? "\t" : "") + table.Headings[c];
        text += '\n';
        for (const FitTableRow& row : table.Rows)
            text += row.Name + '\t' + row.Fit + '\t' + row.Uncertainty + '\t' + row.FourPoint +
                    '\t' + row.Difference + '\t' + row.DifferenceHz + '\n';
    }
    for (const std::string& note : table.Notes)
        text += note + '\n';
    for (const std::string& line : table.Verdict)
        text += line + '\n';
    return text;
}

} // namespace quarvo::sweep
