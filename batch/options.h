// The options quarvo-batch and quarvo-measure share: how the crystal sat in the fixture and the
// port extension, read the same way by both.
#pragma once

#include "sweep/sweep.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace quarvo::batch {

// A command-line value that can't be used; what() says why, for the usage message.
class OptionError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// A number as written on a command line: from_chars, whatever the locale; an exponent allowed.
std::optional<double> OptionNumber(const std::string& text);

// --fixture reflection | series | series:R, into `options`.
void ParseFixture(const std::string& text, sweep::SweepOptions& options);

// --delay SECONDS, negative allowed.
void ParseDelay(const std::string& text, sweep::SweepOptions& options);

} // namespace quarvo::batch
