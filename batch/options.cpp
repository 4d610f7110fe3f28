/*
 * Turns the option values the two programs share into numbers and SweepOptions settings, and
 * throws OptionError with a message for the usage text when a value can't be used. ParseFixture
 * and ParseDelay read their numbers through OptionNumber, so a value reads the same way whatever
 * the locale.
 */
#include "batch/options.h"

#include <charconv>
#include <cmath>

namespace quarvo::batch {

std::optional<double> OptionNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "inf" and "nan" parse but fail isfinite, and trailing text such as "1e-10s" fails the end
    // check.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

void ParseFixture(const std::string& text, sweep::SweepOptions& options) {
    if (text == "reflection") {
        options.fixture = sweep::Fixture::Reflection;
        return;
    }
    // Only the exact "series" or a "series:" prefix selects the series fixture; "series2" is
    // rejected.
    if (text != "series" && !text.starts_with("series:"))
        throw OptionError("the fixture is 'reflection', 'series' or 'series:R', not '" + text +
                          "'");
    options.fixture = sweep::Fixture::Series;
    if (text == "series")
        return;
    // substr(7) skips "series:", so "series:" with nothing after it passes empty text, which
    // OptionNumber rejects.
    const std::optional<double> ohm = OptionNumber(text.substr(7));
    if (!ohm || !(*ohm > 0))
        throw OptionError("the fixture's resistance must be above 0 ohm, not '" + text.substr(7) +
                          "'");
    options.SeriesOhm = *ohm;
}

void ParseDelay(const std::string& text, sweep::SweepOptions& options) {
    const std::optional<double> delay = OptionNumber(text);
    if (!delay)
        throw OptionError("--delay takes a time in seconds such as 1.5e-10, not '" + text + "'");
    // Zero and negative delays are stored as given.
    options.DelaySeconds = *delay;
}

} // namespace quarvo::batch
