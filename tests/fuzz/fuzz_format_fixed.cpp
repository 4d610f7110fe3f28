// FormatFixed against the independent exact reference, over arbitrary doubles and the decimal
// counts the program uses.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/samplelog.h"
#include "tests/log/format_fixed_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9)
        return 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, 8);
    const double value = std::bit_cast<double>(bits);
    if (!std::isfinite(value))
        return 0; // a faulting calculation never reaches the formatter
    static constexpr int kDecimals[] = {1, 2, 3, 6};
    const int decimals = kDecimals[data[8] % 4];
    const char* const separator = (data[8] & 4) != 0 ? "," : ".";
    const std::string actual = quarvo::FormatFixed(value, decimals, separator);
    const std::string expected = quarvo::testref::ReferenceFixed(value, decimals, separator);
    if (actual != expected) {
        std::fprintf(stderr, "%a at %d: got %s, reference %s\n", value, decimals, actual.c_str(),
                     expected.c_str());
        std::abort();
    }
    return 0;
}
