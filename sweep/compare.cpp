#include "sweep/compare.h"

#include "sweep/text.h"

namespace quarvo::sweep {

std::vector<ComparisonRow>
CompareWithFourPoint(const CircuitFit& fit, const std::optional<TMotionalParameters>& fourPoint) {
    struct Field {
        const char* name;
        const char* unit;
        int decimals;
        double fit;
        double TMotionalParameters::*fourPoint;
    };
    // The fit is in SI units, the four-point results in the main window's.
    const Field fields[] = {
        {"Rm", "ohm", 6, fit.Rm, &TMotionalParameters::Rm},
        {"Lm", "mH", 6, fit.Lm * 1e3, &TMotionalParameters::Lm},
        {"Cm", "fF", 6, fit.Cm * 1e15, &TMotionalParameters::Cm},
        {"C0", "pF", 6, fit.C0 * 1e12, &TMotionalParameters::C0},
        {"fs", "Hz", 1, fit.fs, &TMotionalParameters::fs},
        {"fa", "Hz", 3, fit.fa, &TMotionalParameters::fa},
        {"Q", "", 1, fit.Q, &TMotionalParameters::Q},
    };
    std::vector<ComparisonRow> rows;
    for (const Field& field : fields) {
        ComparisonRow row{.Name = field.name,
                          .Unit = field.unit,
                          .Decimals = field.decimals,
                          .Fit = field.fit,
                          .FourPoint = std::nullopt,
                          .DifferencePercent = std::nullopt};
        if (fourPoint) {
            row.FourPoint = (*fourPoint).*field.fourPoint;
            if (field.fit != 0)
                row.DifferencePercent = (*row.FourPoint - field.fit) / field.fit * 100;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string DifferenceText(double percent) {
    const std::string text = FixedText(percent, 4);
    return percent >= 0 && text.front() != '-' ? "+" + text : text;
}

std::string ResidualText(const CircuitFit& fit) {
    return "rms of |S - S model| " + GeneralText(fit.Residual, 2) + " over a sweep noise of " +
           GeneralText(fit.Noise, 2);
}

std::string ComparisonText(const std::vector<ComparisonRow>& rows, const CircuitFit& fit,
                           const std::string& fourPointNote) {
    std::string text = "\tFit\tFour-point\tDifference, %\n";
    for (const ComparisonRow& row : rows) {
        text += row.Name;
        if (!row.Unit.empty())
            text += ", " + row.Unit;
        text += '\t' + FixedText(row.Fit, row.Decimals) + '\t';
        if (row.FourPoint)
            text += FixedText(*row.FourPoint, row.Decimals);
        text += '\t';
        if (row.DifferencePercent)
            text += DifferenceText(*row.DifferencePercent);
        text += '\n';
    }
    text += std::string(kCentreFrequencyNote) + '\n';
    text += "Fit: " + ResidualText(fit) + '\n';
    if (!fourPointNote.empty())
        text += "Four-point: " + fourPointNote + '\n';
    return text;
}

} // namespace quarvo::sweep
