// The table of the fit beside the four-point results, and the sweep window's messages.
#include "sweep/compare.h"
#include "sweep/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quarvo::sweep {
namespace {

// A fit as the lead's fit fills it, made by hand: values, uncertainties and findings.
CircuitFit FitOf(double fs, double Rm, double Cm, double C0) {
    CircuitFit fit;
    fit.Status = FitStatus::Ok;
    // The angular frequency gives Lm from fs = 1/(2π√(Lm·Cm)), so the hand-made fit is
    // self-consistent. For example, the tuning-fork case (32768 Hz, Cm 3e-15 F) gives Lm ≈
    // 7863.559 H.
    const double w = 2 * std::numbers::pi * fs;
    fit.Rm = Rm;
    fit.Cm = Cm;
    fit.Lm = 1 / (w * w * Cm);
    fit.C0 = C0;
    fit.fs = fs;
    // fa is the antiresonance of the motional branch shunted by C0. For the tuning fork, 32768·√(1
    // + 3e-15/1.3e-12) ≈ 32805.787 Hz, the value its table row expects.
    fit.fa = fs * std::sqrt(1 + Cm / C0);
    fit.Q = w * fit.Lm / Rm;
    // Residual and Noise are set close together, and with these values the first table test
    // expects the verdict "Verdict: ok."
    fit.Residual = 1.4e-4;
    fit.Noise = 1.5e-4;
    return fit;
}

// The fit's values in the main window's units, scaled by `by` (fs and fa shifted instead).
TMotionalParameters FourPointOf(const CircuitFit& fit, double by, double shiftHz) {
    // Cm, Lm and C0 are scaled by 1e15, 1e3 and 1e12 into fF, mH and pF. With by = 1.2, every
    // non-frequency value lies 20 % above the fit; for example, Rm 31.16208 becomes 37.39450.
    return {.Rm = fit.Rm * by,
            .Cm = fit.Cm * 1e15 * by,
            .Lm = fit.Lm * 1e3 * by,
            .fs = fit.fs + shiftHz,
            .Q = fit.Q * by,
            .fa = fit.fa + shiftHz,
            .C0 = fit.C0 * 1e12 * by};
}

// The analysis holds one sweep named x10.s1p. With four-point values it marks them done. Without
// them it sets a points error, which the table turns into its note.
SweepAnalysis AnalysisOf(const CircuitFit& fit, std::optional<TMotionalParameters> fourPoint) {
    SweepAnalysis analysis;
    Sweep sweep;
    sweep.Name = "x10.s1p";
    analysis.Sweeps = {sweep};
    analysis.Fit = fit;
    // The loop takes each point by reference so that Found is set in the analysis itself.
    for (MeasuringPoint& point : analysis.Points.Points)
        point.Found = true;
    if (fourPoint) {
        analysis.FourPointDone = true;
        analysis.FourPoint = *fourPoint;
    } else {
        analysis.Points.Error = "the phase doesn't reach -45\u00B0";
    }
    return analysis;
}

// A pointer to a string member picks one cell from each row, keeping the rows' order.
std::vector<std::string> Column(const FitTable& table, std::string FitTableRow::*cell) {
    std::vector<std::string> cells;
    for (const FitTableRow& row : table.Rows)
        cells.push_back(row.*cell);
    return cells;
}

// 10 MHz: fs 9999970.5 Hz fitted against 10000000.0 Hz from four points.
TEST(FitTable, FrequenciesDifferInPpmAndHzTheOthersInPercent) {
    const CircuitFit fit = FitOf(9999970.5, 31.16208, 5.014194e-15, 2.265097e-12);
    const FitTable table = MakeFitTable(AnalysisOf(fit, FourPointOf(fit, 1.2, 29.5)));
    ASSERT_TRUE(table.Ok);
    EXPECT_EQ(Column(table, &FitTableRow::Name),
              (std::vector<std::string>{"Rm, \u03A9", "Lm, mH", "Cm, fF", "C0, pF", "fs, Hz",
                                        "fa, Hz", "Q"}));
    EXPECT_EQ(table.Rows[0].Fit, "31.16208");
    EXPECT_EQ(table.Rows[2].Fit, "5.014194");
    EXPECT_EQ(table.Rows[4].Fit, "9999970.5");
    EXPECT_EQ(table.Rows[4].FourPoint, "10000000.0");
    // The four-point result is 29.5 Hz above the fit: 29.5 / 9999970.5 · 1e6 ≈ 2.95 ppm, printed
    // with an explicit sign.
    EXPECT_EQ(table.Rows[4].Difference, "+2.95 ppm");
    EXPECT_EQ(table.Rows[4].DifferenceHz, "+29.5");
    EXPECT_EQ(table.Rows[5].Difference.substr(table.Rows[5].Difference.size() - 4), " ppm");
    // Rows 0–3 and 6 are Rm, Lm, Cm, C0 and Q, all scaled by 1.2. Each gives "+20.00 %" and leaves
    // the Hz column empty.
    for (std::size_t r : {0, 1, 2, 3, 6}) {
        EXPECT_EQ(table.Rows[r].Difference, "+20.00 %") << r;
        EXPECT_EQ(table.Rows[r].DifferenceHz, "") << r;
    }
    // When four-point results exist, the second note explains the centre frequency.
    EXPECT_EQ(table.Notes[1], kCentreFrequencyNote);
    EXPECT_EQ(table.Verdict, std::vector<std::string>{"Verdict: ok."});
}

TEST(FitTable, NoMinusZero) {
    const CircuitFit fit = FitOf(10e6, 30, 5e-15, 2e-12);
    // A shift of -1e-4 Hz at 10 MHz is -1e-5 ppm. Both it and the Hz difference round to zero at
    // the shown precision.
    TMotionalParameters fourPoint = FourPointOf(fit, 1, -1e-4);
    // A relative difference of -1e-7 is -0.00001 %. It rounds to zero, and the expected text
    // carries no sign.
    fourPoint.Rm = fit.Rm * (1 - 1e-7);
    const FitTable table = MakeFitTable(AnalysisOf(fit, fourPoint));
    EXPECT_EQ(table.Rows[0].Difference, "0.00 %");
    EXPECT_EQ(table.Rows[4].Difference, "0.00 ppm");
    EXPECT_EQ(table.Rows[4].DifferenceHz, "0.0");
}

// A 32 kHz tuning fork and a 100 MHz overtone: mH or H, fF or aF, ohm or kohm.
TEST(FitTable, UnitsThatSuitTheCrystal) {
    // Each case checks that units follow the magnitude. The fork's 35012.3 Ω shows as 35.01230 kΩ
    // and its Lm in H. The overtone's Cm of 3e-16 F shows as 300.0000 aF.
    struct Case {
        const char* name;
        CircuitFit fit;
        std::vector<std::string> names;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"tuning fork",
         FitOf(32768, 35012.3, 3e-15, 1.3e-12),
         {"Rm, k\u03A9", "Lm, H", "Cm, fF", "C0, pF", "fs, Hz", "fa, Hz", "Q"},
         {"35.01230", "7863.559", "3.000000", "1.300000", "32768.000", "32805.787", "46241"}},
        {"overtone",
         FitOf(100e6, 40, 3e-16, 3.5e-12),
         {"Rm, \u03A9", "Lm, mH", "Cm, aF", "C0, pF", "fs, Hz", "fa, Hz", "Q"},
         {"40.00000", "8.443432", "300.0000", "3.500000", "100000000.0", "100004285.6", "132629"}},
    };
    for (const Case& c : cases) {
        // Without four-point results, every row shows "-" in that column and an empty difference.
        const FitTable table = MakeFitTable(AnalysisOf(c.fit, std::nullopt));
        EXPECT_EQ(Column(table, &FitTableRow::Name), c.names) << c.name;
        EXPECT_EQ(Column(table, &FitTableRow::Fit), c.values) << c.name;
        EXPECT_EQ(Column(table, &FitTableRow::FourPoint), std::vector<std::string>(7, "-"));
        EXPECT_EQ(Column(table, &FitTableRow::Difference), std::vector<std::string>(7, ""));
    }
}

