/*
 * Turns a measurement's sweeps into one frequency-sorted list of points and writes it as
 * Touchstone network data or text. JoinSweeps runs first; NetworkData and TouchstoneText then take
 * its output and, for two ports, fill the unmeasured S12 and S22 with zeros.
 */
#include "acquire/measured_sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quarvo::acquire {

namespace {

void AppendNumber(std::string& text, double value) {
    char buffer[32];
    // Whole hertz as an integer: the shortest form of 10 MHz would be "1e+07".
    const bool whole = std::abs(value) < 1e15 && value == std::round(value);
    const auto result =
        whole ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value))
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

void AppendPair(std::string& text, sweep::Complex value) {
    text += ' ';
    AppendNumber(text, value.real());
    text += ' ';
    AppendNumber(text, value.imag());
}

} // namespace

std::vector<ScanPoint> JoinSweeps(const std::vector<const std::vector<ScanPoint>*>& sweeps) {
    std::vector<ScanPoint> joined;
    for (const std::vector<ScanPoint>* sweep : sweeps)
        joined.insert(joined.end(), sweep->begin(), sweep->end());
    // Stable, so among equal frequencies the point from the earlier sweep stays first, and unique
    // then keeps just that one: if two sweeps both hold 10 MHz, the first sweep's point survives.
    std::stable_sort(joined.begin(), joined.end(), [](const ScanPoint& a, const ScanPoint& b) {
        return a.Frequency < b.Frequency;
    });
    joined.erase(std::unique(joined.begin(), joined.end(),
                             [](const ScanPoint& a, const ScanPoint& b) {
                                 return a.Frequency == b.Frequency;
                             }),
                 joined.end());
    return joined;
}

sweep::TouchstoneData NetworkData(const std::vector<ScanPoint>& points, bool twoPort) {
    sweep::TouchstoneData data;
    data.Ports = twoPort ? 2 : 1;
    data.parameter = sweep::Parameter::S;
    data.ReferenceOhm = 50;
    data.Format = sweep::DataFormat::RI;
    for (std::size_t i = 0; i < points.size(); ++i) {
        data.Frequency.push_back(points[i].Frequency);
        // Row-major, Ports x Ports: S11 alone, or S11, S12 (not measured), S21, S22 (not measured).
        data.Values.push_back(points[i].S11);
        // After S11 come the rest of the 2x2 row-major block: S12 and S22 as 0, S21 as measured.
        if (twoPort)
            data.Values.insert(data.Values.end(), {0.0, points[i].S21, 0.0});
        // Each point's Line is its 1-based position, as if every point had been on its own line.
        data.Line.push_back(static_cast<int>(i) + 1);
    }
    return data;
}

std::string TouchstoneText(const std::vector<ScanPoint>& points, bool twoPort,
                           const std::vector<std::string>& comments) {
    std::string text;
    // Only a size guess: about 50 characters per one-port point, 100 per two-port point, plus room
    // for the comments.
    text.reserve(points.size() * (twoPort ? 100 : 50) + 1000);
    for (const std::string& comment : comments)
        text += "! " + comment + "\n";
    text += "# Hz S RI R 50\n";
    for (const ScanPoint& point : points) {
        AppendNumber(text, point.Frequency);
        AppendPair(text, point.S11);
        if (twoPort) {
            AppendPair(text, point.S21);
            // A Touchstone 1.1 two-port line orders S11 S21 S12 S22, unlike the row-major values
            // of NetworkData.
            text += " 0 0 0 0";
        }
        text += '\n';
    }
    return text;
}

} // namespace quarvo::acquire
