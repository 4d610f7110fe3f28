/*
 * Drives an analyser through its text shell. Connect syncs, reads version, info and help into
 * DeviceInfo, stops the device's own sweeping and records the IF bandwidth it finds, which Release
 * puts back before resuming. SetIfBandwidth works out a bandwidth count from the base rate the
 * device reports. Sweep splits a request into scans of at most MaxPoints. Each scan goes through
 * Scan, which checks every line, the point count, the frequency grid and the size of S. A garbled
 * scan is repeated once, and a refusal that names a smaller point limit lowers MaxPoints and
 * restarts the sweep once.
 */
#include "acquire/analyser.h"

#include "acquire/device_error.h"
#include "sweep/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <tuple>

namespace quarvo::acquire {

namespace {

// An answer of exactly one line, the command followed by "?", is taken as the shell not knowing
// the command; Connect then leaves the version or info empty.
bool IsUnknownCommand(const std::vector<std::string>& answer, const std::string& command) {
    return answer.size() == 1 && answer.front() == command + "?";
}

// Lines are joined with " / ", so {"a", "b"} gives "a / b" and no lines give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : " / ") + line;
    return text;
}

// The digits at the start of the text ("401," gives 401).
std::optional<int> LeadingInteger(std::string_view text) {
    // A leading sign or blank gives nothing. A number too large for int also gives nothing,
    // because from_chars then reports an error.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) == 0)
        return std::nullopt;
    int value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

// "sweep points exceeds range 101": the limit at the end of a refusal that speaks of points.
std::optional<int> LimitInRefusal(const std::string& text) {
    if (text.find("point") == std::string::npos)
        return std::nullopt;
    // For "sweep points exceeds range 101", end is the index of the last '1' and start the index
    // of the blank before "101", so the digits from start + 1 give 101.
    const std::size_t end = text.find_last_of("0123456789");
    if (end == std::string::npos)
        return std::nullopt;
    const std::size_t start = text.find_last_not_of("0123456789", end);
    return LeadingInteger(
        std::string_view(text).substr(start == std::string::npos ? 0 : start + 1));
}

// Strips blanks and tabs at both ends; text of blanks only gives an empty string.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Hz(std::int64_t frequency) {
    return std::to_string(frequency);
}

} // namespace

std::string DeviceInfo::Description() const {
    // Falls back to a family name when info gave no Board line, and adds the version only when one
    // was read.
    std::string text = Board.empty() ? "an analyser of the NanoVNA family" : Board;
    if (!Version.empty())
        text += ", version " + Version;
    return text;
}

std::optional<int> StatedMaxPoints(const std::vector<std::string>& info) {
    for (const std::string& line : info) {
        // Tries every "p:" in every line, not only the first, so an earlier "p:" inside another
        // word does not hide the real one.
        for (std::size_t at = line.find("p:"); at != std::string::npos;
             at = line.find("p:", at + 1)) {
            // "[p:401," and not some word ending in p.
            if (at > 0 && std::string_view("[(, \t").find(line[at - 1]) == std::string_view::npos)
                continue;
            // The first occurrence that reads as a number of at least 2 wins; "p:1" or "p:x" go on
            // to the next one.
            if (const std::optional<int> points =
                    LeadingInteger(std::string_view(line).substr(at + 2));
                points && *points >= 2)
                return points;
        }
    }
    return std::nullopt;
}

BandwidthAnswer ParseBandwidthAnswer(const std::vector<std::string>& answer) {
    BandwidthAnswer parsed;
    for (const std::string& line : answer) {
        const std::vector<std::string_view> tokens = Tokens(line);
        // Count comes from the first "bandwidth" token followed by a number across all lines;
        // later lines never overwrite it.
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
            if (tokens[i] == "bandwidth" && !parsed.Count)
                parsed.Count = LeadingInteger(tokens[i + 1]);
        // "(100Hz)" or "(100 Hz)"
        const std::size_t open = line.find('(');
        // "Hz" is looked for only after the '(' so that a unit earlier in the line is not used;
        // without a '(' the condition below rejects the line anyway.
        const std::size_t unit = line.find("Hz", open == std::string::npos ? 0 : open);
        if (open != std::string::npos && unit != std::string::npos && !parsed.Hz) {
            // For "(100 Hz)" this takes "100 ", and the loop below drops the trailing blank,
            // giving 100.
            std::string_view number = std::string_view(line).substr(open + 1, unit - open - 1);
            while (!number.empty() && number.back() == ' ')
                number.remove_suffix(1);
            if (const std::optional<double> hz = ParseNumber(number); hz && *hz > 0)
                parsed.Hz = hz;
        }
    }
    return parsed;
}