TEST(FitTable, UncertaintiesAndTheVerdictsSentences) {
    CircuitFit fit = FitOf(10e6, 30, 5e-15, 2e-12);
    // A zero C0 uncertainty is expected as an empty cell.
    fit.U = {
        .Rm = 0.0123, .Lm = 2.3e-6, .Cm = 4.5e-19, .C0 = 0, .fs = 0.0345, .fa = 1.2, .Q = 12.3};
    fit.LoadedQ = true;
    fit.Findings = {
        {"two-modes", "a second resonance 42 dB weaker lies at 10.012 MHz"},
        {"loaded-q", "the data don't fit the fixture; only fs and Q are the crystal's"}};
    const FitTable table = MakeFitTable(AnalysisOf(fit, FourPointOf(fit, 1, 0)));
    // Uncertainties appear in the row's unit to two significant figures. For example, Lm 2.3e-6 H
    // becomes 0.0023 mH and Cm 4.5e-19 F becomes 0.00045 fF.
    EXPECT_EQ(Column(table, &FitTableRow::Uncertainty),
              (std::vector<std::string>{"0.012", "0.0023", "0.00045", "", "0.035", "1.2", "12"}));
    // A loaded-Q fit renames the Q row.
    EXPECT_EQ(table.Rows[6].Name, "Q (loaded)");
    // The verdict's first line joins the finding codes with commas. Each finding's text then
    // follows as its own sentence.
    EXPECT_EQ(
        table.Verdict,
        (std::vector<std::string>{
            "Verdict: two-modes,loaded-q.", "A second resonance 42 dB weaker lies at 10.012 MHz.",
            "The data don't fit the fixture; only fs and Q are the crystal's."}));
}

