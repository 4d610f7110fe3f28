// The saved file on Windows: the ANSI code page, the byte order mark rule, the safe replace and
// the system's reasons for a refused file.
#include "log/codepage.h"
#include "log/filesave.h"
#include "log/samplelog.h"

#include "tests/log/save_test_support.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <io.h>
#include <string>
#include <vector>

namespace quarvo {
namespace {

namespace fs = std::filesystem;
using namespace save_test;

std::wstring Wide(const std::string& utf8) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// The system's text for an error code as the message carries it: "Access denied." under Wine
// becomes "Access denied".
std::string Reason(DWORD error) {
    const std::string message = CannotCreateFileMessage("x", static_cast<int>(error));
    return message.substr(std::string("Cannot create file \"x\". ").size());
}

// Text, a character outside Latin, one with a best fit, the euro sign, a line without a break.
const std::string Mixed = "Quarz \xC3\xA4\xC3\x9F \xC2\xB5 \xE2\x82\xAC \xC4\x81 \xD0\x96\r\n7";

struct TCodePageCase {
    const char* CodePage;
    std::string Bytes;
};

class EncodeForAnsiCodePage : public ::testing::TestWithParam<TCodePageCase> {};

TEST_P(EncodeForAnsiCodePage, TakesBestFitThenTheDefaultCharacter) {
    EXPECT_EQ(EncodeForCodePage(Mixed, GetParam().CodePage), GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, EncodeForAnsiCodePage,
    ::testing::Values(
        // Western: the euro sign is 0x80, a macron a falls back to a, Cyrillic Zhe has none.
        TCodePageCase{"CP1252", "Quarz \xE4\xDF \xB5 \x80 a ?\r\n7"},
        // Cyrillic: Zhe exists, the German letters fall back to a and ss has none.
        TCodePageCase{"CP1251", "Quarz a? \xB5 \x88 a \xC6\r\n7"},
        TCodePageCase{"UTF-8", Bom + Mixed}, TCodePageCase{"CP65001", Bom + Mixed}),
    [](const auto& info) {
        std::string name = info.param.CodePage;
        std::erase(name, '-');
        return name;
    });

TEST(EncodeForAnsiCodePage, BrokenSequencesAndLongTexts) {
    EXPECT_EQ(EncodeForCodePage("a\xC3", "CP1252"), "a?");
    const std::string longText = std::string(100000, 'x') + "\xC3\xA4\xD0\x96";
    EXPECT_EQ(EncodeForCodePage(longText, "CP1252"), std::string(100000, 'x') + "\xE4?");
    EXPECT_EQ(EncodeForCodePage("", "CP1252"), "");
}

TEST(SystemCodePage, IsTheAnsiCodePage) {
    const UINT acp = GetACP();
    EXPECT_EQ(SystemCodePage(), acp == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(acp));
}

// The save follows the system's code page: Wine takes it from the locale it starts in, so ctest
// runs these also under a Cyrillic one.
TEST(SaveToFile, WritesTheAnsiCodePageWithoutByteOrderMark) {
    const test::TScratchFolder folder;
    const std::string path = folder / "log.csv";
    LogWith(Header + Mixed).SaveToFile(path);
    switch (GetACP()) {
    case 1252:
        EXPECT_EQ(test::ReadBytes(path), Header + "Quarz \xE4\xDF \xB5 \x80 a ?\r\n7");
        break;
    case 1251:
        EXPECT_EQ(test::ReadBytes(path), Header + "Quarz a? \xB5 \x88 a \xC6\r\n7");
        break;
    case CP_UTF8:
        EXPECT_EQ(test::ReadBytes(path), Bom + Header + Mixed);
        break;
    default:
        GTEST_SKIP() << "no expected bytes for code page " << GetACP();
    }
}

class SaveToFileWindows : public ::testing::Test {
protected:
    void ExpectRefused(const std::string& path, DWORD error) {
        const std::vector<std::string> before = m_folder.Names();
        EXPECT_EQ(SaveError(m_log, path), "Cannot create file \"" + path + "\". " + Reason(error));
        EXPECT_EQ(m_folder.Names(), before);
    }

    test::TScratchFolder m_folder;
    const TSampleLog m_log = LogWith(Header + "1,2.000\r\n");
};

TEST_F(SaveToFileWindows, ReasonsEndWithoutFullStopOrBlank) {
    for (const DWORD error : {ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION,
                              ERROR_INVALID_NAME, ERROR_DISK_FULL}) {
        const std::string reason = Reason(error);
        ASSERT_FALSE(reason.empty()) << error;
        EXPECT_NE(reason.back(), '.') << reason;
        EXPECT_NE(reason.back(), ' ') << reason;
        EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    }
}

TEST_F(SaveToFileWindows, NewFileHoldsExactlyTheBytes) {
    const std::string path = m_folder / "log.csv";
    WriteFileBytes(path, "a\r\nb\r\n");
    EXPECT_EQ(test::ReadBytes(path), "a\r\nb\r\n");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"log.csv"});
}

TEST_F(SaveToFileWindows, ReplacesAnExistingFileKeepingItsAttributes) {
    const std::string path = m_folder / "log.csv";
    test::WriteBytes(path, std::string(100000, 'z'));
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_ARCHIVE));
    WriteFileBytes(path, "new\r\n");
    EXPECT_EQ(test::ReadBytes(path), "new\r\n");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"log.csv"});
    EXPECT_TRUE(GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(SaveToFileWindows, NonAsciiNames) {
    // "Prüfung Ж.csv" in a folder "Maß": the path is UTF-8 text, as the window passes it.
    fs::create_directory(m_folder.Path() / fs::path(u8"Ma\u00DF"));
    const std::string path = m_folder.Path().string() + "\\Ma\xC3\x9F\\Pr\xC3\xBC"
                                                        "fung \xD0\x96.csv";
    WriteFileBytes(path, "x\r\n");
    const fs::path wide =
        m_folder.Path() / fs::path(u8"Ma\u00DF") / fs::path(u8"Pr\u00FCfung \u0416.csv");
    ASSERT_TRUE(fs::exists(wide));
    EXPECT_EQ(fs::file_size(wide), 3u);
    const std::string missing = m_folder.Path().string() + "\\\xD0\x96\\log.csv";
    EXPECT_EQ(SaveError(m_log, missing),
              "Cannot create file \"" + missing + "\". " + Reason(ERROR_PATH_NOT_FOUND));
}

TEST_F(SaveToFileWindows, MissingFolder) {
    ExpectRefused(m_folder / "Export\\log.csv", ERROR_PATH_NOT_FOUND);
}

TEST_F(SaveToFileWindows, TargetIsAFolder) {
    fs::create_directory(m_folder / "log.csv");
    ExpectRefused(m_folder / "log.csv", ERROR_ACCESS_DENIED);
}

TEST_F(SaveToFileWindows, NameNotAllowed) {
    ExpectRefused(m_folder / "log?.csv", ERROR_INVALID_NAME);
}

TEST_F(SaveToFileWindows, ReadOnlyFileStaysUntouched) {
    const std::string path = m_folder / "log.csv";
    test::WriteBytes(path, Earlier);
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    ExpectRefused(path, ERROR_ACCESS_DENIED);
    SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::ReadBytes(path), Earlier);
}

TEST_F(SaveToFileWindows, FileLockedByAnotherProgramStaysUntouched) {
    const std::string path = m_folder / "log.csv";
    test::WriteBytes(path, Earlier);
    // Open without sharing, as a spreadsheet program holds a file it shows.
    const HANDLE holder = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ExpectRefused(path, ERROR_SHARING_VIOLATION);
    CloseHandle(holder);
    EXPECT_EQ(test::ReadBytes(path), Earlier);
}

TEST_F(SaveToFileWindows, DeviceIsWrittenInPlace) {
    WriteFileBytes("NUL", "discarded\r\n");
}

} // namespace
} // namespace quarvo
