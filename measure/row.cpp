/*
 * Turns the measured sweep text into the outcome quarvo-batch gives for one file. The text is
 * parsed as a one-port or two-port Touchstone file, chosen by the fixture, and handed to
 * batch::MeasureCrystal as a single named file. A read failure becomes a failed outcome instead of
 * an exception.
 */
#include "measure/row.h"

#include "sweep/touchstone.h"

namespace quarvo::measure {

batch::CrystalOutcome CrystalRow(std::string_view touchstone, const std::string& fileName,
                                 const std::string& name, batch::Mode mode,
                                 const sweep::SweepOptions& options) {
    batch::CrystalOptions crystal;
    crystal.mode = mode;
    crystal.Analysis.Sweep = options;
    try {
        // Series-through needs the transmission of a two-port file, while reflection reads a
        // one-port file. This matches the .s2p/.s1p extension that main requires for the sweep
        // file.
        const int ports = options.fixture == sweep::Fixture::Series ? 2 : 1;
        return batch::MeasureCrystal(
            {{fileName, sweep::ParseTouchstone(touchstone, fileName, ports)}}, name, crystal);
    } catch (const sweep::ReadError& error) {
        // The read error becomes a failed outcome carrying the reader's message, ending in a line
        // break, so the caller can write it to standard error as it is.
        return {false, {}, std::string(error.what()) + '\n'};
    }
}

} // namespace quarvo::measure
