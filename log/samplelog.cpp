/*
 * Builds the sample log and saves it. Rows are formatted with the user's decimal separator and
 * joined in TSampleLog with CRLF breaks. On save, the text is converted to the system code page
 * and passed to WriteFileBytes, which throws TFileError on failure. SaveStored runs the save
 * chooser from the Export folder beside the executable.
 */
#include "log/samplelog.h"

#include "calc/regional.h"
#include "log/codepage.h"
#include "log/filesave.h"

#include <charconv>
#include <climits>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quarvo {

// Any decimal mark other than '.' gets ';', so a ',' decimal never clashes with the field
// separator.
char RowFieldSeparator(char decimalSeparator) {
    return decimalSeparator == '.' ? ',' : ';';
}

// Row layout: sample number, then fs, Rm, Cm, Lm, Q, fa and C0, each with three decimals except Q,
// which has one.
std::string FormatSampleRow(const std::string& sampleNo, const TMotionalParameters& params,
                            char decimalSeparator) {
    const char fieldSeparator = RowFieldSeparator(decimalSeparator);
    std::string row = sampleNo;
    for (const auto& [value, decimals] : {std::pair{params.fs, 3},
                                          {params.Rm, 3},
                                          {params.Cm, 3},
                                          {params.Lm, 3},
                                          {params.Q, 1},
                                          {params.fa, 3},
                                          {params.C0, 3}}) {
        row += fieldSeparator;
        row += FormatFixed(value, decimals, decimalSeparator);
    }
    return row;
}

// Only an optional sign followed by decimal digits counts; any other text, including an empty or
// sign-only one, gives 0. Out of range of either sign gives INT_MAX: -2147483649 does, while
// -2147483648 stays INT_MIN.
int SampleNumberValue(const std::string& text) {
    std::size_t position = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        position = 1;
    if (position == text.size())
        return 0;
    const bool negative = text[0] == '-';
    // Large enough to tell every out-of-range text, however long, from the int range.
    std::int64_t magnitude = 0;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c < '0' || c > '9')
            return 0;
        // Accumulation stops once the value passes INT_MAX + 1, so a long run of digits cannot
        // overflow the int64 but still ends out of range.
        if (magnitude <= std::int64_t{INT_MAX} + 1)
            magnitude = magnitude * 10 + (c - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return value < INT_MIN || value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Adds one in 64 bits, so INT_MAX gives 2147483648 instead of wrapping; a non-number continues at
// 1.
std::string NextSampleNumber(const std::string& text) {
    char buf[24];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, std::int64_t{SampleNumberValue(text)} + 1);
    return std::string(buf, result.ptr);
}

std::string ExportFolder() {
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.find_last_of(L"\\/") + 1);
    path += L"Export";
    const int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string folder(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), folder.data(), size,
                        nullptr, nullptr);
    return folder;
#else
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return "Export"; // no procfs: relative to the working folder
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.rfind('/') + 1);
    return path + "Export";
#endif
}

// While the text ends in CRLF, each row gets its own trailing break. Otherwise the break goes
// before the row and none after, so rows stay separated.
void TSampleLog::Append(const std::string& row) {
    if (m_text.empty() || m_text.ends_with("\r\n")) {
        m_text += row;
        m_text += "\r\n";
    } else {
        m_text += "\r\n";
        m_text += row;
    }
}

void TSampleLog::AppendSample(const std::string& sampleNo, const TMotionalParameters& params) {
    Append(FormatSampleRow(sampleNo, params, UserDecimalSeparator()));
}

void TSampleLog::SaveToFile(const std::string& path) const {
    WriteFileBytes(path, EncodeForCodePage(m_text, SystemCodePage()));
}

void SaveStored(const TSampleLog& log, TSaveChooserSettings& chooser, TSaveStoredOperations& ops) {
    chooser.InitialDir = ExportFolder();
    const std::optional<std::string> fileName = ops.ExecuteSaveChooser(chooser);
    if (!fileName)
        return;
    // Proposed again should the save fail.
    chooser.FileName = *fileName;
    // A throw here skips the success message and window close, and FileName is then proposed
    // again.
    log.SaveToFile(*fileName);
    ops.ShowMessage("File saved to Export folder");
    ops.CloseMainWindow();
}

} // namespace quarvo