std::vector<std::string> Analyser::Ask(const std::string& command) {
    return m_shell.Command(command, m_timing.Command);
}

const DeviceInfo& Analyser::Connect() {
    m_shell.Sync(m_timing.Sync);
    // Cleared after the sync so that nothing read at an earlier Connect carries over.
    m_info = {};
    std::vector<std::string> version = Ask("version");
    if (!version.empty() && !IsUnknownCommand(version, "version"))
        m_info.Version = version.front();
    std::vector<std::string> info = Ask("info");
    if (!IsUnknownCommand(info, "info"))
        m_info.Info = std::move(info);
    for (const std::string& line : m_info.Info)
        if (line.starts_with("Board:") && m_info.Board.empty())
            m_info.Board = Trimmed(line.substr(6));
    m_info.MaxPoints = StatedMaxPoints(m_info.Info).value_or(kDefaultMaxPoints);
    // Every token of help's answer counts as a command name, so bandwidth is found wherever the
    // listing puts it.
    std::set<std::string_view> commands;
    const std::vector<std::string> help = Ask("help");
    for (const std::string& line : help)
        for (std::string_view token : Tokens(line))
            commands.insert(token);
    m_info.HasBandwidth = commands.contains("bandwidth");
    Ask("pause");

    // Reset first so that a device without bandwidth, or with an unreadable answer, leaves nothing
    // for Release or SetIfBandwidth to act on.
    m_bandwidthCount.reset();
    m_bandwidthHz.reset();
    m_originalBandwidth.reset();
    if (m_info.HasBandwidth) {
        const std::vector<std::string> answer = Ask("bandwidth");
        const BandwidthAnswer parsed = ParseBandwidthAnswer(answer);
        m_bandwidthCount = parsed.Count;
        m_bandwidthHz = parsed.Hz;
        // Only the count is kept to put back, because the command sets the bandwidth by count.
        m_originalBandwidth = parsed.Count;
        // When either part is missing, SetIfBandwidth later returns false, since it needs both to
        // compute the base rate.
        if (!parsed.Count || !parsed.Hz)
            m_notes.push_back("the answer to 'bandwidth' (" + Joined(answer) +
                              ") is not understood; the IF bandwidth is left as it is");
    }
    return m_info;
}

void Analyser::Release() {
    try {
        // Time left on a scan that was broken off. m_busyUntil is cleared after every finished
        // scan, so this is usually negative and plain Sync is used. Example: Sync 2000 ms and a
        // scan due to end in 3500 ms give a 3500 ms sync.
        const auto running = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_busyUntil - std::chrono::steady_clock::now());
        m_shell.Sync(std::max(m_timing.Sync, running));
        // SetIfBandwidth records the new count before the device answers, so even a change that
        // failed is undone here.
        if (m_originalBandwidth && m_bandwidthCount != m_originalBandwidth)
            Ask("bandwidth " + std::to_string(*m_originalBandwidth));
        Ask("resume");
    } catch (const DeviceError&) {
        // The measurement is over; a device that went away needs nothing put back.
    }
}

