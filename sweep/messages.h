// What the sweep window tells the user about the loaded sweep, in sentences: the measuring
// points found or why not, and a fixture that does not suit the file.
#pragma once

#include "sweep/analysis.h"

#include <string>
#include <vector>

namespace quarvo::sweep {

// The core's messages are clauses for "FILE: message"; a window shows them as sentences: a
// capital first letter and a full stop (unless it ends in one already, or in "?" or "!").
std::string Sentence(std::string text);

// A read error ("FILE:LINE: message") as a sentence that starts with a word, not with the file
// name: "In FILE, line LINE: message."
std::string ReadErrorSentence(const std::string& what);

struct Message {
    std::string Text;
    bool Error = false; // a measuring point is missing, or the fixture can't be used
};

// Above the fit: whether the four measuring points were found, why not (with a pointer to the
// fit when it holds, which needs none of them: a crystal whose series resistance is too high for
// points 1 and 3 still gets its values), and the extraction's warnings.
std::vector<Message> PointsMessages(const SweepAnalysis& analysis);

// A file read in a fixture that does not suit it: a two-port file (the crystal between the
// ports) in reflection, where port 1 sees the crystal in series with port 2's load.
std::vector<Message> FixtureWarnings(const std::vector<SweepFile>& files, Fixture fixture);

} // namespace quarvo::sweep
