// Pins the numeric locale of the environment for one test and puts it back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "calc/regional.h"

namespace quarvo {

class LocaleGuard {
public:
    explicit LocaleGuard(const char* name) {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        setenv("LC_ALL", name, 1);
    }
    ~LocaleGuard() {
        if (m_old)
            setenv("LC_ALL", m_old->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    char separator() const { return UserDecimalSeparator(); }

private:
    std::optional<std::string> m_old;
};

} // namespace quarvo