TEST(FitTable, WithoutFourPointResultsOrAFit) {
    const CircuitFit fit = FitOf(10e6, 30, 5e-15, 2e-12);
    const FitTable noFourPoint = MakeFitTable(AnalysisOf(fit, std::nullopt));
    // Without four-point values there are exactly two notes, and the second gives the reason.
    ASSERT_EQ(noFourPoint.Notes.size(), 2u);
    EXPECT_EQ(noFourPoint.Notes[1],
              "No four-point results: not all four measuring points were found.");
    for (const std::string& note : noFourPoint.Notes)
        EXPECT_NE(note, kCentreFrequencyNote);

    SweepAnalysis faulted = AnalysisOf(fit, FourPointOf(fit, 1, 0));
    // A four-point fault takes the place of the points' error as the stated reason.
    faulted.FourPointFault = cfZeroDivide;
    EXPECT_EQ(MakeFitTable(faulted).Notes[1],
              "No four-point results: Floating point division by zero.");

    // A failed fit yields no rows and Ok false. Its single note is built from the fit's error.
    CircuitFit failed;
    failed.Status = FitStatus::NoResonance;
    failed.Error = "no resonance in the sweep";
    const FitTable none = MakeFitTable(AnalysisOf(failed, std::nullopt));
    EXPECT_FALSE(none.Ok);
    EXPECT_TRUE(none.Rows.empty());
    EXPECT_EQ(none.Notes,
              std::vector<std::string>{"No fitted circuit: no resonance in the sweep."});
    // The text puts the description lines first, then the notes, each line ending in a newline.
    EXPECT_EQ(FitTableText(none, {"File: x.s1p"}),
              "File: x.s1p\nNo fitted circuit: no resonance in the sweep.\n");
}

TEST(FitTable, TextWithFileFixtureTableNotesAndVerdict) {
    const CircuitFit fit = FitOf(9999970.5, 31.16208, 5.014194e-15, 2.265097e-12);
    SweepAnalysis analysis = AnalysisOf(fit, FourPointOf(fit, 1.2, 29.5));
    // Both sweeps share this series fixture because the second is a copy of the first. With two
    // names, the description reads "Files:" and lists them both.
    analysis.Sweeps.front().fixture = Fixture::Series;
    analysis.Sweeps.front().ReferenceOhm = 12.5;
    analysis.Sweeps.push_back(analysis.Sweeps.front());
    analysis.Sweeps.back().Name = "x10 wide.s2p";
    // A port delay of -1.5e-10 s is expected as -150.0 ps.
    const std::vector<std::string> description = SweepDescription(analysis, -1.5e-10);
    EXPECT_EQ(description,
              (std::vector<std::string>{"Files: x10.s1p, x10 wide.s2p",
                                        "Fixture: series-through, port 1 to port 2 (S21), 12.5 "
                                        "\u03A9 on each side, port delay -150.0 ps"}));
    const FitTable table = MakeFitTable(analysis);
    const std::string text = FitTableText(table, description);
    // The header row is tab-separated and starts with an empty cell above the row names.
    EXPECT_EQ(text.substr(0, text.find("\nRm")),
              "Files: x10.s1p, x10 wide.s2p\n" + description[1] +
                  "\n\tFit\t\u00B1 1\u03C3\tFour-point\tDifference\t\u0394f, Hz");
    // FitOf leaves the uncertainties unset, so the ± cell here is empty, giving two adjacent tabs.
    EXPECT_NE(text.find("\nfs, Hz\t9999970.5\t\t10000000.0\t+2.95 ppm\t+29.5\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nRm, \u03A9\t31.16208\t\t37.39450\t+20.00 %\t\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(kCentreFrequencyNote), std::string::npos);
    // The verdict is the text's last line.
    EXPECT_EQ(text.substr(text.size() - 13), "Verdict: ok.\n");

    SweepAnalysis reflection = AnalysisOf(fit, std::nullopt);
    // In reflection with zero delay, the fixture line names only the port and S11, with no delay.
    EXPECT_EQ(SweepDescription(reflection, 0),
              (std::vector<std::string>{"File: x10.s1p",
                                        "Fixture: reflection, crystal at port 1 (S11)"}));
}

TEST(Messages, SentencesWithACapitalAndAFullStop) {
    // Sentence capitalises the first letter and adds a full stop unless the text already ends in
    // "." or "?".
    EXPECT_EQ(Sentence("the sweep holds no points"), "The sweep holds no points.");
    EXPECT_EQ(Sentence("Already."), "Already.");
    EXPECT_EQ(Sentence("why?"), "Why?");
    // A leading non-letter is left as it stands.
    EXPECT_EQ(Sentence("-45\u00B0 not reached"), "-45\u00B0 not reached.");
    EXPECT_EQ(Sentence(""), "");
    EXPECT_EQ(ReadErrorSentence("x.s1p:12: a one-port file holds no S21"),
              "In x.s1p, line 12: a one-port file holds no S21.");
    // The file name keeps its own colons. Only the last two colons split off the line number and
    // the message.
    EXPECT_EQ(ReadErrorSentence("C:\\a:b.s2p:3: bad"), "In C:\\a:b.s2p, line 3: bad.");
    // Text without a file-and-line prefix becomes a plain sentence.
    EXPECT_EQ(ReadErrorSentence("no file here"), "No file here.");
}

TEST(Messages, ALossyCrystalIsPointedToTheFit) {
    SweepAnalysis analysis;
    analysis.Points.Points[1] = {true, 12.9966e6, 90, 0};
    analysis.Points.Points[3] = {true, 13.011e6, 1e5, 0};
    analysis.Points.Error = "the series resistance is 90.00 ohm; points 1 and 3 don't exist";
    analysis.Points.Warnings = {"only 5 sweep points lie between the points"};
    analysis.Fit = FitOf(10e6, 90, 5e-15, 2e-12);
    // The expected messages are the points' error, a pointer to the fitted circuit, and the
    // warning, in that order.
    const std::vector<Message> messages = PointsMessages(analysis);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].Text, "The series resistance is 90.00 ohm; points 1 and 3 don't exist.");
    EXPECT_TRUE(messages[0].Error);
    EXPECT_NE(messages[1].Text.find("fitted circuit"), std::string::npos);
    EXPECT_EQ(messages[2].Text, "Only 5 sweep points lie between the points.");

    // So is a sweep whose point 2 lies in the noise; without a fit there is nothing to point
    // to; with all points, they were found.
    analysis.Points.Points[1].R = -1.5e6;
    EXPECT_EQ(PointsMessages(analysis).size(), 3u);
    // Once the fit has failed, the pointer message disappears and two messages remain.
    analysis.Fit.Status = FitStatus::NotConverged;
    EXPECT_EQ(PointsMessages(analysis).size(), 2u);
    analysis.Points.Error.clear();
    // With no points error, the first message reports all four points found.
    EXPECT_EQ(PointsMessages(analysis)[0].Text, "Measuring points 1 to 4 found.");
}

