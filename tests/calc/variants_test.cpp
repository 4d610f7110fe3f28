// The software extended format must store the very bits of the x87 one, faults included.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "calc/steps.h"

namespace quarvo {
namespace {

// The native type is only a reference for the software one when long double carries a 64-bit
// significand, so anywhere else this file does not build.
static_assert(std::numeric_limits<long double>::digits == 64, "compares against the x87 format");

using Native = long double;
using Soft = SoftExtended;

// The type alone does not make the arithmetic extended: the x87 unit rounds every result to the
// precision its control word sets, and Windows starts programs at 53 bits.
TEST(NativeExtended, RoundsToSixtyFourBits) {
    // volatile keeps the compiler from folding these sums at compile time, so the precision the
    // unit runs at when the test executes is what gets measured.
    volatile Native one = 1;
    volatile Native tiny = std::ldexp(Native(1), -63);
    // 1 + 2^-63 needs exactly 64 significand bits; rounded to 53 bits it comes back as 1 and this
    // fails.
    EXPECT_NE(one + tiny, one);
    volatile Native three = 3;
    // 1/3 is binary 0.0101…, and to 64 bits it rounds up in the last place to 0xAAAAAAAAAAAAAAAB ×
    // 2^-65; a 53-bit result differs.
    EXPECT_EQ(one / three, std::ldexp(Native(0xAAAAAAAAAAAAAAABu), -65));
}

// Comparing bit patterns makes -0.0 and +0.0 differ, where an ordinary == would call them equal.
void ExpectSameBits(double a, double b, const char* field) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b))
        << field << ": " << std::hexfloat << a << " vs " << b;
}

void ExpectSameCalculation(const TMeasuringPoints& in) {
    // Both outputs start from the same nonzero values, so a field that one variant writes and the
    // other leaves alone still shows up as a difference.
    TMotionalParameters a{1, 1, 1, 1, 1, 1, 1};
    TMotionalParameters b = a;
    TCalcDiagnostics da;
    TCalcDiagnostics db;
    const TCalcFault fa = steps::Calculate<Native>(in, a, da, ".");
    const TCalcFault fb = steps::Calculate<Soft>(in, b, db, ".");
    SCOPED_TRACE(testing::Message() << std::hexfloat << "fLow " << in.fLow << " fHi " << in.fHi
                                    << " Rs0 " << in.Rs0 << " fa " << in.fa);
    // ASSERT returns from this helper only, skipping the field checks for this input, while the
    // caller's loop goes on.
    ASSERT_EQ(fa, fb);
    ExpectSameBits(a.Rm, b.Rm, "Rm");
    ExpectSameBits(a.Cm, b.Cm, "Cm");
    ExpectSameBits(a.Lm, b.Lm, "Lm");
    ExpectSameBits(a.fs, b.fs, "fs");
    ExpectSameBits(a.Q, b.Q, "Q");
    ExpectSameBits(a.fa, b.fa, "fa");
    ExpectSameBits(a.C0, b.C0, "C0");
    ExpectSameBits(da.Difference, db.Difference, "Difference");
    EXPECT_EQ(da.DifferenceUnit, db.DifferenceUnit);
}

// The extra parentheses keep the comma in the template arguments from splitting the macro's
// arguments.
template <steps::CurveKind Kind> void ExpectSameCurve(double cm, double c0) {
    TLoadCurve a;
    TLoadCurve b;
    ASSERT_EQ((steps::Sample<Native, Kind>(cm, c0, a)), (steps::Sample<Soft, Kind>(cm, c0, b)));
    ASSERT_EQ(a.Points.size(), b.Points.size());
    for (std::size_t i = 0; i < a.Points.size(); ++i) {
        ExpectSameBits(a.Points[i].LoadCapacitance, b.Points[i].LoadCapacitance, "CL");
        ExpectSameBits(a.Points[i].Value, b.Points[i].Value, "Value");
    }
}

