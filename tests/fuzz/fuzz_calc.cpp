// The calculation and both samplers on the x87 format and on the software format: every stored
// field and every fault must be identical.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "calc/steps.h"

namespace {

using namespace quarvo;

// Reads up to eight bytes as a double's bit pattern. A short tail fills only the first bytes of
// the word and leaves the rest zero, and an exhausted input yields +0.0.
double Take(const std::uint8_t*& data, std::size_t& size) {
    std::uint64_t bits = 0;
    const std::size_t n = size < 8 ? size : 8;
    std::memcpy(&bits, data, n);
    data += n;
    size -= n;
    return std::bit_cast<double>(bits);
}

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// An abort is what the fuzzer records as a crash, and it keeps the input on which the two formats
// disagreed.
void Check(bool same) {
    if (!same)
        std::abort();
}

template <steps::CurveKind Kind> void CompareCurves(double cm, double c0) {
    TLoadCurve a;
    TLoadCurve b;
    Check(steps::Sample<long double, Kind>(cm, c0, a) ==
          steps::Sample<SoftExtended, Kind>(cm, c0, b));
    Check(a.Points.size() == b.Points.size());
    for (std::size_t i = 0; i < a.Points.size(); ++i)
        Check(SameBits(a.Points[i].LoadCapacitance, b.Points[i].LoadCapacitance) &&
              SameBits(a.Points[i].Value, b.Points[i].Value));
}

} // namespace

// The four measured values take the first 32 bytes, and shorter inputs leave the later ones zero.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMeasuringPoints in;
    in.fLow = Take(data, size);
    in.fHi = Take(data, size);
    in.Rs0 = Take(data, size);
    in.fa = Take(data, size);

    TMotionalParameters a;
    TMotionalParameters b;
    TCalcDiagnostics da;
    TCalcDiagnostics db;
    Check(steps::Calculate<long double>(in, a, da, ".") ==
          steps::Calculate<SoftExtended>(in, b, db, "."));
    // Beyond the unit tests, this also requires the diagnostic Lines to match.
    Check(SameBits(a.Rm, b.Rm) && SameBits(a.Cm, b.Cm) && SameBits(a.Lm, b.Lm) &&
          SameBits(a.fs, b.fs) && SameBits(a.Q, b.Q) && SameBits(a.fa, b.fa) &&
          SameBits(a.C0, b.C0) && SameBits(da.Difference, db.Difference) &&
          da.DifferenceUnit == db.DifferenceUnit && da.Lines == db.Lines);

    // The curves of the crystal just calculated, and of two more raw values when given.
    const double cm = size >= 16 ? Take(data, size) : a.Cm;
    // With 16 or more bytes left, both curve inputs come from raw bytes. With 8 to 15 left, only
    // c0 does and cm keeps the calculated value. With fewer, both keep the calculated values.
    const double c0 = size >= 8 ? Take(data, size) : a.C0;
    CompareCurves<steps::CurveKind::Pulling>(cm, c0);
    CompareCurves<steps::CurveKind::TrimSensitivity>(cm, c0);
    return 0;
}
