// The line quarvo-measure prints for the sweep it measured: exactly what quarvo-batch prints for
// the same sweep file. One function, so that the batch command's format is followed from here.
#pragma once

#include "sweep/sweep.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarvo::measure {

enum class RowMode { Fit, Points };

struct Row {
    bool Ok = false;
    std::string Text;                  // the line with its LF
    std::string Error;                 // why there is none
    std::vector<std::string> Warnings; // found, but less accurate than it should be
};

// The sweep file's text read as quarvo-batch reads a file (its ports from the fixture) with the
// same options, and its line in `mode`, named `name`; messages name the sweep `name` too.
Row CrystalRow(std::string_view touchstone, const std::string& name, RowMode mode,
               const sweep::SweepOptions& options);

} // namespace quarvo::measure
