// The line quarvo-measure prints for the sweep it measured: exactly what quarvo-batch prints for
// the same sweep file, through the batch command's own code.
#pragma once

#include "batch/crystal.h"

#include <string>
#include <string_view>

namespace quarvo::measure {

// The sweep file's text read as quarvo-batch reads a file named `fileName` (its ports from the
// fixture) with the same options, and the crystal `name` in `mode`: its line, or why it has none,
// and the notes for standard error.
batch::CrystalOutcome CrystalRow(std::string_view touchstone, const std::string& fileName,
                                 const std::string& name, batch::Mode mode,
                                 const sweep::SweepOptions& options);

} // namespace quarvo::measure
