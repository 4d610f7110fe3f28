#include "log/filesave.h"

#include "calc/regional.h"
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

// The reason in the user's language, as the system's own tools give it: the message locale of
// the environment (LC_ALL, LC_MESSAGES, LANG), with LANGUAGE before it unless that locale is C,
// which gettext heeds by itself. The global locale is not asked, since the window system may
// have changed it.
std::string ReasonText(int error) {
    // Translations come in the character set of LC_CTYPE; the program's texts are UTF-8.
    locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (locale == locale_t{})
        locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string messages = EnvironmentLocaleName("LC_MESSAGES");
    if (const locale_t translated = newlocale(LC_MESSAGES_MASK, messages.c_str(), locale);
        translated != locale_t{})
        locale = translated;
    std::string text = locale != locale_t{} ? strerror_l(error, locale) : "Unknown error";
    if (locale != locale_t{})
        freelocale(locale);
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

// Errors by which a folder or a rename refuses the replacement itself, while the file may still
// be written in place; a full disk or a failing device is no such reason.
bool ReplacementRefused(int error) {
    return error == EPERM || error == EACCES || error == EBUSY || error == EXDEV;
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

// Writes into the existing file. No O_CREAT: with fs.protected_regular set, it refuses another
// user's file in a sticky folder even though the file exists and may be written.
void WriteInPlace(const std::string& path, std::string_view bytes, TWriteFunction write) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        ThrowCannotCreate(path, errno);
    bool written = WriteAll(fd, bytes, write);
    written = close(fd) == 0 && written;
    if (!written)
        throw TFileError(StreamWriteError);
}

// A new empty file in folder.
int CreateTemporary(const std::string& folder, mode_t mode, std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        const unsigned long long bits =
            (static_cast<unsigned long long>(random()) << 32) ^ random();
        for (int i = 0; i < 16; ++i)
            suffix[i] = "0123456789abcdef"[(bits >> (4 * i)) & 0xF];
        suffix[16] = '\0';
        name = folder + "/.quarvo-" + suffix + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the written temporary file the target's owner, group and permissions. Only root may
// give a file to another user; a member of the target's group can still keep the group. Where
// not even the group can be kept, the old group's rights are not handed to the saver's group.
void TakeOverAttributes(int fd, const struct stat& target) {
    mode_t mode = target.st_mode & 07777;
    // Owner first: a change of owner clears the set-id bits that the mode then restores.
    if (fchown(fd, target.st_uid, target.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), target.st_gid) != 0)
        mode &= ~(S_ISGID | S_IRWXG);
    fchmod(fd, mode);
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

    // Nobody else may read the replacement of an existing file before it has the target's
    // permissions. A new file gets what a plain create gives (umask, default ACL): that is
    // what it ends with.
    std::string temporary;
    const int fd = CreateTemporary(Folder(target), exists ? 0600 : 0666, temporary);
    if (fd < 0) {
        const int error = errno;
        if (exists && ReplacementRefused(error)) {
            WriteInPlace(path, bytes, write);
            return;
        }
        ThrowCannotCreate(path, error);
    }

    bool written = WriteAll(fd, bytes, write);
    if (written && exists)
        TakeOverAttributes(fd, status);
    written = written && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written) {
        unlink(temporary.c_str());
        throw TFileError(StreamWriteError);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        // Another user's file in a sticky folder, or a mount point, cannot be replaced, only
        // written into.
        const int error = errno;
        unlink(temporary.c_str());
        if (exists && ReplacementRefused(error)) {
            WriteInPlace(path, bytes, write);
            return;
        }
        ThrowCannotCreate(path, error);
    }
    SyncFolder(Folder(target));
}

} // namespace quarvo
