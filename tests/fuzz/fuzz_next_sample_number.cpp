// NextSampleNumber against a model in 64-bit arithmetic, on any byte string.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "log/samplelog.h"

namespace {

// The rule stated plainly: an optional sign and at least one digit, nothing else; beyond the int
// range the number counts as 2147483647.
std::int64_t Model(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return 0;
    std::int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        if (n <= 10'000'000'000)
            n = n * 10 + (text[i] - '0');
    }
    n = negative ? -n : n;
    return n < -2147483648LL || n > 2147483647LL ? 2147483647 : n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int64_t n = Model(text);
    if (quarvo::SampleNumberValue(text) != n)
        std::abort();
    if (quarvo::NextSampleNumber(text) != std::to_string(n + 1))
        std::abort();
    return 0;
}