bool Analyser::SetIfBandwidth(double hz) {
    // !(hz > 0) also rejects NaN.
    if (!m_info.HasBandwidth || !m_bandwidthCount || !m_bandwidthHz || !(hz > 0))
        return false;
    // The firmwares derive the bandwidth from one base rate: base / (count + 1).
    const double base = *m_bandwidthHz * (*m_bandwidthCount + 1);
    // Example: count 9 at 100 Hz gives base 1000. For hz 300, ceil(3.33) - 1 = 3, which gives 1000
    // / 4 = 250 Hz. For hz 1000, the 1e-9 keeps ceil at 1, which gives count 0 rather than 1. Any
    // count is clamped to 0..511.
    const int count = std::clamp(static_cast<int>(std::ceil(base / hz - 1e-9)) - 1, 0, 511);
    if (count == *m_bandwidthCount)
        return true;
    // Taken as changed before the answer, so that a release after a failure puts it back.
    m_bandwidthCount = count;
    // Hz stays unknown until the device confirms. Until then SetIfBandwidth returns false and
    // ScanTimeout assumes 1000 Hz.
    m_bandwidthHz.reset();
    const std::vector<std::string> answer = Ask("bandwidth " + std::to_string(count));
    const BandwidthAnswer parsed = ParseBandwidthAnswer(answer);
    // The echoed count must be exactly the count asked for.
    if (!parsed.Count || !parsed.Hz || *parsed.Count != count) {
        m_notes.push_back("the answer to 'bandwidth " + std::to_string(count) + "' (" +
                          Joined(answer) + ") is not understood");
        return false;
    }
    m_bandwidthCount = parsed.Count;
    m_bandwidthHz = parsed.Hz;
    return true;
}

std::chrono::milliseconds Analyser::ScanTimeout(int points, int outmask) const {
    // Example with the default timing, 100 Hz, 101 points and S11 only: 4 / 100 + 0.005 = 0.045 s
    // per point, so ceil(4545) + 2000 = 6545 ms. A mask without S11 or S21 still counts as one
    // channel.
    const int channels = ((outmask & kS11) != 0 ? 1 : 0) + ((outmask & kS21) != 0 ? 1 : 0);
    const double perPoint = m_timing.ScanIfPeriods / m_bandwidthHz.value_or(1000) +
                            std::chrono::duration<double>(m_timing.ScanPoint).count();
    return m_timing.ScanBase + std::chrono::milliseconds(static_cast<std::int64_t>(
                                   std::ceil(1000 * perPoint * points * std::max(channels, 1))));
}

std::vector<ScanPoint> Analyser::Scan(std::int64_t start, std::int64_t stop, int points,
                                      int outmask) {
    const std::string command = "scan " + Hz(start) + " " + Hz(stop) + " " +
                                std::to_string(points) + " " + std::to_string(outmask);
    const std::chrono::milliseconds timeout = ScanTimeout(points, outmask);
    // Set before the command so that a command that throws leaves the deadline for Release; it is
    // cleared only after a normal return.
    m_busyUntil = std::chrono::steady_clock::now() + timeout;
    const std::vector<std::string> answer = m_shell.Command(command, timeout);
    m_busyUntil = {};
    const auto garbled = [&command](const std::string& what) {
        return DeviceError(Fault::Garbled, "the answer to '" + command + "' " + what);
    };
    std::vector<ScanPoint> result;
    result.reserve(static_cast<std::size_t>(points));
    std::optional<std::size_t> badLine;
    // Every line is read, but only the first unreadable one is kept for the message.
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (const std::optional<ScanPoint> point = ParseScanLine(answer[i], outmask))
            result.push_back(*point);
        else if (!badLine)
            badLine = i;
    }
    // Text with no point in it is a refusal, and Sweep searches this message for a point limit. An
    // empty answer instead fails the count check below.
    if (result.empty() && !answer.empty())
        throw DeviceError(Fault::Refused,
                          "the device refused '" + command + "': " + Joined(answer));
    if (badLine)
        throw garbled("holds a line that is not a point: '" + answer[*badLine] + "'");
    if (result.size() != static_cast<std::size_t>(points))
        throw garbled("holds " + std::to_string(result.size()) + " points, not " +
                      std::to_string(points));
    // The firmwares put the points on the integer grid from start to stop, each rounding its own
    // way; a frequency far off it is a garbled line that still reads as numbers.
    const double step = static_cast<double>(stop - start) / (points - 1);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const double f = result[i].Frequency;
        const double nominal = static_cast<double>(start) + step * static_cast<double>(i);
        // Example: start 1000, stop 2000 and 11 points give a step of 100, so point 3 (nominal
        // 1300) must lie within 1300 ± 51 and above point 2.
        if (std::abs(f - nominal) > 0.5 * step + 1 || (i > 0 && !(f > result[i - 1].Frequency)))
            throw garbled("holds the frequency " + sweep::GeneralText(f, 12) + " Hz where " +
                          sweep::GeneralText(nominal, 12) + " Hz belongs");
        // A calibrated passive load has |S| <= 1 but for noise.
        constexpr double kLargestS = 2;
        // Only the channels asked for in outmask are checked.
        for (const auto& [bit, value, name] :
             {std::tuple{kS11, result[i].S11, "S11"}, std::tuple{kS21, result[i].S21, "S21"}})
            if ((outmask & bit) != 0 && std::abs(value) > kLargestS)
                throw garbled("holds |" + std::string(name) +
                              "| = " + sweep::GeneralText(std::abs(value), 4) + " at " +
                              sweep::GeneralText(f, 12) + " Hz, which no crystal gives");
    }
    // Counted only after every check has passed.
    m_pointsSwept += points;
    return result;
}

