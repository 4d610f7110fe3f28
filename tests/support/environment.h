// Test helpers shared by the test folders: pinned locale variables and a scratch folder.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace quarvo::test {

#ifdef _WIN32
inline void SetVariable(const char* name, const char* value) {
    _putenv_s(name, value);
}
inline void UnsetVariable(const char* name) {
    _putenv_s(name, "");
}
#else
inline void SetVariable(const char* name, const char* value) {
    setenv(name, value, 1);
}
inline void UnsetVariable(const char* name) {
    unsetenv(name);
}
#endif

// Sets environment variables for one scope and puts the previous values back.
class TScopedEnvironment {
public:
    TScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* previous = std::getenv(name);
            m_saved.emplace_back(name, previous != nullptr ? std::optional<std::string>(previous)
                                                           : std::nullopt);
            if (value != nullptr)
                SetVariable(name, value);
            else
                UnsetVariable(name);
        }
    }
    ~TScopedEnvironment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                SetVariable(it->first.c_str(), it->second->c_str());
            else
                UnsetVariable(it->first.c_str());
        }
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

#ifdef _WIN32
// Sets the decimal separator of the user's regional settings for one scope, as the control panel
// does, and puts the previous one back.
class TScopedDecimalSeparator {
public:
    explicit TScopedDecimalSeparator(const std::wstring& separator) {
        wchar_t previous[8] = {};
        m_active = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, previous, 8) > 0 &&
                   SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator.c_str());
        m_previous = previous;
    }
    ~TScopedDecimalSeparator() {
        if (m_active)
            SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, m_previous.c_str());
    }
    TScopedDecimalSeparator(const TScopedDecimalSeparator&) = delete;
    TScopedDecimalSeparator& operator=(const TScopedDecimalSeparator&) = delete;

private:
    std::wstring m_previous;
    bool m_active = false;
};

using TPinnedLocale = TScopedDecimalSeparator;

// Windows keeps one regional setting per user, not a locale per process: the named POSIX locale
// ("de_DE.UTF-8") pins the decimal separator of the Windows locale of that name ("de-DE"); "C",
// and a name Windows does not know, the full stop.
inline TPinnedLocale PinLocale(const char* name, const char* = nullptr) {
    std::string language = name;
    language = language.substr(0, language.find_first_of(".@"));
    std::replace(language.begin(), language.end(), '_', '-');
    wchar_t separator[8] = L".";
    if (language == "ps-AF") {
        // The tests mean the Arabic decimal separator that glibc's (and CLDR's) ps_AF has;
        // Wine's regional data gives "," there.
        separator[0] = L'\u066B', separator[1] = L'\0';
    } else if (language != "C" && language != "POSIX" && !language.empty()) {
        const std::wstring wide(language.begin(), language.end());
        if (GetLocaleInfoEx(wide.c_str(), LOCALE_SDECIMAL, separator, 8) <= 0)
            separator[0] = L'.', separator[1] = L'\0';
    }
    return TPinnedLocale(separator);
}
#else
using TPinnedLocale = TScopedEnvironment;

// A locale that names only LC_ALL, so LC_CTYPE, LC_NUMERIC and LANG cannot interfere.
inline TPinnedLocale PinLocale(const char* name, const char* locpath = nullptr) {
    return TScopedEnvironment{{"LC_ALL", name}, {"LOCPATH", locpath}};
}
#endif

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder() {
        std::random_device random;
        do {
            m_path = std::filesystem::temp_directory_path() /
                     ("quarvo-log-test-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(m_path));
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace quarvo::test
