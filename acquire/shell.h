// The text shell of the NanoVNA family's firmwares: a command line ends with CR; the device echoes
// it, prints its answer lines ending CR LF, then the prompt "ch> ".
#pragma once

#include "acquire/byte_stream.h"
#include "sweep/sweep.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::acquire {

inline constexpr std::string_view kPrompt = "ch> ";

class Shell {
public:
    explicit Shell(ByteStream& stream) : m_stream(stream) {}

    // Brings the shell to a known state: drops what waits (a banner, a prompt, the end of an
    // earlier answer), sends CR and reads to the prompt. Throws DeviceError (Silent, HungUp).
    void Sync(std::chrono::milliseconds timeout);

    // Sends one command line, checks its echo and returns the answer's lines up to the prompt,
    // trimmed, blank lines left out. `timeout` is for the whole answer. Throws DeviceError:
    // Garbled for a wrong echo, Silent, HungUp.
    std::vector<std::string> Command(std::string_view line, std::chrono::milliseconds timeout);

private:
    bool ReadMore(std::chrono::steady_clock::time_point deadline);
    std::optional<std::string> TakeLine();

    ByteStream& m_stream;
    std::string m_buffer; // received, not yet taken
};

// A number as the firmwares print it: "-0.123456789", "+1.5e-03", "12000000", ".5"; the whole
// text must be the number, and it must be finite.
std::optional<double> ParseNumber(std::string_view text);

// The text split at spaces and tabs.
std::vector<std::string_view> Tokens(std::string_view text);

// One line of `scan`'s answer. `outmask` says what the line holds, in this order: bit 1 the
// frequency, bit 2 S11 as "re im", bit 4 S21 as "re im".
struct ScanPoint {
    double Frequency = 0; // Hz
    sweep::Complex S11;
    sweep::Complex S21;
};
std::optional<ScanPoint> ParseScanLine(std::string_view line, int outmask);

} // namespace quarvo::acquire
