/*
 * Talks to the firmware's text shell over a ByteStream and parses the numbers it prints. Received
 * bytes collect in m_buffer: ReadMore hands it to the stream to receive whatever arrives before a
 * deadline, TakeLine cuts one LF-ended line off its front, and Sync and Command look in it for the
 * prompt. Sync empties the buffer and reads up to a prompt. Each Command then consumes its echo,
 * its answer and the closing prompt, and leaves any later bytes for the next call. ParseScanLine
 * splits a line with Tokens and reads each token with ParseNumber.
 */
#include "acquire/shell.h"

#include "acquire/device_error.h"
#include "sweep/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quarvo::acquire {

namespace {

// Strips spaces, tabs, CR and LF from both ends and returns a view into the same characters, so it
// must not outlive them; an all-blank text gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The count is divided by 1000 before formatting, so 1500 ms is shown as 1.5 followed by " s".
std::string Seconds(std::chrono::milliseconds duration) {
    return sweep::GeneralText(static_cast<double>(duration.count()) / 1000, 3) + " s";
}

} // namespace

// The time left is truncated to whole milliseconds, so a deadline less than 1 ms away counts as
// passed and nothing is read; otherwise the result is what ReadSome reports.
bool Shell::ReadMore(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    return m_stream.ReadSome(m_buffer, left);
}

// Gives nothing until a whole LF-ended line is buffered, so a partial line waits for more bytes;
// the line comes back trimmed, which also drops the CR of CR LF, and is removed together with its
// LF.
std::optional<std::string> Shell::TakeLine() {
    const std::size_t end = m_buffer.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line(Trimmed(std::string_view(m_buffer).substr(0, end)));
    m_buffer.erase(0, end + 1);
    return line;
}

void Shell::Sync(std::chrono::milliseconds timeout) {
    // Dropping both the port's pending input and the buffer keeps a prompt that was already
    // received from being taken as the answer to this CR.
    m_stream.DiscardInput();
    m_buffer.clear();
    m_stream.Write("\r", timeout);
    // The deadline starts after the write, so the time the CR takes to send doesn't count against
    // the wait for the prompt.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const std::size_t prompt = m_buffer.find(kPrompt); prompt != std::string::npos) {
            // Everything up to and including the prompt is dropped; bytes after it stay for the
            // next command.
            m_buffer.erase(0, prompt + kPrompt.size());
            return;
        }
        if (!ReadMore(deadline))
            throw DeviceError(Fault::Silent, "no prompt (\"ch> \") within " + Seconds(timeout) +
                                                 " of a CR: the device is silent, or it is not "
                                                 "an analyser of the NanoVNA family");
    }
}

std::vector<std::string> Shell::Command(std::string_view line, std::chrono::milliseconds timeout) {
    const std::string quoted = "'" + std::string(line) + "'";
    // One deadline covers the write, the echo and the answer, so a slow echo leaves less time for
    // the answer lines.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    m_stream.Write(std::string(line) + "\r", timeout);
    const auto silent = [&] {
        return DeviceError(Fault::Silent, "no answer to " + quoted + " within " + Seconds(timeout) +
                                              ": the device went silent");
    };

    // The echo. A prompt may come before it: one that was on its way when the port was flushed,
    // or the one the shell prints before echoing on the same line.
    for (;;) {
        std::optional<std::string> echo = TakeLine();
        if (!echo) {
            if (!ReadMore(deadline))
                throw silent();
            continue;
        }
        std::string_view text = *echo;
        // Prompts are compared in their trimmed form "ch>" and stripped repeatedly, so "ch> ch>
        // scan" leaves "scan", and a line of prompts alone becomes empty and is skipped.
        while (text.starts_with(Trimmed(kPrompt)))
            text = Trimmed(text.substr(Trimmed(kPrompt).size()));
        if (text.empty())
            continue;
        // The trimmed echo must equal the command exactly; any other text is reported as Garbled
        // rather than skipped.
        if (text == line)
            break;
        throw DeviceError(Fault::Garbled,
                          "the device echoed '" + std::string(text) + "' for " + quoted);
    }

    std::vector<std::string> answer;
    for (;;) {
        if (std::optional<std::string> text = TakeLine()) {
            // Empty lines are dropped here, so a blank line never shows up in the answer.
            if (!text->empty())
                answer.push_back(std::move(*text));
            continue;
        }
        // The prompt ends the answer; a firmware may print it right after a last line that has no
        // CR LF.
        if (const std::size_t prompt = m_buffer.find(kPrompt); prompt != std::string::npos) {
            // Text before the prompt is a last line without LF: a buffer of "done ch> " adds
            // "done" to the answer, while a buffer of just "ch> " adds nothing.
            const std::string_view last = Trimmed(std::string_view(m_buffer).substr(0, prompt));
            if (!last.empty())
                answer.emplace_back(last);
            m_buffer.erase(0, prompt + kPrompt.size());
            return answer;
        }
        if (!ReadMore(deadline))
            throw silent();
    }
}

std::optional<double> ParseNumber(std::string_view text) {
    // from_chars takes no plus sign, which some firmwares print.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // After the plus is removed a minus would still be accepted by from_chars, so "+-1" is
        // rejected here.
        if (text.starts_with('-'))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "1.5x" fails, and empty text fails as well because
    // from_chars reports an error for it; "inf" and "nan" do parse but are rejected by isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start < text.size()) {
        // Only spaces, tabs and CR separate tokens, so an LF stays inside a token; empty or
        // all-blank text gives no tokens, and each token is a view into text.
        const std::size_t begin = text.find_first_not_of(" \t\r", start);
        if (begin == std::string_view::npos)
            break;
        // With no separator after the token, find_first_of gives npos, and min clamps that to the
        // end of the text.
        const std::size_t end = std::min(text.find_first_of(" \t\r", begin), text.size());
        tokens.push_back(text.substr(begin, end - begin));
        start = end;
    }
    return tokens;
}

std::optional<ScanPoint> ParseScanLine(std::string_view line, int outmask) {
    const std::vector<std::string_view> tokens = Tokens(line);
    // One value for the frequency and two each for S11 and S21: outmask 7 needs 5 tokens, outmask
    // 6 needs 4; bits above 4 add nothing.
    const std::size_t wanted = ((outmask & 1) != 0 ? 1u : 0u) + ((outmask & 2) != 0 ? 2u : 0u) +
                               ((outmask & 4) != 0 ? 2u : 0u);
    // An outmask without any of the three bits needs 0 tokens and is rejected even for an empty
    // line.
    if (tokens.size() != wanted || wanted == 0)
        return std::nullopt;
    std::vector<double> values;
    for (std::string_view token : tokens) {
        const std::optional<double> value = ParseNumber(token);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    ScanPoint point;
    std::size_t next = 0;
    if ((outmask & 1) != 0) {
        point.Frequency = values[next++];
        // Zero and negative frequencies are rejected; when bit 1 is clear, Frequency stays 0 and
        // is not checked.
        if (!(point.Frequency > 0))
            return std::nullopt;
    }
    if ((outmask & 2) != 0) {
        // Values are taken in bit order: with outmask 6 the tokens "a b c d" give S11 = (a, b) and
        // S21 = (c, d).
        point.S11 = {values[next], values[next + 1]};
        next += 2;
    }
    if ((outmask & 4) != 0)
        point.S21 = {values[next], values[next + 1]};
    return point;
}

} // namespace quarvo::acquire
