// The text quarvo-batch writes for one crystal, apart from the sample log's own rows.
#pragma once

#include "calc/motional.h"
#include "sweep/fit.h"

#include <string>

namespace quarvo::batch {

// The sample name of a sweep file: its file name without folder and last extension; "-" for
// standard input.
std::string CrystalName(const std::string& path);

// Why a name can't start a line whose fields are separated by fieldSeparator (it holds that
// separator or a line break), or empty when it can.
std::string NameProblem(const std::string& name, char fieldSeparator);

// "NAME<TAB>fLow<TAB>fHi<TAB>Rs0<TAB>fs<TAB>fa<LF>", in MHz, MHz, ohm, MHz, MHz, each in
// scientific notation with 17 significant digits.
std::string PointsLine(const std::string& name, const TMeasuringPoints& points);

// "NAME Rm Lm Cm C0 fs Q residual noise u(Rm) u(Lm) u(Cm) u(C0) u(fs) VERDICT", tab-separated
// with LF, in ohm, mH, fF, pF, Hz, the residual and noise as rms of S, the standard
// uncertainties in the values' units, each number in scientific notation with 17 significant
// digits, and the verdict "ok" or the findings' keywords joined by ",".
std::string FitLine(const std::string& name, const sweep::CircuitFit& fit);

} // namespace quarvo::batch
