#include "log/codepage.h"
#include "log/filesave.h"
#include "log/samplelog.h"

#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iconv.h>
#include <linux/fs.h>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarvo {
namespace {

namespace fs = std::filesystem;

const std::string Header = "Sample #;fs;Rm;Cm;Lm;Q;fa;C0\r\n";
const std::string Bom = "\xEF\xBB\xBF";
const std::string Earlier = "earlier content\r\nkept byte for byte\r\n";

TSampleLog LogWith(const std::string& text) {
    TSampleLog log;
    log.SetText(text);
    return log;
}

std::string SaveError(const TSampleLog& log, const std::string& path) {
    try {
        log.SaveToFile(path);
    } catch (const TFileError& error) {
        return error.what();
    }
    return "no error";
}

mode_t Permissions(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

struct TCodePageCase {
    const char* LcAll;
    const char* LcCtype;
    const char* Lang;
    const char* CodePage;
};

class SystemCodePageOf : public ::testing::TestWithParam<TCodePageCase> {};

TEST_P(SystemCodePageOf, IsTheCharacterSetOfTheUsersLocale) {
    const TCodePageCase& c = GetParam();
    const test::TScopedEnvironment environment{
        {"LC_ALL", c.LcAll}, {"LC_CTYPE", c.LcCtype}, {"LANG", c.Lang}, {"LOCPATH", nullptr}};
    EXPECT_EQ(SystemCodePage(), c.CodePage);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, SystemCodePageOf,
    ::testing::Values(TCodePageCase{"en_US.UTF-8", nullptr, nullptr, "UTF-8"},
                      TCodePageCase{"de_DE", nullptr, nullptr, "ISO-8859-1"},
                      TCodePageCase{"de_DE", "en_US.UTF-8", "en_US.UTF-8", "ISO-8859-1"},
                      TCodePageCase{nullptr, "de_DE", "en_US.UTF-8", "ISO-8859-1"},
                      TCodePageCase{"", "", "de_DE", "ISO-8859-1"},
                      TCodePageCase{nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
                      TCodePageCase{"xx_NOWHERE.UTF-8", nullptr, nullptr, "ANSI_X3.4-1968"}));

TEST(SaveToFile, Utf8LocaleWritesTheByteOrderMarkAndTheTextUnchanged) {
    const auto locale = test::PinLocale("en_US.UTF-8");
    const test::TScratchFolder folder;
    for (const std::string& text :
         {Header + "1,2.000\r\n", Header + "µ Ж € “x”\r\nno break", std::string()}) {
        LogWith(text).SaveToFile(folder / "log.csv");
        EXPECT_EQ(test::ReadBytes(folder / "log.csv"), Bom + text);
    }
}

// Whether the C library can convert UTF-8 into the code page; under qemu-user the target's
// conversion modules are missing.
bool CanConvertTo(const char* codePage) {
    const iconv_t converter = iconv_open(codePage, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(converter);
    return true;
}

// A single-byte locale built for the tests, so they need no locale installed beforehand.
class SingleByteLocale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        m_folder = new test::TScratchFolder;
        const std::string command = "localedef -i de_DE -f ISO-8859-1 '" +
                                    (*m_folder / "qq_QQ.ISO-8859-1") + "' >/dev/null 2>&1";
        m_built = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete m_folder;
        m_folder = nullptr;
    }
    void SetUp() override {
        if (!m_built)
            GTEST_SKIP() << "localedef could not build an ISO-8859-1 locale from de_DE";
    }

    static inline test::TScratchFolder* m_folder = nullptr;
    static inline bool m_built = false;
    const test::TScopedEnvironment m_locale =
        test::PinLocale("qq_QQ.ISO-8859-1", m_folder->Path().c_str());
    test::TScratchFolder m_target;
};

TEST_F(SingleByteLocale, IsTheCodePage) {
    EXPECT_EQ(SystemCodePage(), "ISO-8859-1");
}

TEST_F(SingleByteLocale, WritesLatin1BytesWithBestFitAndQuestionMarks) {
    if (!CanConvertTo("ISO-8859-1"))
        GTEST_SKIP() << "the C library has no conversion into ISO-8859-1";
    // ä ß µ exist in ISO-8859-1; € has the best fit "EUR"; Ж has none.
    const TSampleLog log = LogWith(Header + "Quarz \xC3\xA4\xC3\x9F \xC2\xB5 \xE2\x82\xAC"
                                            "1 \xD0\x96\r\n7");
    log.SaveToFile(m_target / "log.csv");
    EXPECT_EQ(test::ReadBytes(m_target / "log.csv"), Header + "Quarz \xE4\xDF \xB5 EUR1 ?\r\n7");
}

TEST_F(SingleByteLocale, EmptyLogGivesAnEmptyFile) {
    LogWith("").SaveToFile(m_target / "log.csv");
    EXPECT_TRUE(fs::exists(m_target / "log.csv"));
    EXPECT_EQ(test::ReadBytes(m_target / "log.csv"), "");
}

TEST(EncodeForCodePage, LongTextsAndBrokenSequences) {
    if (!CanConvertTo("ISO-8859-1"))
        GTEST_SKIP() << "the C library has no conversion into ISO-8859-1";
    const auto locale = test::PinLocale("de_DE");
    // Longer than any conversion buffer, with an unmappable character at the far end.
    const std::string longText = std::string(100000, 'x') + "\xC3\xA4\xD0\x96";
    EXPECT_EQ(EncodeForCodePage(longText, "ISO-8859-1"), std::string(100000, 'x') + "\xE4?");
    // A cut-off sequence at the end is one unrepresentable character.
    EXPECT_EQ(EncodeForCodePage("a\xC3", "ISO-8859-1"), "a?");
    EXPECT_EQ(EncodeForCodePage("a\xE2\x82", "UTF-8"), Bom + "a\xE2\x82");
}

class SaveToFileErrors : public ::testing::Test {
protected:
    void ExpectRefused(const std::string& path, const std::string& reason) {
        const std::vector<std::string> before = m_folder.Names();
        EXPECT_EQ(SaveError(m_log, path), "Cannot create file \"" + path + "\". " + reason);
        EXPECT_EQ(m_folder.Names(), before);
    }

    const test::TScopedEnvironment m_locale = test::PinLocale("en_US.UTF-8");
    test::TScratchFolder m_folder;
    const TSampleLog m_log = LogWith(Header + "1,2.000\r\n");
};

TEST_F(SaveToFileErrors, MissingFolder) {
    ExpectRefused(m_folder / "Export/log.csv", "No such file or directory");
}

TEST_F(SaveToFileErrors, ParentIsAFile) {
    test::WriteBytes(m_folder / "file", Earlier);
    ExpectRefused(m_folder / "file/log.csv", "Not a directory");
    EXPECT_EQ(test::ReadBytes(m_folder / "file"), Earlier);
}

TEST_F(SaveToFileErrors, TargetIsAFolder) {
    fs::create_directory(m_folder / "log.csv");
    ExpectRefused(m_folder / "log.csv", "Is a directory");
}

TEST_F(SaveToFileErrors, SymbolicLinkLoop) {
    fs::create_symlink("b", m_folder / "a");
    fs::create_symlink("a", m_folder / "b");
    ExpectRefused(m_folder / "a", "Too many levels of symbolic links");
}

TEST_F(SaveToFileErrors, WriteFailureOnADevice) {
    EXPECT_EQ(SaveError(m_log, "/dev/full"), "Stream write error");
}

// Makes a file or folder refuse writing for as long as it lives: by its mode for an ordinary
// user, by the immutable attribute for root, whom modes do not stop.
class TWriteProtection {
public:
    explicit TWriteProtection(const std::string& path) : m_path(path) {
        if (geteuid() != 0) {
            m_mode = Permissions(path);
            m_active = chmod(path.c_str(), m_mode & ~0222) == 0;
            Reason = "Permission denied";
        } else {
            m_active = SetImmutable(true);
            Reason = "Operation not permitted";
        }
    }
    ~TWriteProtection() {
        if (!m_active)
            return;
        if (geteuid() != 0)
            chmod(m_path.c_str(), m_mode);
        else
            SetImmutable(false);
    }
    TWriteProtection(const TWriteProtection&) = delete;
    TWriteProtection& operator=(const TWriteProtection&) = delete;

    bool Active() const { return m_active; }
    std::string Reason;

private:
    bool SetImmutable(bool on) {
        const int fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }

    std::string m_path;
    mode_t m_mode = 0;
    bool m_active = false;
};

TEST_F(SaveToFileErrors, ReadOnlyTargetStaysUntouched) {
    const std::string path = m_folder / "log.csv";
    test::WriteBytes(path, Earlier);
    {
        const TWriteProtection protection(path);
        if (!protection.Active())
            GTEST_SKIP() << "running as root on a file system without the immutable attribute, "
                            "so no file refuses writing here";
        ExpectRefused(path, protection.Reason);
    }
    EXPECT_EQ(test::ReadBytes(path), Earlier);
}

TEST(SaveToFile, WritableFileInAFolderThatRefusesNewFilesIsWrittenInPlace) {
    const auto locale = test::PinLocale("en_US.UTF-8");
    const test::TScratchFolder folder;
    const std::string path = folder / "log.csv";
    test::WriteBytes(path, Earlier);
    {
        const TWriteProtection protection(folder.Path().string());
        if (!protection.Active())
            GTEST_SKIP() << "running as root on a file system without the immutable attribute, "
                            "so no folder refuses new files here";
        LogWith("new\r\n").SaveToFile(path);
    }
    EXPECT_EQ(test::ReadBytes(path), Bom + "new\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"log.csv"});
}

class SaveReplacesFile : public ::testing::Test {
protected:
    const test::TScopedEnvironment m_locale = test::PinLocale("en_US.UTF-8");
    test::TScratchFolder m_folder;
    const std::string m_text = Header + "1,12996599.000\r\n";
};

TEST_F(SaveReplacesFile, ExistingFileWithoutQuestionKeepingItsPermissions) {
    const std::string path = m_folder / "log.csv";
    test::WriteBytes(path, std::string(100000, 'z'));
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    LogWith(m_text).SaveToFile(path);
    EXPECT_EQ(test::ReadBytes(path), Bom + m_text);
    EXPECT_EQ(Permissions(path), 0604);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"log.csv"});
}

TEST_F(SaveReplacesFile, NewFileGetsTheUsualPermissions) {
    const mode_t mask = umask(022);
    LogWith(m_text).SaveToFile(m_folder / "log.csv");
    umask(mask);
    EXPECT_EQ(Permissions(m_folder / "log.csv"), 0644);
}

TEST_F(SaveReplacesFile, FollowsSymbolicLinks) {
    fs::create_directory(m_folder / "data");
    test::WriteBytes(m_folder / "data/target.csv", Earlier);
    fs::create_symlink("data/target.csv", m_folder / "relative");
    fs::create_symlink(m_folder / "relative", m_folder / "absolute");
    fs::create_symlink("data/new.csv", m_folder / "dangling");

    LogWith(m_text).SaveToFile(m_folder / "absolute");
    EXPECT_TRUE(fs::is_symlink(m_folder / "absolute"));
    EXPECT_TRUE(fs::is_symlink(m_folder / "relative"));
    EXPECT_EQ(test::ReadBytes(m_folder / "data/target.csv"), Bom + m_text);

    LogWith("2\r\n").SaveToFile(m_folder / "dangling");
    EXPECT_TRUE(fs::is_symlink(m_folder / "dangling"));
    EXPECT_EQ(test::ReadBytes(m_folder / "data/new.csv"), Bom + "2\r\n");
    EXPECT_EQ(m_folder.Names(),
              (std::vector<std::string>{"absolute", "dangling", "data", "relative"}));
}

// Injected writers: each lets a budget of bytes through, then behaves as its name says.
std::size_t writeBudget = 0;

ssize_t FailsWhenBudgetIsSpent(int fd, const void* data, std::size_t size) {
    if (writeBudget == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, data, std::min(size, writeBudget));
    writeBudget -= static_cast<std::size_t>(written);
    return written;
}

ssize_t WritesNothingWhenBudgetIsSpent(int fd, const void* data, std::size_t size) {
    if (writeBudget == 0)
        return 0;
    const ssize_t written = ::write(fd, data, std::min(size, writeBudget));
    writeBudget -= static_cast<std::size_t>(written);
    return written;
}

ssize_t OneBytePerCall(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, std::min<std::size_t>(size, 1));
}

