/*
 * Turns the sweep core's clauses into sentences for the window. Sentence capitalises a clause and
 * closes it with a full stop. ReadErrorSentence rewrites a "FILE:LINE: " prefix and then hands the
 * text to Sentence. PointsMessages and FixtureWarnings build lists of these sentences, each
 * flagged as an error or not.
 */
#include "sweep/messages.h"

#include <algorithm>

namespace quarvo::sweep {

std::string Sentence(std::string text) {
    if (text.empty())
        return text;
    // Only an ASCII lower-case first letter is raised; any other first byte is left as it is.
    if (text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    const char last = text.back();
    if (last != '.' && last != '?' && last != '!')
        text += '.';
    return text;
}

std::string ReadErrorSentence(const std::string& what) {
    for (std::size_t colon = what.find(':'); colon != std::string::npos;
         colon = what.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < what.size() && what[end] >= '0' && what[end] <= '9')
            ++end;
        if (end > colon + 1 && what.compare(end, 2, ": ") == 0)
            return Sentence("In " + what.substr(0, colon) + ", line " +
                            what.substr(colon + 1, end - colon - 1) + ": " + what.substr(end + 2));
    }
    // With no such colon the whole text becomes the sentence.
    return Sentence(what);
}

std::vector<Message> PointsMessages(const SweepAnalysis& analysis) {
    std::vector<Message> messages;
    const Extraction& points = analysis.Points;
    if (points.Ok()) {
        messages.push_back({"Measuring points 1 to 4 found.", false});
    } else {
        messages.push_back({Sentence(points.Error), true});
        // A crystal whose series resistance is above 50 √2 ohm has no ±45° points; a tuning fork
        // in series-through may show X's zero crossings only in the noise. The fit needs neither.
        if (analysis.Fit.Ok())
            messages.push_back({"The fitted circuit below gives this crystal's Rm, Lm, Cm, C0, "
                                "fs, Q and fa from the whole sweep instead.",
                                false});
    }
    // After the extraction's warnings come the reader's file notes. A note is dropped when a fit
    // finding has the same keyword, so one cause is not told twice.
    for (const std::string& warning : points.Warnings)
        messages.push_back({Sentence(warning), false});
    // What the reader did with the files (the fit's findings stand beside its table).
    for (const FileNote& note : analysis.Notes)
        if (std::none_of(
                analysis.Fit.Findings.begin(), analysis.Fit.Findings.end(),
                [&note](const Note& finding) { return finding.Keyword == note.note.Keyword; }))
            messages.push_back({Sentence("In " + note.File + ": " + note.note.Text), false});
    return messages;
}

std::vector<Message> FixtureWarnings(const std::vector<SweepFile>& files, Fixture fixture) {
    std::vector<Message> warnings;
    // Only the reflection fixture is checked. A two-port S file there is flagged as an error.
    if (fixture != Fixture::Reflection)
        return warnings;
    for (const SweepFile& file : files)
        if (file.Data.Ports == 2 && file.Data.parameter == Parameter::S)
            warnings.push_back(
                {file.Name + " holds two ports but is read in the reflection fixture: its S11 "
                             "sees the crystal in series with port 2's 50 \u03A9, so Rs0 and "
                             "the fit come out too high. Choose Series-through unless the "
                             "crystal sat at port 1 alone.",
                 true});
    return warnings;
}

} // namespace quarvo::sweep
