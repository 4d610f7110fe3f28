// The sweep reader and the extraction on any bytes: either a ReadError or data that keeps the
// reader's promises (frequencies finite and increasing, one matrix and line per frequency, finite
// values), and an extraction that returns whatever the data holds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sweep/extract.h"
#include "sweep/touchstone.h"

using namespace quarvo::sweep;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks what the file's extension would say: unknown, .s1p or .s2p.
    const int ports = data[0] % 3;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    TouchstoneData parsed;
    try {
        parsed = ParseTouchstone(text, "fuzz", ports);
    } catch (const ReadError&) {
        return 0;
    }
    const std::size_t n = parsed.Frequency.size();
    const auto elements = static_cast<std::size_t>(parsed.Ports * parsed.Ports);
    if (n == 0 || parsed.Values.size() != n * elements || parsed.Line.size() != n ||
        (parsed.Ports != 1 && parsed.Ports != 2) || !(parsed.ReferenceOhm > 0))
        std::abort();
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(parsed.Frequency[i]) || parsed.Frequency[i] < 0 ||
            (i > 0 && !(parsed.Frequency[i] > parsed.Frequency[i - 1])) || parsed.Line[i] < 1)
            std::abort();
    }
    for (const Complex& value : parsed.Values)
        if (!std::isfinite(value.real()) || !std::isfinite(value.imag()))
            std::abort();
    for (const Fixture fixture : {Fixture::Reflection, Fixture::Series}) {
        try {
            const Sweep sweep =
                MakeSweep(parsed, "fuzz", {.fixture = fixture, .SeriesOhm = {}, .DelaySeconds = 0});
            const Extraction extraction = ExtractMeasuringPoints({sweep, sweep});
            if (extraction.Ok() && !extraction.Points[3].Found)
                std::abort();
        } catch (const ReadError&) {
        }
    }
    return 0;
}
