/*
 * Tests the sample log: how a result row is formatted under each separator, the rules for
 * appending rows to text the user may have edited, and how sample numbers are read and
 * incremented. It also checks that the separator is taken from the locale at append time, the
 * export folder's path, and the save flow. The save tests drive SaveStored through
 * TRecordingOperations, which logs each window call in order and answers the file chooser with a
 * preset path or with none. A scratch folder receives the saved file.
 */
#include "log/samplelog.h"

#include "log/codepage.h"

#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace quarvo {
namespace {

// Every line of the log ends in CR LF. The header's columns are separated by semicolons whichever
// separator the rows use.
const std::string Header = "Sample #;fs;Rm;Cm;Lm;Q;fa;C0\r\n";

// The results of the main window's default measuring points.
TMotionalParameters DefaultResults() {
    // The five measuring points are fixed, and the calculation must report cfNone; the expected
    // rows below are the formatted results of these points.
    const TMeasuringPoints points{12.99625, 12.996948, 31.16422, 12.996597, 13.010974};
    TMotionalParameters params;
    TCalcDiagnostics diagnostics;
    EXPECT_EQ(CalculateMotionalParameters(points, params, diagnostics), cfNone);
    return params;
}

TEST(FormatSampleRow, DefaultResultsUnderBothSeparators) {
    const TMotionalParameters params = DefaultResults();
    // A point decimal separator puts commas between fields and a comma separator puts semicolons,
    // so the two never clash.
    EXPECT_EQ(FormatSampleRow("1", params, "."),
              "1,12996599.000,31.164,5.014,29.907,78367.0,13010974.000,2.265");
    EXPECT_EQ(FormatSampleRow("1", params, ","),
              "1;12996599,000;31,164;5,014;29,907;78367,0;13010974,000;2,265");
}

TEST(FormatSampleRow, CopiesTheSampleNumberAndFormatsEachField) {
    // fs, Rm, Cm, Lm, Q, fa, C0 in the order of the header; Q with one decimal.
    const TMotionalParameters params{-20.5, 26.5258245, 0.0954929, 1e8, 3000.25, 1.5e20, -0.0004};
    // The row's first value field shows the fourth aggregate value (1e8) and the second field
    // shows the first (-20.5), so the aggregate order is not the column order. 3000.25 shows as
    // 3000.3 and -0.0004 as 0.000 with no sign. The sample number is copied as given, even when
    // empty.
    EXPECT_EQ(FormatSampleRow("007", params, "."),
              "007,100000000.000,-20.500,26.526,0.095,3000.3,1.5E020,0.000");
    EXPECT_EQ(FormatSampleRow("", params, ","),
              ";100000000,000;-20,500;26,526;0,095;3000,3;1,5E020;0,000");
    EXPECT_EQ(FormatSampleRow("-", TMotionalParameters{}, "."),
              "-,0.000,0.000,0.000,0.000,0.0,0.000,0.000");
}

TEST(TSampleLog, StartsWithTheHeaderLine) {
    EXPECT_EQ(TSampleLog().Text(), Header);
}

struct TAppendCase {
    const char* Name;
    std::string Before;
    std::vector<std::string> Rows;
    std::string After;
};

class AppendRule : public ::testing::TestWithParam<TAppendCase> {};

TEST_P(AppendRule, KeepsTheUsersEdits) {
    TSampleLog log;
    log.SetText(GetParam().Before);
    for (const std::string& row : GetParam().Rows)
        log.Append(row);
    EXPECT_EQ(log.Text(), GetParam().After);
}

// A row is followed by CR LF when the text is empty or ends in CR LF. Otherwise the row is
// preceded by CR LF with none after it, so NoFinalBreak ends without a break. A bare LF does not
// count as a line end, and an empty row still adds its CR LF.
INSTANTIATE_TEST_SUITE_P(
    Edits, AppendRule,
    ::testing::Values(TAppendCase{"Untouched", Header, {"r1", "r2"}, Header + "r1\r\nr2\r\n"},
                      TAppendCase{"Emptied", "", {"r1"}, "r1\r\n"},
                      TAppendCase{"NoFinalBreak", "Sample", {"r1", "r2"}, "Sample\r\nr1\r\nr2"},
                      TAppendCase{
                          "TrailingEmptyLine", Header + "\r\n", {"r1"}, Header + "\r\nr1\r\n"},
                      TAppendCase{"BareLineFeed", "a\n", {"r1"}, "a\n\r\nr1"},
                      TAppendCase{"EmptyRow", Header, {""}, Header + "\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TNextCase {
    const char* Text;
    const char* Next;
};

class NextSampleNumberRule : public ::testing::TestWithParam<TNextCase> {};

TEST_P(NextSampleNumberRule, GivesTheFollowingNumber) {
    EXPECT_EQ(NextSampleNumber(GetParam().Text), GetParam().Next) << '"' << GetParam().Text << '"';
}

// Text that is an optional sign followed only by ASCII digits is read as a number. Anything else,
// including spaces, a decimal point, two signs or non-ASCII bytes, reads as 0 and gives 1. Leading
// zeros are dropped (007 gives 8) and -0 gives 1. Values past the int range read as INT_MAX, so
// their next number is 2147483648 whatever their sign.
INSTANTIATE_TEST_SUITE_P(
    Texts, NextSampleNumberRule,
    ::testing::Values(
        TNextCase{"1", "2"}, TNextCase{"007", "8"}, TNextCase{"+7", "8"}, TNextCase{"-1", "0"},
        TNextCase{"", "1"}, TNextCase{"-", "1"}, TNextCase{"+", "1"}, TNextCase{"999", "1000"},
        TNextCase{"0", "1"}, TNextCase{"-0", "1"}, TNextCase{"-5", "-4"},
        TNextCase{"2147483646", "2147483647"}, TNextCase{"2147483647", "2147483648"},
        TNextCase{"2147483648", "2147483648"}, TNextCase{"99999999999999999999999", "2147483648"},
        TNextCase{"-2147483648", "-2147483647"}, TNextCase{"-2147483649", "2147483648"},
        TNextCase{"0000000000000000000000012", "13"}, TNextCase{" 1", "1"}, TNextCase{"1 ", "1"},
        TNextCase{"1a", "1"}, TNextCase{"1.5", "1"}, TNextCase{"--1", "1"}, TNextCase{"+-1", "1"},
        TNextCase{"\xD9\xA1", "1"}));

TEST(SampleNumberValue, ClampsBeyondTheIntRange) {
    // Both int limits read exactly. A value below INT_MIN clamps to INT_MAX, not INT_MIN, which
    // matches the 2147483648 that -2147483649 gives as its next number.
    EXPECT_EQ(SampleNumberValue("-2147483648"), INT_MIN);
    EXPECT_EQ(SampleNumberValue("2147483647"), INT_MAX);
    EXPECT_EQ(SampleNumberValue("-99999999999"), INT_MAX);
    EXPECT_EQ(SampleNumberValue("-"), 0);
}

struct TLocaleRowCase {
    const char* Locale;
    std::string Row;
};

// The row that DefaultResults gives under a decimal comma: semicolons between fields, commas
// inside numbers.
const std::string CommaRow = "1;12996599,000;31,164;5,014;29,907;78367,0;13010974,000;2,265";

// The decimal-comma row with another separator in place of the comma.
std::string WithSeparator(const std::string& separator) {
    // Only the commas are replaced, so the field semicolons stay, and the new separator may be
    // several bytes long.
    std::string row;
    for (const char c : CommaRow)
        row += c == ',' ? separator : std::string(1, c);
    return row;
}

class AppendSampleLocale : public ::testing::TestWithParam<TLocaleRowCase> {};

TEST_P(AppendSampleLocale, ReadsTheSeparatorOfTheUsersLocale) {
    const auto locale = test::PinLocale(GetParam().Locale);
    TSampleLog log;
    log.AppendSample("1", DefaultResults());
    EXPECT_EQ(log.Text(), Header + GetParam().Row + "\r\n");
}

// A point decimal separator gives comma-separated fields; the comma and the non-ASCII separator
// both give semicolons.
INSTANTIATE_TEST_SUITE_P(
    Locales, AppendSampleLocale,
    ::testing::Values(
        TLocaleRowCase{"en_US.UTF-8",
                       "1,12996599.000,31.164,5.014,29.907,78367.0,13010974.000,2.265"},
        TLocaleRowCase{"de_DE.UTF-8", CommaRow},
        // U+066B ARABIC DECIMAL SEPARATOR, not ASCII, and not "." either: fields take ";".
        TLocaleRowCase{"ps_AF.UTF-8", WithSeparator("\xD9\xAB")},
        TLocaleRowCase{"C", "1,12996599.000,31.164,5.014,29.907,78367.0,13010974.000,2.265"}));

TEST(AppendSample, FollowsALocaleChangeWhileRunning) {
    // The separator is read at each AppendSample, not when the log is made, so the two rows in one
    // log use different separators. The braces end each pinned locale object before the next one
    // is made.
    TSampleLog log;
    {
        const auto locale = test::PinLocale("de_DE.UTF-8");
        log.AppendSample("1", TMotionalParameters{1.5, 0, 0, 0, 0, 0, 0});
    }
    {
        const auto locale = test::PinLocale("en_US.UTF-8");
        log.AppendSample("2", TMotionalParameters{1.5, 0, 0, 0, 0, 0, 0});
    }
    EXPECT_EQ(log.Text(), Header + "1;0,000;1,500;0,000;0,000;0,0;0,000;0,000\r\n" +
                              "2,0.000,1.500,0.000,0.000,0.0,0.000,0.000\r\n");
}

TEST(ExportFolder, IsTheExportFolderBesideTheExecutable) {
#ifdef _WIN32
    // A Windows path with back slashes, such as Z:\work\build\tests\log\Export under Wine.
    const std::string folder = ExportFolder();
    // Dropping the last seven characters removes the backslash and Export, leaving the parent
    // folder to compare with the test binary folder.
    ASSERT_TRUE(folder.ends_with("\\Export")) << folder;
    EXPECT_EQ(folder.find('/'), std::string::npos) << folder;
    EXPECT_TRUE(
        std::filesystem::equivalent(folder.substr(0, folder.size() - 7), QUARVO_TEST_BINARY_DIR))
        << folder;
#else
    // ExportFolder is expected in canonical form, so the binary folder is resolved the same way
    // before /Export is appended.
    const std::filesystem::path binaryFolder = std::filesystem::canonical(QUARVO_TEST_BINARY_DIR);
    EXPECT_EQ(ExportFolder(), binaryFolder.string() + "/Export");
#endif
}

// Records the window operations in the order they happen.
class TRecordingOperations : public TSaveStoredOperations {
public:
    // What the chooser returns: left empty it stands for a cancelled chooser, set to a path it
    // stands for a chosen file.
    std::optional<std::string> Answer;
    std::vector<std::string> Calls;
    // A copy of the settings taken at the moment of the chooser call.
    TSaveChooserSettings Seen;

    std::optional<std::string> ExecuteSaveChooser(TSaveChooserSettings& chooser) override {
        Calls.push_back("chooser");
        Seen = chooser;
        return Answer;
    }
    void ShowMessage(const std::string& text) override { Calls.push_back("message: " + text); }
    void CloseMainWindow() override { Calls.push_back("close"); }
};

class SaveStoredFlow : public ::testing::Test {
protected:
    // Members are built in declaration order, so the locale is pinned before anything else and its
    // object is destroyed last.
    test::TPinnedLocale m_locale = test::PinLocale("en_US.UTF-8");
    test::TScratchFolder m_folder;
    TSampleLog m_log;
    TSaveChooserSettings m_chooser;
    TRecordingOperations m_ops;
};

TEST_F(SaveStoredFlow, OpensTheChooserWithItsSettings) {
    // The earlier initial folder is expected to be replaced by the export folder.
    m_chooser.InitialDir = "/somewhere/else";
    SaveStored(m_log, m_chooser, m_ops);
    EXPECT_EQ(m_ops.Seen.InitialDir, ExportFolder());
    EXPECT_EQ(m_ops.Seen.FileName, "Quarvo measurements");
    EXPECT_EQ(m_ops.Seen.Filter, "All files|*.*|All csv-files|*.csv");
    EXPECT_EQ(m_ops.Seen.FilterIndex, 2);
    EXPECT_EQ(m_ops.Seen.DefaultExt, "csv");
    EXPECT_FALSE(m_ops.Seen.OverwritePrompt);
}

TEST_F(SaveStoredFlow, CancelDoesNothing) {
    // With no Answer the chooser counts as cancelled: there is no message and no close, the
    // proposed name is unchanged, and no file appears in the scratch folder.
    SaveStored(m_log, m_chooser, m_ops);
    EXPECT_EQ(m_ops.Calls, std::vector<std::string>{"chooser"});
    EXPECT_EQ(m_chooser.FileName, "Quarvo measurements");
    EXPECT_TRUE(m_folder.Names().empty());
}

TEST_F(SaveStoredFlow, SavesThenReportsThenCloses) {
    m_ops.Answer = m_folder / "series.csv";
    m_log.AppendSample("1", DefaultResults());
    SaveStored(m_log, m_chooser, m_ops);
    // The message comes only after the file is written, and the window closes last.
    EXPECT_EQ(m_ops.Calls, (std::vector<std::string>{
                               "chooser", "message: File saved to Export folder", "close"}));
    // The byte order mark only where the system's code page is UTF-8 (not in Wine's 1252).
    const std::string bom = IsUtf8CodePage(SystemCodePage()) ? "\xEF\xBB\xBF" : "";
    // Fields use commas because the fixture pins en_US.UTF-8.
    EXPECT_EQ(test::ReadBytes(m_folder / "series.csv"),
              bom + Header + "1,12996599.000,31.164,5.014,29.907,78367.0,13010974.000,2.265\r\n");
}

TEST_F(SaveStoredFlow, FailedSaveShowsNothingAndProposesTheNameAgain) {
    // A path inside a missing folder makes the write fail. TFileError leaves SaveStored before any
    // message or close, and the chosen path stays in the settings, so the next chooser proposes
    // it.
    m_ops.Answer = m_folder / "missing/series.csv";
    EXPECT_THROW(SaveStored(m_log, m_chooser, m_ops), TFileError);
    EXPECT_EQ(m_ops.Calls, std::vector<std::string>{"chooser"});
    EXPECT_EQ(m_chooser.FileName, *m_ops.Answer);

    EXPECT_THROW(SaveStored(m_log, m_chooser, m_ops), TFileError);
    EXPECT_EQ(m_ops.Seen.FileName, *m_ops.Answer);
}

} // namespace
} // namespace quarvo
