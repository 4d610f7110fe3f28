/*
 * Checks on Linux how a sample log is saved: which code page the locale names, how text is encoded
 * into it, how a refused or failed save is reported, and how an existing file is replaced or
 * written into. Most tests pin the locale with test::TScopedEnvironment, save into a
 * test::TScratchFolder and compare the file's bytes and the folder's names before and after, so a
 * failed save must leave both unchanged. Tests that need another user, private mounts or a file
 * size limit run the save in a forked child, so the test process keeps its own identity, limits
 * and mounts. Tests whose setup the system or the sandbox refuses skip themselves instead of
 * failing.
 */
#include "log/codepage.h"
#include "log/filesave.h"
#include "log/samplelog.h"

#include "tests/log/save_test_support.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <iconv.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarvo {
namespace {

namespace fs = std::filesystem;
using namespace save_test;

// Masks st_mode to the permission, set-id and sticky bits and drops the file type, so a regular
// file at 0644 compares equal to 0644. A failed stat is counted as a test failure, and the zeroed
// mode 0 is returned.
mode_t Permissions(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// One row of the code page table: the three locale variables to set, where nullptr means unset,
// and the code page SystemCodePage must then report.
struct TCodePageCase {
    const char* LcAll;
    const char* LcCtype;
    const char* Lang;
    const char* CodePage;
};

class SystemCodePageOf : public ::testing::TestWithParam<TCodePageCase> {};

// LOCPATH is unset so that only the system's installed locales are found. The rows show LC_ALL
// winning over LC_CTYPE and LANG, LC_CTYPE winning over LANG, and empty values counting as unset.
// With no locale or an unknown one, the result falls back to ANSI_X3.4-1968.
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

// The three texts are a plain line, non-ASCII text that ends without a line break, and the empty
// text. Under a UTF-8 locale each of them, the empty one too, gets the byte order mark in front
// and no other change.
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
    // iconv_open returns (iconv_t)-1 when it cannot convert between the pair. The converter is
    // closed at once because only its availability matters.
    const iconv_t converter = iconv_open(codePage, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(converter);
    return true;
}

// A single-byte locale built for the tests, so they need no locale installed beforehand.
class SingleByteLocale : public ::testing::Test {
protected:
    // Builds the locale once for the whole suite into a scratch folder. Any failure of the command
    // only leaves m_built false, so SetUp skips each test instead of failing it.
    static void SetUpTestSuite() {
        m_folder = new test::TScratchFolder;
        const std::string command = "localedef -i de_DE -f ISO-8859-1 '" +
                                    (*m_folder / "qq_QQ.ISO-8859-1") + "' >/dev/null 2>&1";
        m_built = std::system(command.c_str()) == 0;
    }
    // Deleting the folder removes the built locale with it. The pointer is reset so nothing later
    // reads a deleted folder.
    static void TearDownTestSuite() {
        delete m_folder;
        m_folder = nullptr;
    }
    void SetUp() override {
        if (!m_built)
            GTEST_SKIP() << "localedef could not build an ISO-8859-1 locale from de_DE";
    }

    // Static so that the suite-level functions can set them. Inline so that they can be defined
    // inside the class.
    static inline test::TScratchFolder* m_folder = nullptr;
    static inline bool m_built = false;
    // Initialised when each test's fixture is constructed, which is after SetUpTestSuite has set
    // m_folder. This happens even for a test that SetUp then skips. The locale lives in the
    // suite's folder rather than among the system's locales, so that folder is passed along with
    // the name.
    const test::TScopedEnvironment m_locale =
        test::PinLocale("qq_QQ.ISO-8859-1", m_folder->Path().c_str());
    // Each test saves into a fresh folder of its own, kept apart from the suite's locale folder.
    test::TScratchFolder m_target;
};

TEST_F(SingleByteLocale, IsTheCodePage) {
    EXPECT_EQ(SystemCodePage(), "ISO-8859-1");
}

// The expected bytes show each character mapped on its own: the three Latin letters to single
// bytes, the euro sign to three ASCII letters written directly before the 1, and the Cyrillic
// letter to a single ?. The header, the line break and the unterminated 7 stay as they are, and no
// byte order mark is written for a single-byte code page.
TEST_F(SingleByteLocale, WritesLatin1BytesWithBestFitAndQuestionMarks) {
    if (!CanConvertTo("ISO-8859-1"))
        GTEST_SKIP() << "the C library has no conversion into ISO-8859-1";
    // ä ß µ exist in ISO-8859-1; € has the best fit "EUR"; Ж has none.
    const TSampleLog log = LogWith(Header + "Quarz \xC3\xA4\xC3\x9F \xC2\xB5 \xE2\x82\xAC"
                                            "1 \xD0\x96\r\n7");
    log.SaveToFile(m_target / "log.csv");
    EXPECT_EQ(test::ReadBytes(m_target / "log.csv"), Header + "Quarz \xE4\xDF \xB5 EUR1 ?\r\n7");
}

// Under a UTF-8 code page even an empty log gets the three-byte mark. Here the file is created but
// stays empty.
TEST_F(SingleByteLocale, EmptyLogGivesAnEmptyFile) {
    LogWith("").SaveToFile(m_target / "log.csv");
    EXPECT_TRUE(fs::exists(m_target / "log.csv"));
    EXPECT_EQ(test::ReadBytes(m_target / "log.csv"), "");
}

// Only LC_NUMERIC names a UTF-8 locale, so AppendSample formats numbers with that locale's
// separator, while the file's code page still comes from LC_CTYPE. Text() keeps the separator's
// two UTF-8 bytes, and the save turns each pair into one ?. The fifth number carries one decimal
// and the others carry three.
TEST(SaveToFile, DecimalSeparatorTheCodePageLacksIsReplacedInTheFileOnly) {
    // Numbers of ps_AF (U+066B), characters of a Latin-1 locale.
    const test::TScopedEnvironment environment{{"LC_ALL", nullptr},
                                               {"LANG", nullptr},
                                               {"LOCPATH", nullptr},
                                               {"LC_CTYPE", "de_DE"},
                                               {"LC_NUMERIC", "ps_AF.UTF-8"}};
    // Without de_DE installed the code page would be ANSI_X3.4-1968 and the expected bytes could
    // not hold, so the test stops here with the reason.
    ASSERT_EQ(SystemCodePage(), "ISO-8859-1") << "the de_DE locale is missing";
    const test::TScratchFolder folder;
    TSampleLog log = LogWith("");
    log.AppendSample("1", TMotionalParameters{1.5, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(log.Text(), "1;0\xD9\xAB"
                          "000;1\xD9\xAB"
                          "500;0\xD9\xAB"
                          "000;0\xD9\xAB"
                          "000;0\xD9\xAB"
                          "0;0\xD9\xAB"
                          "000;0\xD9\xAB"
                          "000\r\n");
    log.SaveToFile(folder / "log.csv");
    EXPECT_EQ(test::ReadBytes(folder / "log.csv"), "1;0?000;1?500;0?000;0?000;0?0;0?000;0?000\r\n");
}

TEST(EncodeForCodePage, LongTextsAndBrokenSequences) {
    if (!CanConvertTo("ISO-8859-1"))
        GTEST_SKIP() << "the C library has no conversion into ISO-8859-1";
    const auto locale = test::PinLocale("de_DE");
    // Longer than any conversion buffer, with an unmappable character at the far end.
    const std::string longText = std::string(100000, 'x') + "\xC3\xA4\xD0\x96";
    // The 100000 x's pass through unchanged. The two-byte Latin letter becomes one byte and the
    // unmappable letter one ?, 100002 bytes in all.
    EXPECT_EQ(EncodeForCodePage(longText, "ISO-8859-1"), std::string(100000, 'x') + "\xE4?");
    // A cut-off sequence at the end is one unrepresentable character.
    EXPECT_EQ(EncodeForCodePage("a\xC3", "ISO-8859-1"), "a?");
    // Under UTF-8 the truncated sequence is kept as it is and the byte order mark is put in front.
    // This shows that EncodeForCodePage itself adds the mark.
    EXPECT_EQ(EncodeForCodePage("a\xE2\x82", "UTF-8"), Bom + "a\xE2\x82");
}

class SaveToFileErrors : public ::testing::Test {
protected:
    // Compares the whole message: the fixed prefix, the path in quotes and then the system's
    // reason. It also checks that the folder lists the same names before and after, so a refused
    // save leaves no extra file behind.
    void ExpectRefused(const std::string& path, const std::string& reason) {
        const std::vector<std::string> before = m_folder.Names();
        EXPECT_EQ(SaveError(m_log, path), "Cannot create file \"" + path + "\". " + reason);
        EXPECT_EQ(m_folder.Names(), before);
    }

    const test::TScopedEnvironment m_locale = test::PinLocale("en_US.UTF-8");
    // LANGUAGE is unset because it would otherwise take precedence over the pinned locale for the
    // reason's language, as the LanguageFirst case shows.
    const test::TScopedEnvironment m_language{{"LANGUAGE", nullptr}};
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

// a and b point at each other, so resolving a never ends. The open fails with ELOOP, whose text is
// the expected reason.
TEST_F(SaveToFileErrors, SymbolicLinkLoop) {
    fs::create_symlink("b", m_folder / "a");
    fs::create_symlink("a", m_folder / "b");
    ExpectRefused(m_folder / "a", "Too many levels of symbolic links");
}

// /dev/full accepts the open and then fails every write with ENOSPC. A failure while writing is
// reported as a bare "Stream write error" without the path. ExpectRefused is not used because the
// scratch folder plays no part.
TEST_F(SaveToFileErrors, WriteFailureOnADevice) {
    EXPECT_EQ(SaveError(m_log, "/dev/full"), "Stream write error");
}

TEST_F(SaveToFileErrors, ReasonInTheUsersLanguage) {
    // The German reason for ENOENT shows that the reason follows the message locale rather than
    // being fixed English text.
    const test::TScopedEnvironment german = test::PinLocale("de_DE.UTF-8");
    ExpectRefused(m_folder / "Export/log.csv", "Datei oder Verzeichnis nicht gefunden");
}

// One row: the message variables to set (nullptr means unset), the errno to render, and the reason
// expected after the fixed prefix. Name becomes the test's name.
struct TReasonCase {
    const char* Name;
    const char* Language;
    const char* LcAll;
    const char* LcMessages;
    const char* Lang;
    int Error;
    const char* Reason;
};

class ReasonText : public ::testing::TestWithParam<TReasonCase> {};

// The order in which glibc and the system's tools choose the language of a message.
TEST_P(ReasonText, FollowsTheUsersMessageLanguage) {
    const TReasonCase& c = GetParam();
    const test::TScopedEnvironment environment{{"LANGUAGE", c.Language},
                                               {"LC_ALL", c.LcAll},
                                               {"LC_MESSAGES", c.LcMessages},
                                               {"LANG", c.Lang},
                                               {"LOCPATH", nullptr}};
    // CannotCreateFileMessage is called directly with an errno, so no file is touched and the path
    // need not exist.
    EXPECT_EQ(CannotCreateFileMessage("/x/log.csv", c.Error),
              std::string("Cannot create file \"/x/log.csv\". ") + c.Reason);
}

// Read together, the rows give the order LANGUAGE, then LC_ALL, then LC_MESSAGES, then LANG. An
// empty LC_ALL counts as unset, and English results whenever no usable locale is set.
INSTANTIATE_TEST_SUITE_P(
    Environment, ReasonText,
    ::testing::Values(
        TReasonCase{"LcAll", nullptr, "de_DE.UTF-8", nullptr, nullptr, EACCES,
                    "Keine Berechtigung"},
        TReasonCase{"LcAllBeforeLcMessages", nullptr, "en_US.UTF-8", "de_DE.UTF-8", nullptr, EACCES,
                    "Permission denied"},
        TReasonCase{"LcMessagesBeforeLang", nullptr, "", "de_DE.UTF-8", "en_US.UTF-8", ENOENT,
                    "Datei oder Verzeichnis nicht gefunden"},
        TReasonCase{"Lang", nullptr, nullptr, nullptr, "de_DE.UTF-8", ENOENT,
                    "Datei oder Verzeichnis nicht gefunden"},
        TReasonCase{"LanguageFirst", "de", "en_US.UTF-8", nullptr, nullptr, EACCES,
                    "Keine Berechtigung"},
        // As in glibc, LANGUAGE is not heeded under the C locale.
        TReasonCase{"LanguageNotUnderC", "de", "C", nullptr, nullptr, EACCES, "Permission denied"},
        TReasonCase{"NoLocale", nullptr, nullptr, nullptr, nullptr, ENOENT,
                    "No such file or directory"},
        TReasonCase{"UnknownLocale", nullptr, "xx_NOWHERE.UTF-8", nullptr, nullptr, ENOENT,
                    "No such file or directory"},
        // The program's texts are UTF-8, whatever the character set of the user's locale.
        TReasonCase{"Latin1LocaleGivesUtf8", nullptr, "de_DE", nullptr, nullptr, ENOSPC,
                    "Auf dem Ger\xC3\xA4t ist kein Speicherplatz mehr verf\xC3\xBCgbar"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Makes a file or folder refuse writing for as long as it lives: by its mode for an ordinary
// user, by the immutable attribute for root, whom modes do not stop.
class TWriteProtection {
public:
    // Keeps the old mode so the destructor can restore it exactly, and clears only the write bits,
    // so 0644 becomes 0444. Reason holds the text the refused save must carry: EACCES for a mode
    // that refuses, EPERM for an immutable file.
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
    // Undoes only what the constructor managed to change, so a protection that never took hold
    // leaves the path alone. Failures while restoring are ignored.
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
    // Reads the inode flags and writes them back with only the immutable bit changed, so the other
    // flags stay as they were. A read-only, non-blocking open serves a file and a folder alike.
    // Any failed step, such as on a file system without these flags, gives false.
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

// The block lifts the protection before the final check and before the folder is removed. A
// GTEST_SKIP inside the block still runs the destructor.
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

// Here the folder is protected, not the file, so no new name can be created in it. The existing
// file is still writable, so the save has to succeed by writing into it and leave no other name in
// the folder.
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

// A 100000-byte file is replaced by a much shorter text, so any leftover of the old content would
// show in the bytes. The unusual mode 0604 shows that the permissions are carried over rather than
// derived from the umask.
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
    // Fixes the mask so that the expected 0644 does not depend on the runner's umask. The old mask
    // is restored straight after the save.
    const mode_t mask = umask(022);
    LogWith(m_text).SaveToFile(m_folder / "log.csv");
    umask(mask);
    EXPECT_EQ(Permissions(m_folder / "log.csv"), 0644);
}

mode_t modeWhileWriting = 0;

// Passed to WriteFileBytes as its write function. Before each write it stores the mode of the
// descriptor being written, then writes as usual, so the global holds the mode seen at the last
// write.
ssize_t RecordsTheMode(int fd, const void* data, std::size_t size) {
    struct stat status {};
    fstat(fd, &status);
    modeWhileWriting = status.st_mode & 07777;
    return ::write(fd, data, size);
}

// While the data goes in, the file being written has mode 0600. Only the finished file shows the
// old 0644, so no one else can read a half-written file. No byte order mark appears because
// WriteFileBytes writes the bytes exactly as given.
TEST_F(SaveReplacesFile, NobodyElseCanReadTheFileBeforeItIsComplete) {
    const std::string path = m_folder / "log.csv";
    test::WriteBytes(path, Earlier);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    WriteFileBytes(path, m_text, RecordsTheMode);
    EXPECT_EQ(modeWhileWriting, 0600);
    EXPECT_EQ(Permissions(path), 0644);
    EXPECT_EQ(test::ReadBytes(path), m_text);
}

// absolute points to relative, which points to data/target.csv. The save has to follow a chain of
// two links with a relative target and write to the final file, while both links stay links. The
// dangling link makes the save create its target, data/new.csv.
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

TEST(SaveToFile, FileSizeLimitMidwayKeepsTheEarlierFile) {
    // A real write failure from the kernel: a child process may write only 4 KiB per file.
    const auto locale = test::PinLocale("en_US.UTF-8");
    const test::TScratchFolder folder;
    const std::string path = folder / "log.csv";
    test::WriteBytes(path, Earlier);
    // At 65536 bytes the text is far past the 4096-byte limit, so the write fails midway through
    // the data.
    const TSampleLog log = LogWith(Header + std::string(65536, '1') + "\r\n");

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Ignoring SIGXFSZ turns a write beyond the limit into a failing write instead of a killed
        // process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        // Exit 2 means the limit could not be set and 1 means some other message. _exit keeps the
        // child from destroying its copies of the test's objects or running the runner's exit
        // handlers.
        _exit(SaveError(log, path) == "Stream write error" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another outcome than \"Stream write error\"";
    EXPECT_EQ(test::ReadBytes(path), Earlier);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"log.csv"});
}

// Runs body in a forked child and returns the text it reports, so that a test can give the child
// another user or mounts of its own while the test process keeps its own.
std::string InChild(const std::function<std::string()>& body) {
    // The child writes its report into the pipe. Each side closes the end it does not use, so the
    // parent's read loop sees end of file once the child has exited.
    int report[2];
    if (pipe(report) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == -1)
        return "no child";
    if (child == 0) {
        close(report[0]);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& error) {
            text = std::string("exception: ") + error.what();
        }
        // A write may take only part of the text, so the loop writes the rest until all is sent or
        // a write fails.
        for (std::string_view rest = text; !rest.empty();) {
            const ssize_t written = ::write(report[1], rest.data(), rest.size());
            if (written <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        // The child always ends here and never returns into the test runner.
        _exit(0);
    }
    close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A killed child or a nonzero status adds a note to the text, so comparing it with the
    // expected report fails visibly. A failed pipe or fork likewise returns a text that matches no
    // expected report.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += " (the child ended abnormally)";
    return text;
}

// The identity a child takes. Groups replaces the whole supplementary list, so an empty list
// leaves only Gid.
struct TUser {
    uid_t Uid;
    gid_t Gid;
    std::vector<gid_t> Groups; // supplementary
};

// Ids that need no entry in the user database.
constexpr uid_t RootId = 0;
constexpr uid_t NobodyId = 65534;
constexpr gid_t NoGroupId = 65534;
constexpr uid_t OtherUserId = 4321;
constexpr gid_t TeamGroupId = 4242;

// setgroups and setgid need root privileges, which setuid to a non-root Uid gives up, so they must
// come first. The && chain stops at the first failure.
bool BecomeUser(const TUser& user) {
    return setgroups(user.Groups.size(), user.Groups.data()) == 0 && setgid(user.Gid) == 0 &&
           setuid(user.Uid) == 0;
}

// Like Permissions, but returns the whole status so that owner and group can be checked.
struct stat Status(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status;
}

// Saves made by another user than the file's owner, in a folder everyone may write to.
class SaveAsAnotherUser : public ::testing::Test {
protected:
    // Only root can take another user's identity. The folder is opened to everyone so that any
    // saver may create files in it.
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can run a save as another user";
        ASSERT_EQ(chmod(m_folder.Path().c_str(), 0777), 0);
        test::WriteBytes(m_path, Earlier);
    }

    // The save runs in a child that first becomes user, so the test process stays root. The report
    // is the save's message, or "no change of user" if the switch failed.
    std::string SaveAs(const TUser& user) {
        return InChild([&] {
            return BecomeUser(user) ? SaveError(LogWith(m_text), m_path) : "no change of user";
        });
    }

    const test::TScopedEnvironment m_locale = test::PinLocale("en_US.UTF-8");
    const test::TScopedEnvironment m_language{{"LANGUAGE", nullptr}};
    test::TScratchFolder m_folder;
    const std::string m_path = m_folder / "log.csv";
    const std::string m_text = Header + "1,12996599.000\r\n";
};

// The file's owner, group and mode before the save, and the owner, group and mode expected after
// it.
struct TOwnershipCase {
    const char* Name;
    TUser Saver;
    uid_t FileUid;
    gid_t FileGid;
    mode_t FileMode;
    // After the save:
    uid_t Uid;
    gid_t Gid;
    mode_t Mode;
};

class SaveKeepsOwnership : public SaveAsAnotherUser,
                           public ::testing::WithParamInterface<TOwnershipCase> {};

TEST_P(SaveKeepsOwnership, AsFarAsTheSaverMay) {
    const TOwnershipCase& c = GetParam();
    ASSERT_EQ(chown(m_path.c_str(), c.FileUid, c.FileGid), 0);
    ASSERT_EQ(chmod(m_path.c_str(), c.FileMode), 0);
    EXPECT_EQ(SaveAs(c.Saver), "no error");
    EXPECT_EQ(test::ReadBytes(m_path), Bom + m_text);
    const struct stat status = Status(m_path);
    EXPECT_EQ(status.st_uid, c.Uid);
    EXPECT_EQ(status.st_gid, c.Gid);
    EXPECT_EQ(status.st_mode & 07777, c.Mode);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"log.csv"});
}

// In these rows a file saved by another user comes to belong to the saver, as a new file would.
// Its group is kept when the saver is a member of it. Otherwise the group becomes the saver's own
// and the group bits are cleared, so 0666 becomes 0606. Root keeps both owner and group.
INSTANTIATE_TEST_SUITE_P(
    Savers, SaveKeepsOwnership,
    ::testing::Values(TOwnershipCase{"RootKeepsOwnerAndGroup",
                                     {RootId, RootId, {}},
                                     OtherUserId,
                                     TeamGroupId,
                                     0640,
                                     OtherUserId,
                                     TeamGroupId,
                                     0640},
                      // The team keeps its access to a file one of its members saved.
                      TOwnershipCase{"MemberOfTheGroupKeepsTheGroup",
                                     {NobodyId, NoGroupId, {TeamGroupId}},
                                     RootId,
                                     TeamGroupId,
                                     0660,
                                     NobodyId,
                                     TeamGroupId,
                                     0660},
                      // The old group's rights must not pass to the saver's own group.
                      TOwnershipCase{"OutsiderDropsTheGroupsRights",
                                     {NobodyId, NoGroupId, {}},
                                     RootId,
                                     TeamGroupId,
                                     0666,
                                     NobodyId,
                                     NoGroupId,
                                     0606}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SaveAsAnotherUser, OthersWorldWritableFileInAStickyFolderIsWrittenInPlace) {
    // Only the owner may replace it there; rename refuses, writing into it is allowed.
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 01777), 0);
    // Owner OtherUserId and mode 0666 are still in place after the save. This shows the existing
    // file was written rather than a new file put in its place.
    ASSERT_EQ(chown(m_path.c_str(), OtherUserId, OtherUserId), 0);
    ASSERT_EQ(chmod(m_path.c_str(), 0666), 0);
    EXPECT_EQ(SaveAs({NobodyId, NoGroupId, {}}), "no error");
    EXPECT_EQ(test::ReadBytes(m_path), Bom + m_text);
    EXPECT_EQ(Status(m_path).st_uid, OtherUserId);
    EXPECT_EQ(Permissions(m_path), 0666);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"log.csv"});
}

// The report a child returns when it cannot set up its mounts. The parent compares against it to
// skip the test instead of failing it.
constexpr const char* NoMounts = "the sandbox allows no mount namespace";

// Gives the calling (child) process mounts of its own.
bool OwnMountNamespace() {
    // Unsharing alone would still pass mounts to the parent when / is a shared mount. Making the
    // whole tree private keeps the child's mounts out of the test process.
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST(SaveToFile, BindMountedTargetIsWrittenInPlace) {
    const auto locale = test::PinLocale("en_US.UTF-8");
    const test::TScratchFolder folder;
    const std::string target = folder / "log.csv";
    const std::string mounted = folder / "mounted.csv";
    test::WriteBytes(target, Earlier);
    test::WriteBytes(mounted, "mounted\r\n");
    const std::string text = Header + "1,2.000\r\n";

    const std::string report = InChild([&]() -> std::string {
        if (!OwnMountNamespace() ||
            mount(mounted.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return NoMounts;
        // A mount point cannot be replaced by rename (EBUSY).
        const std::string error = SaveError(LogWith(text), target);
        return error + " | " + test::ReadBytes(target);
    });
    if (report == NoMounts)
        GTEST_SKIP() << NoMounts;
    // The child, looking through the mount point, sees the new bytes. In the parent, which has no
    // mount, log.csv is the original file, while mounted.csv, the mount's source, holds what the
    // child wrote.
    EXPECT_EQ(report, "no error | " + Bom + text);
    EXPECT_EQ(test::ReadBytes(mounted), Bom + text);
    EXPECT_EQ(test::ReadBytes(target), Earlier) << "the file beneath the mount was changed";
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"log.csv", "mounted.csv"}));
}

TEST(SaveToFile, FullFileSystemKeepsTheEarlierFile) {
    // Writing in place is no way out of a full disk: it would empty the file and then fail.
    const auto locale = test::PinLocale("en_US.UTF-8");
    const test::TScopedEnvironment language{{"LANGUAGE", nullptr}};
    const test::TScratchFolder folder;
    const std::string disk = folder / "disk";
    fs::create_directory(disk);
    const std::string path = disk + "/log.csv";

    const std::string report = InChild([&]() -> std::string {
        // A tmpfs of 16 KiB and 8 inodes is small enough to fill completely.
        if (!OwnMountNamespace() ||
            mount("quarvo-test", disk.c_str(), "tmpfs", 0, "size=16k,nr_inodes=8") != 0)
            return NoMounts;
        test::WriteBytes(path, Earlier);
        // No free block and no free inode left.
        const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        while (filler >= 0 && ::write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
        for (int i = 0;; ++i) {
            const int empty = open((disk + "/empty" + std::to_string(i)).c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (empty < 0)
                break;
            close(empty);
        }
        // The file is read inside the child because the tmpfs exists only in the child's mount
        // namespace.
        const std::string error = SaveError(LogWith(std::string(65536, 'n')), path);
        return error + " | " + test::ReadBytes(path);
    });
    if (report == NoMounts)
        GTEST_SKIP() << NoMounts;
    // The save reports ENOSPC's text as a refusal to create the file, and the earlier content is
    // intact.
    EXPECT_EQ(report, "Cannot create file \"" + path + "\". No space left on device | " + Earlier);
}

} // namespace
} // namespace quarvo
