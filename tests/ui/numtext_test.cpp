/*
 * Checks the text functions declared in numtext.h with GoogleTest. IsValidDecimalText and
 * IsValidWholeNumberText decide which texts, including half-typed ones, an entry box may hold, and
 * DecimalTextValue turns text into a double. Two parameterized suites table fixed texts with their
 * expected results. A PrintTo overload for each case struct makes gtest show a failing parameter
 * by its quoted text. A seeded random test then compares DecimalTextValue with std::from_chars on
 * every generated text that the decimal check accepts and that contains a digit.
 */
#include "ui/widgets/numtext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace quarvo {
namespace {

// The rows accept texts that are still being typed, such as "", "+", "-", "." and "7.". The comma
// is accepted as a decimal separator like the point. Exponents, blanks, a sign after the first
// character, a second separator and non-ASCII digits are rejected. Whole-number validity is the
// decimal one without any separator.
struct TextCase {
    std::string text;
    bool decimal;
    bool wholeNumber;
};

// gtest finds this overload by argument-dependent lookup and uses it to print the parameter in
// test names and failure messages.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class TextValidity : public testing::TestWithParam<TextCase> {};

// Every text is checked against both rules, so each row fixes two answers.
TEST_P(TextValidity, FollowsTheBoxRules) {
    const TextCase& c = GetParam();
    EXPECT_EQ(IsValidDecimalText(c.text), c.decimal) << '"' << c.text << '"';
    EXPECT_EQ(IsValidWholeNumberText(c.text), c.wholeNumber) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextValidity,
    testing::Values(
        TextCase{"", true, true}, TextCase{"+", true, true}, TextCase{"-", true, true},
        TextCase{"7", true, true}, TextCase{"007", true, true}, TextCase{"+5", true, true},
        TextCase{"-12", true, true}, TextCase{"12.5", true, false}, TextCase{"12,5", true, false},
        TextCase{"-.5", true, false}, TextCase{"7.", true, false}, TextCase{".", true, false},
        TextCase{",", true, false}, TextCase{"-,", true, false}, TextCase{"1.2.3", false, false},
        TextCase{"1,2.3", false, false}, TextCase{"1..", false, false},
        TextCase{"1e5", false, false}, TextCase{"1E5", false, false}, TextCase{" 1", false, false},
        TextCase{"1 ", false, false}, TextCase{"1-", false, false}, TextCase{"1+2", false, false},
        TextCase{"--1", false, false}, TextCase{"+-", false, false}, TextCase{"a", false, false},
        TextCase{"12.5x", false, false}, TextCase{"\xd9\xa3", false, false}));

// The expected double is compared exactly, and its sign bit is compared as well.
struct ValueCase {
    std::string text;
    double value;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class DecimalReading : public testing::TestWithParam<ValueCase> {};

TEST_P(DecimalReading, GivesTheNumberTheTextDenotes) {
    const ValueCase& c = GetParam();
    const double value = DecimalTextValue(c.text);
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked separately. Without it,
    // the "-1e-400" row could not tell a negative underflow from a positive one.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalReading,
    testing::Values(
        // No digits read as 0.
        ValueCase{"", 0.0}, ValueCase{"+", 0.0}, ValueCase{"-", 0.0}, ValueCase{".", 0.0},
        ValueCase{",", 0.0}, ValueCase{"x12", 0.0}, ValueCase{"E5", 0.0},
        // Both separators, signs, blanks in front.
        ValueCase{"12.5", 12.5}, ValueCase{"12,5", 12.5}, ValueCase{"-.5", -0.5},
        ValueCase{"+7.", 7.0}, ValueCase{"  3.25", 3.25}, ValueCase{"12.996250", 12.99625},
        ValueCase{"31.164220", 31.16422}, ValueCase{"007", 7.0},
        // Reading stops at the first character that cannot continue the number.
        ValueCase{"12.5x", 12.5}, ValueCase{"12.5 6", 12.5}, ValueCase{"3-4", 3.0},
        ValueCase{"2Ex", 2.0}, ValueCase{"2E+", 2.0},
        // A second decimal point after digits gives 0.
        ValueCase{"1.2.3", 0.0}, ValueCase{"1,2.3", 0.0}, ValueCase{"5..", 0.0},
        // Exponents.
        ValueCase{"1E3", 1000.0}, ValueCase{"1e-3", 0.001}, ValueCase{"2,5E+2", 250.0},
        ValueCase{"-1.5E-7", -1.5e-7},
        // Rounded to the nearest double, however many digits.
        ValueCase{"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        ValueCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        ValueCase{"1e-400", 0.0}, ValueCase{"-1e-400", -0.0},
        // Clamped to 1.7e308 in magnitude.
        ValueCase{"1.7e308", 1.7e308}, ValueCase{"1.75e308", 1.7e308}, ValueCase{"1e400", 1.7e308},
        ValueCase{"-1e400", -1.7e308}, ValueCase{"1e99999999999999999999", 1.7e308},
        ValueCase{"0.01e311", 1.7e308}, ValueCase{"100e-330", 0.0}));

// A 1 followed by 400 zeros is beyond the clamp, so it reads 1.7e308. "0." followed by 400 zeros
// and a 1 is 1e-401, below the smallest denormal, so it reads 0. Four hundred leading zeros leave
// 2.5 unchanged.
TEST(DecimalReading, HugeDigitStrings) {
    EXPECT_EQ(DecimalTextValue("1" + std::string(400, '0')), 1.7e308);
    EXPECT_EQ(DecimalTextValue("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(DecimalTextValue(std::string(400, '0') + "2.5"), 2.5);
}

// Random texts of the characters that matter: nothing crashes, values stay within the clamp, and
// every text a decimal box can hold reads as the standard library reads it with "." in place.
TEST(DecimalReading, RandomTextsAgreeWithTheStandardLibrary) {
    // The alphabet holds digits, both signs, both separators, both exponent letters, a blank and a
    // letter that can never continue a number.
    const std::string alphabet = "0123456789+-.,eE x";
    // The fixed seed makes every run draw the same 200000 texts, so a failure can be reproduced.
    std::mt19937 random(20261215);
    // Lengths run from 0 to 24 inclusive, so the empty text is drawn too.
    std::uniform_int_distribution<std::size_t> length(0, 24);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int i = 0; i < 200000; ++i) {
        std::string text(length(random), ' ');
        for (char& c : text)
            c = alphabet[pick(random)];
        const double value = DecimalTextValue(text);
        // Every text, valid or not, must read as a finite value within the clamp.
        ASSERT_TRUE(std::isfinite(value)) << text;
        ASSERT_LE(std::fabs(value), 1.7e308) << text;
        // Only accepted texts with at least one digit are compared. Digitless ones such as "+" or
        // "." read as 0 per the table, which from_chars would reject.
        if (!IsValidDecimalText(text) || text.find_first_of("0123456789") == std::string::npos)
            continue;
        // from_chars takes no leading '+' and reads only '.', so the text is rewritten; for
        // example "+12,5" becomes "12.5".
        std::string plain = text;
        if (plain.front() == '+')
            plain.erase(0, 1);
        for (char& c : plain)
            if (c == ',')
                c = '.';
        double expected = 0;
        const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
        // Both a clean parse and a consumed end are required, so the two readers agree on where
        // the number ends.
        ASSERT_EQ(result.ec, std::errc()) << text;
        ASSERT_EQ(result.ptr, plain.data() + plain.size()) << text;
        // Equality is exact: both sides must land on the same nearest double.
        ASSERT_EQ(value, expected) << text;
    }
}

} // namespace
} // namespace quarvo