// Draws uniformly over bit patterns, not values, so every exponent is about equally likely and
// huge and tiny magnitudes come up as often as ordinary ones.
double RandomFinite(std::mt19937_64& rng) {
    double r = 0;
    do
        r = std::bit_cast<double>(rng());
    while (!std::isfinite(r));
    return r;
}

TEST(ExtendedVariants, RoundToDoubleAgreesAcrossTheWholeRange) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        // Random 64-bit significands at exponents from overflow down to below the subnormals.
        const std::uint64_t significand = rng() | (std::uint64_t{1} << 63);
        // The exponent lies between -1263 and 1036, 2300 values, and the significand always has
        // its top bit set.
        const int exponent = static_cast<int>(rng() % 2300) - 1200 - 63;
        const Native n = ext::FromBits<Native>(significand, exponent);
        const Soft s = ext::FromBits<Soft>(significand, exponent);
        ExpectSameBits(ext::ToDouble(n), ext::ToDouble(s), "ToDouble");
        ExpectSameBits(ext::ToDouble(-n), ext::ToDouble(Soft(-s)), "ToDouble");
        // Stops at the first failing input and names its significand and exponent, instead of
        // piling up failures over 200000 rounds.
        if (HasFailure())
            FAIL() << std::hex << significand << std::dec << " * 2^" << exponent;
    }
}

// Compares all 64 bits through three doubles, each taking what the last one left.
bool SameValue(Native a, Soft b) {
    // Each round compares the nearest doubles, then subtracts them, so the next round sees only
    // the bits those doubles did not hold.
    for (int part = 0; part < 3; ++part) {
        const double x = ext::ToDouble(a);
        const double y = ext::ToDouble(b);
        if (std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(y))
            return false;
        a -= x;
        b = b - y;
    }
    return true;
}

TEST(ExtendedVariants, EachOperationRoundsAlike) {
    std::mt19937_64 rng(3);
    for (int i = 0; i < 300000; ++i) {
        // Exponent differences across the whole significand and beyond, where the smaller
        // operand only decides the rounding; powers of two step into the finer binade below.
        std::uint64_t s1 = rng() | (std::uint64_t{1} << 63);
        std::uint64_t s2 = rng() | (std::uint64_t{1} << 63);
        if (rng() % 4 == 0)
            s1 = std::uint64_t{1} << 63;
        if (rng() % 4 == 0)
            s2 = std::uint64_t{1} << 63;
        const int e1 = -static_cast<int>(rng() % 40) - 63;
        // b sits 0 to 139 binades below a; with e1 = -70 and e2 = -150 it lies 80 binades down,
        // wholly below a's 64 bits, and can only tip the rounding.
        const int e2 = e1 - static_cast<int>(rng() % 140);
        const double sign1 = rng() % 2 != 0 ? -1 : 1;
        const double sign2 = rng() % 2 != 0 ? -1 : 1;
        const Native a = sign1 * ext::FromBits<Native>(s1, e1);
        const Native b = sign2 * ext::FromBits<Native>(s2, e2);
        const Soft sa = Soft(sign1) * ext::FromBits<Soft>(s1, e1);
        const Soft sb = Soft(sign2) * ext::FromBits<Soft>(s2, e2);
        // In sqrt(a * a) the product is rounded first, so both types must agree on two roundings
        // in a row.
        for (const auto& [n, s, op] :
             {std::tuple{a + b, sa + sb, "a + b"}, std::tuple{b + a, sb + sa, "b + a"},
              std::tuple{a - b, sa - sb, "a - b"}, std::tuple{b - a, sb - sa, "b - a"},
              std::tuple{a * b, sa * sb, "a * b"}, std::tuple{a / b, sa / sb, "a / b"},
              std::tuple{ext::Sqrt(a * a), ext::Sqrt(sa * sa), "sqrt"}})
            ASSERT_TRUE(SameValue(n, s))
                << op << " with " << std::hex << s1 << " * 2^" << std::dec << e1 << " and "
                << std::hex << s2 << " * 2^" << std::dec << e2;
    }
}

