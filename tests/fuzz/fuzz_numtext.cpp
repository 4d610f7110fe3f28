// The numeric boxes' text rules on any byte string: validity against the patterns as regular
// expressions, and the value against an independent reading through the C library's strtod in
// the "C" locale.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <regex>
#include <string>
#include <string_view>

#include "ui/widgets/numtext.h"

namespace {

double ReferenceValue(std::string_view text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return 0;
    std::string number;
    if (text[i] == '+' || text[i] == '-')
        number += text[i++];
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9') {
            digits = true;
            number += ch;
        } else if (ch == '.' || ch == ',') {
            if (point && digits)
                return 0; // a second decimal point after digits
            if (point)
                break;
            point = true;
            number += '.';
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                exponent += text[j++];
            number += exponent;
        }
    }
    const double value = strtod_l(number.c_str(), nullptr, c);
    return std::fmin(std::fmax(value, -1.7e308), 1.7e308);
}

void Check(bool ok, const std::string& text, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s for \"%s\"\n", what, text.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0; // the regular expressions recurse per character
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const std::regex decimal("[+-]?[0-9]*[.,]?[0-9]*");
    static const std::regex whole("[+-]?[0-9]*");
    Check(quarvo::IsValidDecimalText(text) == std::regex_match(text, decimal), text,
          "decimal validity");
    Check(quarvo::IsValidWholeNumberText(text) == std::regex_match(text, whole), text,
          "whole-number validity");
    const double value = quarvo::DecimalTextValue(text);
    const double expected = ReferenceValue(text);
    // 0 and -0 are one reading; everything else bit for bit.
    Check((value == 0 && expected == 0) ||
              std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(expected),
          text, "value");
    return 0;
}
