// The saved file on Windows: the bytes go into a temporary file of the same folder, which then
// takes the place of the chosen file, so a failed save leaves an earlier file as it was.
#include "log/filesave.h"

#include "log/samplelog.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quarvo {

namespace {

constexpr const char* StreamWriteError = "Stream write error";

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), size);
    return wide;
}

std::string WideToUtf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

// The system's text for an error code in the user's language, or in English where the system
// has no text in that language.
std::string ReasonText(DWORD error) {
    for (const DWORD language : {DWORD{0}, DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}}) {
        wchar_t* buffer = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, error, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
        LocalFree(buffer);
        // The system's texts end with a full stop and a line break.
        while (!text.empty() && (text.back() == L' ' || text.back() == L'.' ||
                                 text.back() == L'\r' || text.back() == L'\n'))
            text.pop_back();
        if (!text.empty())
            return WideToUtf8(text);
    }
    return "System error " + std::to_string(error);
}

[[noreturn]] void ThrowCannotCreate(const std::string& path, DWORD error) {
    throw TFileError(CannotCreateFileMessage(path, static_cast<int>(error)));
}

ssize_t CrtWrite(int fd, const void* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

// Writes through a run-time library descriptor of the handle, so tests can hand in a writer
// that fails midway; closes the handle in every case.
bool WriteAndClose(HANDLE handle, std::string_view bytes, TWriteFunction write, bool flush) {
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return false;
    }
    bool written = true;
    while (written && !bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        written = count > 0;
        if (written)
            bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    written = written && (!flush || FlushFileBuffers(handle));
    return _close(fd) == 0 && written;
}

// A new empty file in the folder of target, not shared while it is written.
HANDLE CreateTemporary(const std::wstring& target, std::wstring& name) {
    const std::size_t separator = target.find_last_of(L"\\/");
    const std::wstring folder =
        separator == std::wstring::npos ? std::wstring() : target.substr(0, separator + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[17];
        const std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
        for (int i = 0; i < 16; ++i)
            suffix[i] = L"0123456789abcdef"[(bits >> (4 * i)) & 0xF];
        suffix[16] = L'\0';
        name = folder + L".quarvo-" + suffix + L".tmp";
        const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    return INVALID_HANDLE_VALUE;
}

// The temporary file takes the target's place. ReplaceFileW keeps what the folder knows of an
// existing file (attributes, access rights, creation time); where it cannot work (some network
// and FAT drives), a plain replacing move does.
bool Replace(const std::wstring& temporary, const std::wstring& target, bool exists) {
    if (exists && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return true;
    const DWORD error = GetLastError();
    if (exists && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                   error == ERROR_USER_MAPPED_FILE || error == ERROR_LOCK_VIOLATION))
        return false;
    return MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

} // namespace

// On Windows error is a GetLastError code.
std::string CannotCreateFileMessage(const std::string& path, int error) {
    return "Cannot create file \"" + path + "\". " + ReasonText(static_cast<DWORD>(error));
}

void WriteFileBytes(const std::string& path, std::string_view bytes, TWriteFunction write) {
    if (write == nullptr)
        write = CrtWrite;

    const std::wstring target = Utf8ToWide(path);
    if (target.empty())
        ThrowCannotCreate(path, path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_NO_UNICODE_TRANSLATION);

    // A file that refuses writing (read-only, locked by another program, a folder) is reported
    // before anything is written.
    const HANDLE existing = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD openError = GetLastError();
    const bool exists = existing != INVALID_HANDLE_VALUE;
    if (!exists && openError != ERROR_FILE_NOT_FOUND)
        ThrowCannotCreate(path, openError);
    if (exists && GetFileType(existing) != FILE_TYPE_DISK) {
        // A device such as NUL or a pipe is written in place.
        if (!WriteAndClose(existing, bytes, write, false))
            throw TFileError(StreamWriteError);
        return;
    }
    if (exists)
        CloseHandle(existing);

    std::wstring temporary;
    const HANDLE handle = CreateTemporary(target, temporary);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (!exists)
            ThrowCannotCreate(path, error);
        // A folder that refuses new files may still let the file itself be written.
        const HANDLE inPlace = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr,
                                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (inPlace == INVALID_HANDLE_VALUE)
            ThrowCannotCreate(path, GetLastError());
        if (!WriteAndClose(inPlace, bytes, write, true))
            throw TFileError(StreamWriteError);
        return;
    }

    if (!WriteAndClose(handle, bytes, write, true)) {
        DeleteFileW(temporary.c_str());
        throw TFileError(StreamWriteError);
    }
    if (!Replace(temporary, target, exists)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        ThrowCannotCreate(path, error);
    }
}

} // namespace quarvo