std::vector<ScanPoint> Analyser::Sweep(std::int64_t start, std::int64_t stop, int points,
                                       int channels) {
    // Bit 1 is always set, and any bits of channels other than kS11 and kS21 are dropped.
    const int outmask = 1 | (channels & (kS11 | kS21));
    // No two points on one integer frequency.
    points = static_cast<int>(std::min<std::int64_t>(points, stop - start + 1));
    for (bool adapted = false;;) {
        try {
            // Scans of even size, each at least 2 points (a limit below 3 is not taken).
            const int limit = std::max(m_info.MaxPoints, 3);
            // Example: 250 points with limit 101 give 3 scans of 83, 83 and 84 points, each count
            // being what is left divided by the scans left.
            const int scans = (points + limit - 1) / limit;
            // One global grid rounded to whole hertz, so neighbouring scans meet at first = last +
            // 1 and never overlap.
            const auto frequency = [&](int i) {
                return start + static_cast<std::int64_t>(std::llround(
                                   static_cast<double>(stop - start) * i / (points - 1)));
            };
            std::vector<ScanPoint> all;
            all.reserve(static_cast<std::size_t>(points));
            for (int scan = 0, first = 0; scan < scans; ++scan) {
                const int count = (points - first) / (scans - scan);
                const int last = first + count - 1;
                for (int attempt = 0;; ++attempt) {
                    try {
                        const std::vector<ScanPoint> part =
                            Scan(frequency(first), frequency(last), count, outmask);
                        all.insert(all.end(), part.begin(), part.end());
                        break;
                    } catch (const DeviceError& error) {
                        // Only garbled scans are retried; a refusal or silence goes on to the
                        // outer catch.
                        if (error.fault() != Fault::Garbled)
                            throw;
                        if (attempt > 0)
                            throw DeviceError(Fault::Garbled,
                                              std::string(error.what()) + ", also on a retry");
                        m_notes.push_back(std::string(error.what()) + "; the scan was repeated");
                        // A new sync comes before the repeat so that the next scan starts from a
                        // fresh prompt.
                        m_shell.Sync(m_timing.Sync);
                    }
                }
                first = last + 1;
            }
            return all;
        } catch (const DeviceError& error) {
            // A firmware that takes fewer points per scan than its `info` states.
            const std::optional<int> limit =
                error.fault() == Fault::Refused ? LimitInRefusal(error.what()) : std::nullopt;
            // Adapts only once, and only to a limit of at least 3 that is below the current one.
            // Otherwise the error is rethrown, which also covers a garbled error raised after its
            // retry.
            if (adapted || !limit || *limit >= m_info.MaxPoints || *limit < 3)
                throw;
            m_notes.push_back("the device takes at most " + std::to_string(*limit) +
                              " points per scan, fewer than it states");
            // Stored in m_info, so Info() and later sweeps use it too. The rerun starts all points
            // afresh, while m_pointsSwept keeps counting the abandoned scans.
            m_info.MaxPoints = *limit;
            adapted = true;
        }
    }
}

} // namespace quarvo::acquire
