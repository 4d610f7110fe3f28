#include "measure/row.h"

#include "batch/output.h"
#include "sweep/extract.h"
#include "sweep/fit.h"
#include "sweep/touchstone.h"

#include <exception>

namespace quarvo::measure {

Row CrystalRow(std::string_view touchstone, const std::string& name, RowMode mode,
               const sweep::SweepOptions& options) {
    Row row;
    try {
        const int ports = options.fixture == sweep::Fixture::Series ? 2 : 1;
        const std::vector<sweep::Sweep> sweeps = {
            sweep::MakeSweep(sweep::ParseTouchstone(touchstone, name, ports), name, options)};
        if (mode == RowMode::Fit) {
            const sweep::CircuitFit fit = sweep::FitCrystal(sweeps);
            if (!fit.Ok()) {
                row.Error = fit.Error;
                return row;
            }
            row.Text = batch::FitLine(name, fit);
        } else {
            const sweep::Extraction extraction = sweep::ExtractMeasuringPoints(sweeps);
            if (!extraction.Ok()) {
                row.Error = extraction.Error;
                return row;
            }
            row.Warnings = extraction.Warnings;
            row.Text = batch::PointsLine(name, extraction.MeasuringPoints());
        }
        row.Ok = true;
    } catch (const std::exception& error) {
        row.Error = error.what();
    }
    return row;
}

} // namespace quarvo::measure
