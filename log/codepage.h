// The system's legacy text code page and the conversion of the log text into it.
#pragma once

#include <string>

namespace quarvo {

// The code page the saved file is written in: on Windows the ANSI code page ("UTF-8" for 65001,
// else "CP<n>"); on POSIX the character set of the user's locale (LC_ALL, LC_CTYPE, LANG), read
// anew on each call, "ANSI_X3.4-1968" when that locale is not available.
std::string SystemCodePage();

// Whether a code page name denotes UTF-8.
bool IsUtf8CodePage(const std::string& codePage);

// The UTF-8 text as file bytes in the code page: UTF-8 gets EF BB BF in front; any other code
// page takes the best-fit character where there is one and "?" where there is none.
std::string EncodeForCodePage(const std::string& utf8, const std::string& codePage);

} // namespace quarvo
