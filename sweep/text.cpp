#include "sweep/text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace quarvo::sweep {

namespace {

template <class... Format> std::string ToChars(double value, Format... format) {
    std::array<char, 400> buffer{}; // fixed-point text of 1e308 fits
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
    return result.ec == std::errc() ? std::string(buffer.data(), result.ptr) : std::string("?");
}

} // namespace

std::string FixedText(double value, int decimals) {
    return ToChars(value, std::chars_format::fixed, decimals);
}

std::string GeneralText(double value, int digits) {
    return ToChars(value, std::chars_format::general, digits);
}

std::string ScientificText(double value, int digits) {
    return ToChars(value, std::chars_format::scientific, digits - 1);
}

std::string FrequencyText(double hertz) {
    if (std::abs(hertz) >= 1e6)
        return FixedText(hertz / 1e6, 6) + " MHz";
    return FixedText(hertz / 1e3, 4) + " kHz";
}

} // namespace quarvo::sweep
