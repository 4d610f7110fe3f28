// The stored samples: one editable text under a fixed header, its number format, the next sample
// number and the file it is saved to.
#pragma once

#include "calc/motional.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace quarvo {

// Fixed-point text of a finite value: its first 18 significant digits, then rounded half away
// from zero to `decimals` places; "0.000" (no sign) when nothing nonzero is left; scientific
// ("1.5E020") from 1e18 on, the exponent padded to at least `decimals` digits.
std::string FormatFixed(double value, int decimals, char decimalSeparator);

// The shortest text that reads back as the same double, with "." whatever the locale: plain or
// with an exponent ("1e-07", "1.5e+20"), whichever is shorter; "inf", "-inf", "nan" for the
// non-finite values.
std::string FormatShortest(double value);

// The separator between the fields of a row: "," under a "." decimal separator, ";" under any
// other.
char RowFieldSeparator(char decimalSeparator);

// One row without line break: the sample number, then fs, Rm, Cm, Lm, Q, fa, C0, separated by
// RowFieldSeparator(decimalSeparator).
std::string FormatSampleRow(const std::string& sampleNo, const TMotionalParameters& params,
                            char decimalSeparator);

// n of a sample-number text: 0 when empty or not a decimal integer (a lone sign included), its
// value within the int range, 2147483647 beyond it.
int SampleNumberValue(const std::string& text);

// The decimal text of SampleNumberValue(text) + 1.
std::string NextSampleNumber(const std::string& text);

// The "Export" folder beside the running executable; neither created nor checked.
std::string ExportFolder();

// A failed save; what() is the message for the user.
class TFileError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

class TSampleLog {
public:
    static constexpr const char* Header = "Sample #;fs;Rm;Cm;Lm;Q;fa;C0";

    // UTF-8, lines separated by CR LF.
    const std::string& Text() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }

    // Adds one line; when the user has removed the final line break, the row gets a line break
    // in front instead of behind.
    void Append(const std::string& row);

    // Reads the user's decimal separator anew and appends the row of these results.
    void AppendSample(const std::string& sampleNo, const TMotionalParameters& params);

    // Writes the text in the system code page. Throws TFileError.
    void SaveToFile(const std::string& path) const;

private:
    std::string m_text = std::string(Header) + "\r\n";
};

// The save chooser's settings; one instance lives with the main window, so after a failed save
// the full name chosen last is proposed again.
struct TSaveChooserSettings {
    std::string InitialDir; // ExportFolder(), set anew by SaveStored on each save
    std::string FileName = "Quarvo measurements";
    std::string Filter = "All files|*.*|All csv-files|*.csv";
    int FilterIndex = 2; // 1-based: "All csv-files"
    std::string DefaultExt = "csv";
    bool OverwritePrompt = false;
};

// The three window operations the save flow needs.
class TSaveStoredOperations {
public:
    virtual ~TSaveStoredOperations() = default;
    // The chosen full file name, or nullopt when the user cancels.
    virtual std::optional<std::string> ExecuteSaveChooser(TSaveChooserSettings& chooser) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void CloseMainWindow() = 0;
};

// The "Save stored" command. A TFileError from SaveToFile passes through; then nothing is shown
// and the window stays open.
void SaveStored(const TSampleLog& log, TSaveChooserSettings& chooser, TSaveStoredOperations& ops);

} // namespace quarvo
