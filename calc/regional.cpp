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
    if (length <= 1)
        return ".";
    char text[32];
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, separator, length - 1, text, sizeof text, nullptr, nullptr);
    return size > 0 ? std::string(text, static_cast<std::size_t>(size)) : ".";
}

} // namespace

char UserDecimalSeparator() {
    // One character of printable ASCII, as on POSIX; anything else would break the UTF-8 text.
    const std::string separator = DecimalSeparatorText();
    return separator.size() == 1 && separator[0] > 0x20 && separator[0] < 0x7f ? separator[0] : '.';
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

char ReadDecimalSeparator(const std::string& name) {
    try {
        const char point = std::use_facet<std::numpunct<char>>(std::locale(name)).decimal_point();
        // A separator outside printable ASCII would break the UTF-8 text it is put into.
        return point > 0x20 && point < 0x7f ? point : '.';
    } catch (const std::runtime_error&) {
        return '.';
    }
}

} // namespace

char UserDecimalSeparator() {
    // Building a named locale costs far more than a calculation, so the answer is kept for as
    // long as the environment names the same locale.
    static std::mutex mutex;
    static std::string lastKey;
    static char lastSeparator = '.';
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