struct TFailingWrite {
    const char* Name;
    TWriteFunction Write;
    std::size_t Budget;
};

class FailedSaveKeepsTheEarlierFile : public ::testing::TestWithParam<TFailingWrite> {
protected:
    test::TScratchFolder m_folder;
    const std::string m_text = std::string(50000, 'n');
};

TEST_P(FailedSaveKeepsTheEarlierFile, ByteForByte) {
    const std::string path = m_folder / "log.csv";
    test::WriteBytes(path, Earlier);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    writeBudget = GetParam().Budget;
    try {
        WriteFileBytes(path, m_text, GetParam().Write);
        ADD_FAILURE() << "the save succeeded";
    } catch (const TFileError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    EXPECT_EQ(test::ReadBytes(path), Earlier);
    EXPECT_EQ(Permissions(path), 0640);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"log.csv"});
}

TEST_P(FailedSaveKeepsTheEarlierFile, AndCreatesNoNewOne) {
    writeBudget = GetParam().Budget;
    EXPECT_THROW(WriteFileBytes(m_folder / "log.csv", m_text, GetParam().Write), TFileError);
    EXPECT_TRUE(m_folder.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FailedSaveKeepsTheEarlierFile,
    ::testing::Values(TFailingWrite{"DiskFullAtOnce", FailsWhenBudgetIsSpent, 0},
                      TFailingWrite{"DiskFullMidway", FailsWhenBudgetIsSpent, 20000},
                      TFailingWrite{"NothingWrittenMidway", WritesNothingWhenBudgetIsSpent, 4096}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WriteFileBytes, ContinuesPartialWrites) {
    const test::TScratchFolder folder;
    const std::string bytes = "a partial write is continued\r\n";
    WriteFileBytes(folder / "log.csv", bytes, OneBytePerCall);
    EXPECT_EQ(test::ReadBytes(folder / "log.csv"), bytes);
}

TEST(SaveToFile, FileSizeLimitMidwayKeepsTheEarlierFile) {
    // A real write failure from the kernel: a child process may write only 4 KiB per file.
    const auto locale = test::PinLocale("en_US.UTF-8");
    const test::TScratchFolder folder;
    const std::string path = folder / "log.csv";
    test::WriteBytes(path, Earlier);
    const TSampleLog log = LogWith(Header + std::string(65536, '1') + "\r\n");

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        _exit(SaveError(log, path) == "Stream write error" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another outcome than \"Stream write error\"";
    EXPECT_EQ(test::ReadBytes(path), Earlier);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"log.csv"});
}

} // namespace
} // namespace quarvo
