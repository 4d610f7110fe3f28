// The user's regional number settings, as the operating system reports them.
#pragma once

namespace quarvo {

// The decimal separator of the user's numeric locale, read anew on every call. On POSIX the
// environment's numeric category (LC_ALL, LC_NUMERIC, LANG); a locale the system does not have
// gives '.'.
char UserDecimalSeparator();

} // namespace quarvo
