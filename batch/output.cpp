/*
 * Formats crystal results as tab-separated LF-ended lines and derives and checks the names that
 * begin them. PointsLine and FitLine both go through TabSeparatedLine, which writes each value
 * with sweep::ScientificText; FitLine first scales henry and farad values to mH, fF and pF.
 * CrystalName gives a path's name, and NameProblem says whether that name can begin a row.
 */
#include "batch/output.h"

#include "log/samplelog.h"
#include "sweep/text.h"
#include "sweep/utf8_path.h"

#include <initializer_list>

namespace quarvo::batch {

namespace {

// Every number in one notation with 17 significant digits, so that each column reads alike
// and reads back to the same double.
std::string TabSeparatedLine(const std::string& name, std::initializer_list<double> values,
                             const std::string& last = {}) {
    std::string line = name;
    for (const double value : values) {
        line += '\t';
        line += sweep::ScientificText(value);
    }
    // An empty last field adds no trailing tab; FitLine passes the verdict here.
    if (!last.empty())
        line += '\t' + last;
    line += '\n';
    return line;
}

// Names the offending character for the message; any character other than tab, LF and CR is shown
// between double quotes.
std::string Printable(char c) {
    switch (c) {
    case '\t':
        return "a tab";
    case '\n':
    case '\r':
        return "a line break";
    default:
        return std::string("\"") + c + '"';
    }
}

} // namespace

std::string CrystalName(const std::string& path) {
    if (path == "-")
        return path;
    // stem drops the folder and only the last extension: "lot/x1.cal.s1p" gives "x1.cal".
    return sweep::Utf8Text(sweep::Utf8Path(path).stem());
}

std::string NameProblem(const std::string& name, char fieldSeparator) {
    // Only the first offending character is reported.
    for (const char c : name)
        if (c == fieldSeparator || c == '\n' || c == '\r')
            return "the name holds " + Printable(c) +
                   ", which would break its line: rename the file";
    return {};
}

std::string PointsLine(const std::string& name, const TMeasuringPoints& points) {
    return TabSeparatedLine(name, {points.fLow, points.fHi, points.Rs0, points.fs, points.fa});
}

std::string FitLine(const std::string& name, const sweep::CircuitFit& fit) {
    // Lm of 0.0125 H becomes 12.5 mH and Cm of 2.5e-14 F becomes 25 fF; the uncertainties are
    // scaled the same way, while fs, Q, the residual and the noise are written unscaled.
    return TabSeparatedLine(name,
                            {fit.Rm, fit.Lm * 1e3, fit.Cm * 1e15, fit.C0 * 1e12, fit.fs, fit.Q,
                             fit.Residual, fit.Noise, fit.U.Rm, fit.U.Lm * 1e3, fit.U.Cm * 1e15,
                             fit.U.C0 * 1e12, fit.U.fs},
                            fit.Verdict());
}

} // namespace quarvo::batch
