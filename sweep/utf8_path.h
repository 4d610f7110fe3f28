// Paths arrive and leave as UTF-8 text. As a plain std::string a path would be read in the
// system's ANSI code page on Windows, which loses every character outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quarvo::sweep {

inline std::filesystem::path Utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace quarvo::sweep
