// The user's regional number settings, as the operating system reports them.
#pragma once

#include <string>

namespace quarvo {

// The decimal separator of the user's numeric locale as UTF-8 text of one character, which need
// not be ASCII (U+066B under ps_AF), read anew on every call. On POSIX the environment's numeric
// category (LC_ALL, LC_NUMERIC, LANG); a locale the system does not have gives ".".
std::string UserDecimalSeparator();

#ifndef _WIN32
// The locale the environment names for one category, as setlocale(category, "") resolves it:
// LC_ALL, then the category's own variable (such as "LC_NUMERIC"), then LANG, else "C". The
// process's global locale is not asked, since the window system may have changed it.
std::string EnvironmentLocaleName(const char* categoryVariable);
#endif

} // namespace quarvo
