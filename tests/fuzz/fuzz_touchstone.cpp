// The sweep reader and the extraction on any bytes: either a ReadError or data that keeps the
// reader's promises (frequencies finite and increasing, one matrix and line per frequency, finite
// values, an even grid where it says so), and an extraction that returns whatever the data holds.
// The same text read in chunks of any size gives the same result, and a message shows nothing a
// terminal would act on.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "sweep/extract.h"
#include "sweep/text_lines.h"
#include "sweep/touchstone.h"

using namespace quarvo::sweep;

namespace {

struct Outcome {
    std::optional<TouchstoneData> Data;
    std::string Error;
};

template <class Parse> Outcome Read(Parse parse) {
    Outcome outcome;
    try {
        outcome.Data = parse();
    } catch (const ReadError& error) {
        outcome.Error = error.what();
    }
    return outcome;
}

bool Same(const Outcome& a, const Outcome& b) {
    if (a.Data.has_value() != b.Data.has_value() || a.Error != b.Error)
        return false;
    if (!a.Data)
        return true;
    const TouchstoneData& x = *a.Data;
    const TouchstoneData& y = *b.Data;
    if (x.Notes.size() != y.Notes.size())
        return false;
    for (std::size_t i = 0; i < x.Notes.size(); ++i)
        if (x.Notes[i].Keyword != y.Notes[i].Keyword || x.Notes[i].Text != y.Notes[i].Text)
            return false;
    return x.Ports == y.Ports && x.parameter == y.parameter && x.ReferenceOhm == y.ReferenceOhm &&
           x.Frequency == y.Frequency && x.Values == y.Values && x.Line == y.Line &&
           x.Format == y.Format;
}

// A message is one line of printable text: control bytes, and characters that reorder or hide
// text, are escaped in it; quoted pieces are short.
void CheckMessage(const std::string& message) {
    if (message.size() > 700)
        std::abort();
    for (std::size_t i = 0; i < message.size();) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c < 0x20 || c == 0x7F)
            std::abort();
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Well-formed UTF-8, and none of the characters that must be escaped.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > message.size())
            std::abort();
        std::uint32_t point = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(message[i + k]);
            if ((next & 0xC0) != 0x80)
                std::abort();
            point = point << 6 | (next & 0x3F);
        }
        if (point < 0xA0 || point == 0x061C || point == 0x200E || point == 0x200F ||
            (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
            (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            std::abort();
        i += length;
    }
}

void CheckData(const TouchstoneData& parsed) {
    const std::size_t n = parsed.Frequency.size();
    const auto elements = static_cast<std::size_t>(parsed.Ports * parsed.Ports);
    if (n == 0 || n > kMaxFrequencies || parsed.Values.size() != n * elements ||
        parsed.Line.size() != n || (parsed.Ports != 1 && parsed.Ports != 2) ||
        !(parsed.ReferenceOhm > 0))
        std::abort();
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(parsed.Frequency[i]) || !(parsed.Frequency[i] > 0) ||
            (i > 0 && !(parsed.Frequency[i] > parsed.Frequency[i - 1])) || parsed.Line[i] < 1 ||
            (i > 0 && parsed.Line[i] <= parsed.Line[i - 1]))
            std::abort();
    }
    for (const Complex& value : parsed.Values)
        if (!std::isfinite(value.real()) || !std::isfinite(value.imag()))
            std::abort();
    for (const Note& note : parsed.Notes) {
        if (note.Keyword == "rounded-frequencies" && n > 1) {
            const double step =
                (parsed.Frequency[n - 1] - parsed.Frequency[0]) / static_cast<double>(n - 1);
            for (std::size_t i = 0; i < n; ++i)
                if (!(std::abs(parsed.Frequency[i] -
                               (parsed.Frequency[0] + static_cast<double>(i) * step)) <=
                      1e-9 * parsed.Frequency[i] + 1e-300))
                    std::abort();
        } else if (note.Keyword != "zero-frequency" && note.Keyword != "rounded-frequencies") {
            std::abort();
        }
    }
}

// Whether any line is longer than `bytes`, so that only its ends are kept.
bool HasLongLine(std::string_view text, std::size_t bytes) {
    std::size_t length = 0;
    for (const char c : text) {
        length = c == '\n' || c == '\r' ? 0 : length + 1;
        if (length > bytes)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first byte picks what the file's extension would say (unknown, as for standard input,
    // .s1p or .s2p) and the line ends (as they are, LF made CR, LF made CR LF); the second the
    // chunks and the part of a long line kept.
    const int ports = data[0] % 3;
    const int ends = data[0] / 3 % 3;
    const std::size_t chunk = 1 + data[1] % 61;
    const LineLimits limits{
        .ChunkBytes = chunk, .LineBytes = 16 + std::size_t{data[1]} % 48, .TailBytes = 8};
    std::string text;
    for (std::size_t i = 2; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' && ends == 1)
            text += '\r';
        else if (c == '\n' && ends == 2)
            text += "\r\n";
        else
            text += c;
    }

    const Outcome whole = Read([&] { return ParseTouchstone(text, "fuzz", ports); });
    const Outcome memory = Read([&] {
        LineReader lines(text, limits);
        return ParseTouchstone(lines, "fuzz", ports);
    });
    const Outcome stream = Read([&] {
        std::istringstream in(text);
        LineReader lines(in, text.size(), limits);
        return ParseTouchstone(lines, "fuzz", ports);
    });
    if (!Same(memory, stream) || (!HasLongLine(text, limits.LineBytes) && !Same(whole, memory)))
        std::abort();
    for (const Outcome* outcome : {&whole, &memory})
        if (!outcome->Data)
            CheckMessage(outcome->Error);
    if (!whole.Data)
        return 0;
    CheckData(*whole.Data);
    for (const Fixture fixture : {Fixture::Reflection, Fixture::Series}) {
        try {
            const Sweep sweep = MakeSweep(*whole.Data, "fuzz",
                                          {.fixture = fixture, .SeriesOhm = {}, .DelaySeconds = 0});
            const Extraction extraction = ExtractMeasuringPoints({sweep, sweep});
            if (extraction.Ok() && !extraction.Points[3].Found)
                std::abort();
        } catch (const ReadError&) {
        }
    }
    return 0;
}
