#include "log/filesave.h"

#include "log/samplelog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvo {

namespace {

constexpr const char* StreamWriteError = "Stream write error";
constexpr int MaxSymbolicLinks = 40;

// The untranslated reason text, whatever locale the window system has set.
std::string ReasonText(int error) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string text = cLocale != locale_t{} ? strerror_l(error, cLocale) : "Unknown error";
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

[[noreturn]] void ThrowCannotCreate(const std::string& path, int error) {
    throw TFileError(CannotCreateFileMessage(path, error));
}

bool WriteAll(int fd, std::string_view bytes, TWriteFunction write) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path a chain of symbolic links ends in; that file is replaced, not the link.
std::string FollowLinks(std::string path) {
    for (int i = 0; i < MaxSymbolicLinks; ++i) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1,
                         '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size())
            break;
        link.resize(static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : Folder(path) + '/' + link;
    }
    return path;
}

void WriteInPlace(const std::string& path, std::string_view bytes, TWriteFunction write) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowCannotCreate(path, errno);
    bool written = WriteAll(fd, bytes, write);
    written = close(fd) == 0 && written;
    if (!written)
        throw TFileError(StreamWriteError);
}

// A new empty file in folder, created with the mode a plain create would give it.
int CreateTemporary(const std::string& folder, std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        const unsigned long long bits =
            (static_cast<unsigned long long>(random()) << 32) ^ random();
        for (int i = 0; i < 16; ++i)
            suffix[i] = "0123456789abcdef"[(bits >> (4 * i)) & 0xF];
        suffix[16] = '\0';
        name = folder + "/.quarvo-" + suffix + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

std::string CannotCreateFileMessage(const std::string& path, int error) {
    return "Cannot create file \"" + path + "\". " + ReasonText(error);
}

void WriteFileBytes(const std::string& path, std::string_view bytes, TWriteFunction write) {
    if (write == nullptr)
        write = ::write;

    const std::string target = FollowLinks(path);
    struct stat status {};
    const bool exists = stat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT)
        ThrowCannotCreate(path, errno);
    if (exists && !S_ISREG(status.st_mode)) {
        WriteInPlace(path, bytes, write);
        return;
    }
    if (exists) {
        // A read-only or otherwise refused file must be reported before anything is written.
        const int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            ThrowCannotCreate(path, errno);
        close(probe);
    }

    std::string temporary;
    const int fd = CreateTemporary(Folder(target), temporary);
    if (fd < 0) {
        const int error = errno;
        if (exists) {
            WriteInPlace(path, bytes, write);
            return;
        }
        ThrowCannotCreate(path, error);
    }
    if (exists) {
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        // Only root may give the file to another user; otherwise it becomes the saver's.
        [[maybe_unused]] const int owned = fchown(fd, status.st_uid, status.st_gid);
        fchmod(fd, status.st_mode & 07777);
    }

    bool written = WriteAll(fd, bytes, write) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written) {
        unlink(temporary.c_str());
        throw TFileError(StreamWriteError);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        ThrowCannotCreate(path, error);
    }
    SyncFolder(Folder(target));
}

} // namespace quarvo
