// Touchstone version 1 and 2.0/2.1 network-data files, one- and two-port.
#pragma once

#include "sweep/sweep.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::sweep {

class LineReader;

// A file that cannot be read; what() is "FILE:LINE: what is wrong" (LINE 1-based; a fault of
// the file as a whole, such as too few points, names the last line read).
class ReadError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

enum class Parameter { S, Y, Z };

// The most frequencies a file may hold: twice what the largest analysers sweep. It bounds the
// memory any file can make the reader take.
inline constexpr std::size_t kMaxFrequencies = 1'000'000;

// The network data of a file, normalised: frequencies in Hz, values as complex numbers in ohm
// or siemens (Z, Y) or plain (S), whatever format and unit the file used.
struct TouchstoneData {
    int Ports = 1;
    Parameter parameter = Parameter::S;
    double ReferenceOhm = 50.0;
    std::vector<double> Frequency;
    // Per frequency the Ports x Ports matrix, row-major: X11, and for two ports X11, X12, X21,
    // X22 (version 1 files list 21 before 12; this order does not).
    std::vector<Complex> Values;
    std::vector<int> Line;              // per frequency, the line its data starts on, for messages
    DataFormat Format = DataFormat::MA; // as the option line gives it
    // What the reader did that the user should know of (frequencies read on an even grid, a
    // point at 0 Hz left out), in the order met.
    std::vector<Note> Notes;

    // The matrix element in row `row`, column `column` (from 0) at frequency `i`.
    Complex At(std::size_t i, int row, int column) const {
        const auto ports = static_cast<std::size_t>(Ports);
        return Values[(i * ports + static_cast<std::size_t>(row)) * ports +
                      static_cast<std::size_t>(column)];
    }
};

// Parses a file's text. `name` is used in messages; `ports` comes from the extension (.s1p, .s2p)
// or a version 2 [Number of Ports] keyword, 0 when unknown: a version 1 file's first data line
// then tells (3 values: one port; 9, or 5 and 4 on the next line: two). Throws ReadError.
TouchstoneData ParseTouchstone(std::string_view text, const std::string& name, int ports);

// The same from lines however read (ReadTouchstone reads a file in chunks).
TouchstoneData ParseTouchstone(LineReader& lines, const std::string& name, int ports);

// Reads a file from disk, its ports from its extension; "-" reads standard input, named "-" in
// messages, its ports from its data. Throws ReadError, also when it can't be opened.
TouchstoneData ReadTouchstone(const std::string& path);

} // namespace quarvo::sweep
