// Writing the saved file so that a failed save does not destroy an earlier one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quarvo {

// The write(2) the file writer calls; tests hand in one that fails midway.
using TWriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);

// Puts exactly these bytes into the file at path. A regular file, or one that does not exist yet,
// is replaced by a fully written and synced temporary file of the same folder (symbolic links
// followed; owner, group and permissions kept as far as the saver may), so any failure leaves an
// existing file as it was; a refused target is reported before anything is written. Devices and
// pipes are written in place, and so is a writable file that may not be replaced: in a folder
// that refuses new files, another user's file in a sticky folder, a mount point. A full disk is
// reported instead. Throws TFileError with "Cannot create file ..." (the reason in the user's
// language) or "Stream write error".
void WriteFileBytes(const std::string& path, std::string_view bytes,
                    TWriteFunction write = nullptr);

// "Cannot create file "<path>". <the system's reason>" for an errno value, the reason in the
// language of the user's message locale.
std::string CannotCreateFileMessage(const std::string& path, int error);

} // namespace quarvo
