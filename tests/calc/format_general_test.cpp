/*
 * Checks FormatGeneral, which writes a double with 15 significant digits and a decimal separator
 * chosen by the caller. Numbers from 0.0001 up to just below 1E15 are written in plain notation,
 * and others with an upper-case E and an exponent without a plus sign. Trailing zeros and the
 * separator itself are dropped. The parameterised table runs every value with "." and ",". A
 * separate test passes a two-byte separator, which is inserted whole.
 */
#include "calc/motional.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace quarvo {
namespace {

// A value and its expected text with a point and with a comma.
struct GeneralCase {
    double value;
    const char* point;
    const char* comma;
};

class FormatGeneralText : public testing::TestWithParam<GeneralCase> {};

TEST_P(FormatGeneralText, WithBothSeparators) {
    const GeneralCase& c = GetParam();
    EXPECT_EQ(FormatGeneral(c.value, "."), c.point);
    EXPECT_EQ(FormatGeneral(c.value, ","), c.comma);
}

// A whole number like -45 gets no separator, even when the separator has more than one byte.
TEST(FormatGeneral, SeparatorOfMoreThanOneByte) {
    const char* const arabic = "\xD9\xAB"; // U+066B ARABIC DECIMAL SEPARATOR
    EXPECT_EQ(FormatGeneral(31.16422, arabic), "31\xD9\xAB"
                                               "16422");
    EXPECT_EQ(FormatGeneral(0.0005, arabic), "0\xD9\xAB"
                                             "0005");
    EXPECT_EQ(FormatGeneral(-1.5e-7, arabic), "-1\xD9\xAB"
                                              "5E-7");
    EXPECT_EQ(FormatGeneral(-45, arabic), "-45");
}

// -0.0 is written as "0" without a sign. 999999999999999.9 becomes 1E15 because rounding to 15
// digits comes before the choice of notation. 5e-324 shows that subnormals are formatted too.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatGeneralText,
    testing::Values(
        GeneralCase{0, "0", "0"}, GeneralCase{-0.0, "0", "0"}, GeneralCase{-45, "-45", "-45"},
        GeneralCase{45, "45", "45"}, GeneralCase{12345, "12345", "12345"},
        GeneralCase{31.16422, "31.16422", "31,16422"}, GeneralCase{0.0005, "0.0005", "0,0005"},
        // Plain from 0.0001 on, scientific below.
        GeneralCase{0.0001, "0.0001", "0,0001"}, GeneralCase{0.00009, "9E-5", "9E-5"},
        GeneralCase{1.5e-7, "1.5E-7", "1,5E-7"},
        // Plain below 1E15, scientific from it on, no plus sign in the exponent.
        GeneralCase{999999999999999, "999999999999999", "999999999999999"},
        GeneralCase{1e15, "1E15", "1E15"}, GeneralCase{-2.5e20, "-2.5E20", "-2,5E20"},
        // Rounded to 15 significant digits first.
        GeneralCase{0.1 + 0.2, "0.3", "0,3"},
        GeneralCase{1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        GeneralCase{999999999999999.9, "1E15", "1E15"},
        GeneralCase{1e308 * 1.7, "1.7E308", "1,7E308"},
        GeneralCase{5e-324, "4.94065645841247E-324", "4,94065645841247E-324"},
        GeneralCase{-0.00012345678901234567, "-0.000123456789012346", "-0,000123456789012346"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
} // namespace quarvo
