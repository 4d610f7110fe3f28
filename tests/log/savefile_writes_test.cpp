// A save whose writes fail midway keeps the earlier file, on every platform.
#include "log/filesave.h"

#include "tests/log/save_test_support.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarvo {
namespace {

using namespace save_test;

// Passes the bytes straight to the platform's write call (on Windows the size is narrowed to
// unsigned). Each injected writer below writes through it.
ssize_t RawWrite(int fd, const void* data, std::size_t size) {
#ifdef _WIN32
    return _write(fd, data, static_cast<unsigned>(size));
#else
    return ::write(fd, data, size);
#endif
}

// Injected writers: each lets a budget of bytes through, then behaves as its name says.
std::size_t writeBudget = 0;

// Until writeBudget runs out, writes at most what is left of it. After that, each call fails with
// ENOSPC. With a budget of 20000, the 50000-byte save gets 20000 bytes through, and the next call
// fails.
ssize_t FailsWhenBudgetIsSpent(int fd, const void* data, std::size_t size) {
    if (writeBudget == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = RawWrite(fd, data, std::min(size, writeBudget));
    writeBudget -= static_cast<std::size_t>(written);
    return written;
}

// Once the budget is spent, each call returns 0 and leaves errno as it was. The tests expect the
// save to throw TFileError on such a call rather than retry it.
ssize_t WritesNothingWhenBudgetIsSpent(int fd, const void* data, std::size_t size) {
    if (writeBudget == 0)
        return 0;
    const ssize_t written = RawWrite(fd, data, std::min(size, writeBudget));
    writeBudget -= static_cast<std::size_t>(written);
    return written;
}

// Short writes with no error: each call writes at most one byte. The 30-byte text of
// ContinuesPartialWrites therefore takes 30 calls, and the save has to loop over the remainder.
ssize_t OneBytePerCall(int fd, const void* data, std::size_t size) {
    return RawWrite(fd, data, std::min<std::size_t>(size, 1));
}

// Name becomes the suffix of the test's name. Budget is loaded into the shared writeBudget before
// each save.
struct TFailingWrite {
    const char* Name;
    TWriteFunction Write;
    std::size_t Budget;
};

class FailedSaveKeepsTheEarlierFile : public ::testing::TestWithParam<TFailingWrite> {
protected:
    test::TScratchFolder m_folder;
    // Longer than every budget, so each case fails before the whole text is written.
    const std::string m_text = std::string(50000, 'n');
};

TEST_P(FailedSaveKeepsTheEarlierFile, ByteForByte) {
    const std::string path = m_folder / "log.csv";
    test::WriteBytes(path, Earlier);
#ifndef _WIN32
    // A mode the failed save must leave on the earlier file; it is checked after the save.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
#endif
    // writeBudget is global and used up by the writers, so each test sets it before saving.
    writeBudget = GetParam().Budget;
    try {
        WriteFileBytes(path, m_text, GetParam().Write);
        ADD_FAILURE() << "the save succeeded";
    } catch (const TFileError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    EXPECT_EQ(test::ReadBytes(path), Earlier);
#ifndef _WIN32
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
#endif
    // Only log.csv is left: no other file written during the save stays behind.
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"log.csv"});
}

// With no earlier file, a failed save leaves the folder empty.
TEST_P(FailedSaveKeepsTheEarlierFile, AndCreatesNoNewOne) {
    writeBudget = GetParam().Budget;
    EXPECT_THROW(WriteFileBytes(m_folder / "log.csv", m_text, GetParam().Write), TFileError);
    EXPECT_TRUE(m_folder.Names().empty());
}

// Three failures: ENOSPC at once, ENOSPC after 20000 bytes, and zero-byte writes after 4096 bytes.
INSTANTIATE_TEST_SUITE_P(
    Writers, FailedSaveKeepsTheEarlierFile,
    ::testing::Values(TFailingWrite{"DiskFullAtOnce", FailsWhenBudgetIsSpent, 0},
                      TFailingWrite{"DiskFullMidway", FailsWhenBudgetIsSpent, 20000},
                      TFailingWrite{"NothingWrittenMidway", WritesNothingWhenBudgetIsSpent, 4096}),
    [](const auto& info) { return std::string(info.param.Name); });

// The complete text must arrive even when every write is short.
TEST(WriteFileBytes, ContinuesPartialWrites) {
    const test::TScratchFolder folder;
    const std::string bytes = "a partial write is continued\r\n";
    WriteFileBytes(folder / "log.csv", bytes, OneBytePerCall);
    EXPECT_EQ(test::ReadBytes(folder / "log.csv"), bytes);
}

} // namespace
} // namespace quarvo
