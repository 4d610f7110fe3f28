// Touchstone 1.x and 2.0 network-data files, one- and two-port.
#pragma once

#include "sweep/sweep.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::sweep {

// A file that cannot be read; what() is "FILE:LINE: what is wrong" (LINE 1-based; a fault of
// the file as a whole, such as too few points, names the last line read).
class ReadError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

enum class Parameter { S, Y, Z };

// The network data of a file, normalised: frequencies in Hz, values as complex numbers in ohm
// or siemens (Z, Y) or plain (S), whatever format and unit the file used.
struct TouchstoneData {
    int Ports = 1;
    Parameter parameter = Parameter::S;
    double ReferenceOhm = 50.0;
    std::vector<double> Frequency;
    // Per frequency the Ports x Ports matrix, row-major: [0] = X11, and for two ports
    // [1] = X12, [2] = X21, [3] = X22 (version 1 files list 21 before 12; this order does not).
    std::vector<std::array<Complex, 4>> Matrix;
    std::vector<int> Line;              // per frequency, the line its data starts on, for messages
    DataFormat Format = DataFormat::MA; // as the option line gives it
    // What the reader did that the user should know of (frequencies read on an even grid, a
    // point at 0 Hz left out), in the order met.
    std::vector<Note> Notes;
};

// Parses a file's text. `name` is used in messages; `ports` comes from the extension (.s1p, .s2p)
// or a version 2.0 [Number of Ports] keyword, 0 when unknown. Throws ReadError.
TouchstoneData ParseTouchstone(std::string_view text, const std::string& name, int ports);

// Reads a file from disk (ports from its extension). Throws ReadError, also when it can't be
// opened.
TouchstoneData ReadTouchstone(const std::string& path);

} // namespace quarvo::sweep