TEST(ExtendedVariants, ConstantsAreTheSame) {
    const auto& n = steps::TheConstants<Native>();
    const auto& s = steps::TheConstants<Soft>();
    // This pins the native constant to the 2π literal itself, so the check is not only that the
    // two types agree.
    EXPECT_EQ(n.twoPi, 6.283185307179586476925286766559005768L);
    for (const auto& [a, b] :
         {std::pair{n.twoPi, s.twoPi}, std::pair{n.fourPiSquared, s.fourPiSquared},
          std::pair{n.tenEm3, s.tenEm3}, std::pair{n.tenEm15, s.tenEm15},
          std::pair{n.unitThreshold, s.unitThreshold}, std::pair{n.loadStep, s.loadStep}}) {
        // Split into two doubles that hold all 64 bits.
        const double hiN = ext::ToDouble(a);
        const double hiS = ext::ToDouble(b);
        ExpectSameBits(hiN, hiS, "high part");
        ExpectSameBits(ext::ToDouble(Native(a - hiN)), ext::ToDouble(Soft(b - hiS)), "low part");
    }
}

// Fourteen edges and three patterns, the third mixing an edge into the low frequency and Rs0, give
// 14 × 14 × 3 = 588 calculations.
TEST(ExtendedVariants, CalculationsAgreeOnEdgeInputs) {
    const double edges[] = {0,
                            -0.0,
                            1e-300,
                            5e-324,
                            0.1,
                            100,
                            -100,
                            1e306,
                            -1e306,
                            1e308,
                            std::numeric_limits<double>::max(),
                            12.99625,
                            12.996948,
                            13.010974};
    for (double a : edges)
        for (double b : edges) {
            ExpectSameCalculation({a, b, 31.16422, 0, 13.010974});
            ExpectSameCalculation({12.99625, 12.996948, a, 0, b});
            ExpectSameCalculation({a, 12.996948, b, 0, 13.010974});
        }
}

TEST(ExtendedVariants, CalculationsAgreeOnRandomInputs) {
    std::mt19937_64 rng(20261215);
    std::uniform_real_distribution<double> freq(0.001, 1000);
    std::uniform_real_distribution<double> rel(-1e-3, 1e-3);
    std::uniform_real_distribution<double> ohm(-200, 1000);
    // Ending on the first failure keeps one mismatch from being reported again in each of the
    // remaining rounds.
    for (int i = 0; i < 20000 && !HasFailure(); ++i) {
        // Plausible crystals, and arbitrary bit patterns that reach the ends of the range.
        const double f = freq(rng);
        // Braced initialisation evaluates its elements left to right, so each draw from rng lands
        // in the same field with every compiler.
        ExpectSameCalculation(
            {f * (1 + rel(rng)), f * (1 + rel(rng)), ohm(rng), 0, f * (1 + std::abs(rel(rng)))});
        ExpectSameCalculation(
            {RandomFinite(rng), RandomFinite(rng), RandomFinite(rng), 0, RandomFinite(rng)});
    }
}

TEST(ExtendedVariants, CurvesAgree) {
    std::mt19937_64 rng(41);
    std::uniform_real_distribution<double> cap(-50, 50);
    for (int i = 0; i < 200 && !HasFailure(); ++i) {
        const double cm = std::abs(cap(rng)) / 5;
        const double c0 = cap(rng);
        ExpectSameCurve<steps::CurveKind::Pulling>(cm, c0);
        ExpectSameCurve<steps::CurveKind::TrimSensitivity>(cm, c0);
    }
    for (double c0 : {-1.0, -21.0, -41.0, 0.0, -20.98}) {
        ExpectSameCurve<steps::CurveKind::Pulling>(5.014189402399616, c0);
        ExpectSameCurve<steps::CurveKind::TrimSensitivity>(5.014189402399616, c0);
    }
    ExpectSameCurve<steps::CurveKind::Pulling>(1e306, 0);
    ExpectSameCurve<steps::CurveKind::TrimSensitivity>(RandomFinite(rng), RandomFinite(rng));
}

} // namespace
} // namespace quarvo