// The reader's notes go with the points' messages; the fit's findings stand by its table.
TEST(Messages, TellWhatTheReaderDid) {
    SweepAnalysis analysis;
    analysis.Points.Points = {MeasuringPoint{true, 1, 0, 0}, MeasuringPoint{true, 2, 0, 0},
                              MeasuringPoint{true, 3, 0, 0}, MeasuringPoint{true, 4, 0, 0}};
    analysis.Fit = FitOf(10e6, 15, 20e-15, 5e-12);
    analysis.Fit.Findings = {{"coarse", "only 2 points lie within the bandwidth"}};
    analysis.Notes = {{"x7.s1p", {"rounded-frequencies", "frequencies are printed to 10 Hz"}},
                      {"x7.s1p", {"coarse", "only 2 points lie within the bandwidth"}}};
    // The reader's "coarse" note repeats one of the fit's findings and does not appear, so two
    // messages remain.
    const std::vector<Message> messages = PointsMessages(analysis);
    ASSERT_EQ(messages.size(), 2u);
    // A reader's note is prefixed with its file name and is not an error.
    EXPECT_EQ(messages[1].Text, "In x7.s1p: frequencies are printed to 10 Hz.");
    EXPECT_FALSE(messages[1].Error);
}

TEST(Messages, ATwoPortFileReadInReflectionIsWarnedAbout) {
    std::vector<SweepFile> files(2);
    files[0].Name = "through.s2p";
    files[0].Data.Ports = 2;
    files[1].Name = "narrow.s1p";
    files[1].Data.Ports = 1;
    const std::vector<Message> warnings = FixtureWarnings(files, Fixture::Reflection);
    ASSERT_EQ(warnings.size(), 1u);
    // Only the two-port file is warned about in reflection, and the warning counts as an error.
    EXPECT_EQ(warnings[0].Text.substr(0, 33), "through.s2p holds two ports but i");
    EXPECT_TRUE(warnings[0].Error);
    // A series-through fixture uses both ports, so nothing is warned.
    EXPECT_TRUE(FixtureWarnings(files, Fixture::Series).empty());
    files[0].Data.parameter = Parameter::Z; // an impedance needs no fixture
    EXPECT_TRUE(FixtureWarnings(files, Fixture::Reflection).empty());
}

} // namespace
} // namespace quarvo::sweep
