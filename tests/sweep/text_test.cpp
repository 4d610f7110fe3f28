// Numbers read from files and pieces of files quoted in messages.
#include "sweep/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarvo::sweep {
namespace {

struct DecimalCase {
    const char* Token;
    NumberFault Fault;
    double Value; // when read
    bool Negative;
};

class ReadDecimalToken : public testing::TestWithParam<DecimalCase> {};

TEST_P(ReadDecimalToken, ReadsOrNamesTheFault) {
    const DecimalCase& c = GetParam();
    // A value no case expects, so a successful read must overwrite it.
    double value = 42;
    ASSERT_EQ(ReadDecimal(c.Token, value), c.Fault);
    if (c.Fault != NumberFault::None)
        return;
    EXPECT_EQ(value, c.Value);
    // signbit tells -0.0 from 0.0, which EXPECT_EQ cannot, so an underflow of "-1e-400" has to
    // keep its minus sign.
    EXPECT_EQ(std::signbit(value), c.Negative);
}

// Underflow gives a zero with the token's sign and 1e-320 stays a subnormal, while overflow, inf
// and nan are refused. Doubled signs, a bare sign, an exponent with no digits, hex, a decimal
// comma and the empty token are not numbers.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ReadDecimalToken,
    testing::Values(DecimalCase{"12.5", NumberFault::None, 12.5, false},
                    DecimalCase{"+2.5E-1", NumberFault::None, 0.25, false},
                    DecimalCase{"-0.0e0", NumberFault::None, 0, true},
                    // Below the smallest double: 0, with its sign; above the largest: refused.
                    DecimalCase{"1e-400", NumberFault::None, 0, false},
                    DecimalCase{"-1e-400", NumberFault::None, 0, true},
                    DecimalCase{"+0.000001e-999999999999", NumberFault::None, 0, false},
                    DecimalCase{"1e-320", NumberFault::None, 1e-320, false},
                    DecimalCase{"1e999", NumberFault::OutOfRange, 0, false},
                    DecimalCase{"-923456789e300", NumberFault::OutOfRange, 0, false},
                    DecimalCase{"inf", NumberFault::NotFinite, 0, false},
                    DecimalCase{"nan", NumberFault::NotFinite, 0, false},
                    DecimalCase{"++1", NumberFault::NotANumber, 0, false},
                    DecimalCase{"+-1", NumberFault::NotANumber, 0, false},
                    DecimalCase{"+", NumberFault::NotANumber, 0, false},
                    DecimalCase{"1e", NumberFault::NotANumber, 0, false},
                    DecimalCase{"0x10", NumberFault::NotANumber, 0, false},
                    DecimalCase{"1,5", NumberFault::NotANumber, 0, false},
                    DecimalCase{"", NumberFault::NotANumber, 0, false}));

// The exponent counts every digit written, trailing zeros included, then adds the written
// exponent: "1.000001e+007" is -6 + 7 = 1 and "10.000000000000000000000e+10" is -21 + 10 = -11. It
// stays exact when the value itself underflows, as "1.5e-400" gives -401.
TEST(LastDigitExponent, IsThePowerOfTenOfTheLastDigitPrinted) {
    const std::pair<const char*, int> cases[] = {
        {"1.000001e+007", 1},
        {"12.125", -3},
        {"100", 0},
        {"1.", 0},
        {".5", -1},
        {"-12.5", -1},
        {"+3.25E-3", -5},
        {"1e7", 7},
        {"12996599", 0},
        {"12.99460083750002", -14},
        {"0.000000000000000000001", -21},
        {"10.000000000000000000000e+10", -11},
        {"1.5e-400", -401},
    };
    for (const auto& [number, exponent] : cases)
        EXPECT_EQ(LastDigitExponent(number), exponent) << number;
}

// Exact equality with the literals, so each result must round as the compiler rounds the same
// literal; 10^400 overflows to HUGE_VAL and 10^-400 underflows to 0.
TEST(PowerOfTen, IsCorrectlyRounded) {
    EXPECT_EQ(PowerOfTen(0), 1.0);
    EXPECT_EQ(PowerOfTen(7), 1e7);
    EXPECT_EQ(PowerOfTen(-7), 1e-7);
    EXPECT_EQ(PowerOfTen(-23), 1e-23);
    EXPECT_EQ(PowerOfTen(400), HUGE_VAL);
    EXPECT_EQ(PowerOfTen(-400), 0.0);
}

TEST(QuotedText, EscapesWhatATerminalActsOnAndCutsLongText) {
    const std::pair<std::string, std::string> cases[] = {
        {"12.5", "\"12.5\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""}, // UTF-8 letters stay
        {"a\x07"
         "b\x1B[31m",
         "\"a\\x07b\\x1B[31m\""},
        {"\x7F", "\"\\x7F\""},
        {"say \"x\" \\", "\"say \\\"x\\\" \\\\\""},
        // The characters that reorder text: RLO, LRI, RLM, ALM, and a C1 control.
        {"1\xE2\x80\xAE"
         "2",
         "\"1\\u202E2\""},
        {"\xE2\x81\xA6x\xE2\x81\xA9", "\"\\u2066x\\u2069\""},
        {"\xE2\x80\x8F\xD8\x9C\xC2\x85", "\"\\u200F\\u061C\\u0085\""},
        // Bytes that are not UTF-8: a Latin-1 letter, a lone continuation, a cut sequence.
        {"\xE9t\xE9", "\"\\xE9t\\xE9\""},
        {"\x80", "\"\\x80\""},
        {"\xE2\x80", "\"\\xE2\\x80\""},
        {"\xC0\xAF", "\"\\xC0\\xAF\""}, // overlong '/'
        {std::string(40, '7'), "\"" + std::string(32, '7') + "...\""},
        {std::string(31, '7') + "\xE2\x80\xAE"
                                "9",
         "\"" + std::string(31, '7') + "\\u202E...\""},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(QuotedText(text), quoted) << text;
}

} // namespace
} // namespace quarvo::sweep
