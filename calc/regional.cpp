#include "calc/regional.h"

#ifdef _WIN32
#include <iterator>
#include <string>
#include <windows.h>
#else
#include <cstdlib>
#include <locale>
#include <mutex>
#include <stdexcept>
#include <string>
#endif

namespace quarvo {

#ifdef _WIN32

namespace {

// The separator as the user's regional settings hold it, as UTF-8 text; read anew on each call,
// since the system updates it when the user changes the settings.
std::string DecimalSeparatorText() {
    wchar_t separator[8] = {}; // at most three characters and the terminating null
    const int length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, std::size(separator));
    // One character, as on POSIX; a control character or several would break the rows.
    if (length != 2 || separator[0] <= 0x20 || (separator[0] >= 0xD800 && separator[0] < 0xE000))
        return ".";
    char text[8];
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, separator, 1, text, sizeof text, nullptr, nullptr);
    return size > 0 ? std::string(text, static_cast<std::size_t>(size)) : ".";
}

} // namespace

std::string UserDecimalSeparator() {
    return DecimalSeparatorText();
}

#else

std::string EnvironmentLocaleName(const char* categoryVariable) {
    for (const char* variable : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

namespace {

// One character as UTF-8; "." for a control character or a value that is no character.
std::string Utf8Separator(char32_t c) {
    if (c <= 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        return ".";
    std::string text;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xc0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xe0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    }
    return text;
}

// The separator is kept whatever character it is. Only the saved file may replace it: where the
// file's code page cannot represent it, the conversion into that code page does, as it does with
// every such character.
std::string ReadDecimalSeparator(const std::string& name) {
    try {
        // The wide facet holds the whole character (a code point in glibc); the narrow one only
        // the first byte of a multibyte separator.
        const wchar_t point =
            std::use_facet<std::numpunct<wchar_t>>(std::locale(name)).decimal_point();
        return Utf8Separator(static_cast<char32_t>(point));
    } catch (const std::runtime_error&) {
        return ".";
    }
}

} // namespace

std::string UserDecimalSeparator() {
    // Building a named locale costs far more than a calculation, so the answer is kept for as
    // long as the environment names the same locale.
    static std::mutex mutex;
    static std::string lastKey;
    static std::string lastSeparator = ".";
    static bool known = false;

    std::string name = EnvironmentLocaleName("LC_NUMERIC");
    const char* locpath = std::getenv("LOCPATH");
    std::string key = name + '\n' + (locpath != nullptr ? locpath : "");

    const std::lock_guard lock(mutex);
    if (!known || key != lastKey) {
        lastSeparator = ReadDecimalSeparator(name);
        lastKey = std::move(key);
        known = true;
    }
    return lastSeparator;
}

#endif

} // namespace quarvo
