#include "sweep/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quarvo::sweep {

namespace {

template <class... Format> std::string ToChars(double value, Format... format) {
    std::array<char, 400> buffer{}; // fixed-point text of 1e308 fits
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
    return result.ec == std::errc() ? std::string(buffer.data(), result.ptr) : std::string("?");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr long kExponentLimit = 100000; // far beyond any double, and no overflow in sums

// The position of a decimal number's 'e' or 'E', or its size.
std::size_t MantissaEnd(std::string_view number) {
    std::size_t i = 0;
    while (i < number.size() && number[i] != 'e' && number[i] != 'E')
        ++i;
    return i;
}

// The exponent after the 'e' at `mantissaEnd`, saturated; 0 without one.
long ExponentPart(std::string_view number, std::size_t mantissaEnd) {
    std::size_t i = mantissaEnd + 1;
    if (i > number.size())
        return 0;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+'))
        ++i;
    long exponent = 0;
    for (; i < number.size() && IsDigit(number[i]); ++i)
        exponent = std::min(exponent * 10 + (number[i] - '0'), kExponentLimit);
    return negative ? -exponent : exponent;
}

// Whether a number that from_chars found out of range is below the smallest double rather than
// above the largest: its first significant digit stands below the units.
bool IsUnderflow(std::string_view number) {
    const std::size_t mantissaEnd = MantissaEnd(number);
    const long exponent = ExponentPart(number, mantissaEnd);
    const std::string_view mantissa = number.substr(0, mantissaEnd);
    long position = 0; // of the first significant digit, 0 for the units
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return true; // all zeros: nothing to overflow
    position =
        first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
    return position + exponent < 0;
}

// Appends one code point as \uXXXX.
void AppendEscape(std::string& text, std::uint32_t codePoint, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    text += digits == 2 ? "\\x" : "\\u";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += kHex[(codePoint >> shift) & 0xF];
}

// Characters that are invisible or reorder what follows: C1 controls, the direction marks,
// embeddings, overrides and isolates, the line and paragraph separators and the byte order mark.
bool IsHidden(std::uint32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
           c == 0x2029 || c == 0xFEFF;
}

// The length of the well-formed UTF-8 sequence at the start of `s` and its code point; 0 when
// it is not one.
std::size_t DecodeUtf8(std::string_view s, std::uint32_t& codePoint) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
    if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000) ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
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

NumberFault ReadDecimal(std::string_view token, double& value) {
    if (token.size() > 1 && token[0] == '+' && token[1] != '+' && token[1] != '-')
        token.remove_prefix(1);
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return NumberFault::NotANumber;
    if (ec == std::errc::result_out_of_range) {
        if (!IsUnderflow(token))
            return NumberFault::OutOfRange;
        value = token.front() == '-' ? -0.0 : 0.0;
    }
    return std::isfinite(value) ? NumberFault::None : NumberFault::NotFinite;
}

int LastDigitExponent(std::string_view number) {
    const std::size_t size = number.size();
    std::size_t point = size;
    bool exponent = false;
    if (std::endian::native == std::endian::little && size >= 8 && size <= 24) {
        // Most frequencies: three words that cover the text (overlapping), as this runs for
        // every frequency read. A byte of a word is zero where the text has a '.', or an 'e'
        // or 'E' (which | 0x20 makes 'e'); the lowest such flag is exact.
        constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
        const std::size_t at[3] = {0, size > 16 ? 8 : size - 8, size - 8};
        for (const std::size_t start : at) {
            std::uint64_t word = 0;
            std::memcpy(&word, number.data() + start, 8);
            const std::uint64_t dots = word ^ (kOnes * '.');
            const std::uint64_t es = (word | (kOnes * 0x20)) ^ (kOnes * 'e');
            const std::uint64_t pointFlags = (dots - kOnes) & ~dots & kHighs;
            exponent = exponent || ((es - kOnes) & ~es & kHighs) != 0;
            if (pointFlags != 0 && point == size)
                point = start + static_cast<std::size_t>(std::countr_zero(pointFlags)) / 8;
        }
    } else {
        for (std::size_t i = 0; i < size; ++i) {
            if (number[i] == '.' && point == size)
                point = i;
            exponent = exponent || number[i] == 'e' || number[i] == 'E';
        }
    }
    if (!exponent)
        return point < size
                   ? -static_cast<int>(std::min<std::size_t>(size - point - 1, kExponentLimit))
                   : 0;
    const std::size_t mantissaEnd = MantissaEnd(number);
    point = std::min(point, mantissaEnd);
    const long decimals =
        std::min(static_cast<long>(mantissaEnd - std::min(point + 1, mantissaEnd)), kExponentLimit);
    return static_cast<int>(
        std::clamp(ExponentPart(number, mantissaEnd) - decimals, -kExponentLimit, kExponentLimit));
}

double PowerOfTen(int exponent) {
    // from_chars rounds correctly, which repeated multiplication would not.
    char text[16] = "1e";
    const auto written = std::to_chars(text + 2, text + sizeof text, exponent);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text, written.ptr, value);
    if (ec == std::errc::result_out_of_range)
        return exponent < 0 ? 0.0 : HUGE_VAL;
    return value;
}

std::string QuotedText(std::string_view text) {
    constexpr std::size_t kCharacters = 32;
    std::string quoted = "\"";
    std::size_t characters = 0, i = 0;
    while (i < text.size() && characters < kCharacters) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        ++characters;
        if (c < 0x20 || c == 0x7F) {
            AppendEscape(quoted, c, 2);
            ++i;
        } else if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += static_cast<char>(c);
            ++i;
        } else if (c < 0x80) {
            quoted += static_cast<char>(c);
            ++i;
        } else if (std::uint32_t codePoint = 0;
                   const std::size_t length = DecodeUtf8(text.substr(i), codePoint)) {
            if (IsHidden(codePoint))
                AppendEscape(quoted, codePoint, 4);
            else
                quoted.append(text.substr(i, length));
            i += length;
        } else {
            AppendEscape(quoted, c, 2);
            ++i;
        }
    }
    if (i < text.size())
        quoted += "...";
    return quoted + "\"";
}

} // namespace quarvo::sweep
