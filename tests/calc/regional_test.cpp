/*
 * Checks that UserDecimalSeparator reports the separator of whichever locale the environment
 * selects. Each parameterised case pins LC_ALL through test::PinLocale and may also set LC_NUMERIC
 * before the call. The guard PinLocale returns is held to the end of the test body, so the
 * separator is read while that locale is pinned.
 */
#include "calc/regional.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "calc/regional.h"
#include "tests/support/environment.h"

namespace quarvo {
namespace {

struct RegionalCase {
    const char* lcAll;
    const char* lcNumeric;
    const char* separator; // UTF-8
};

class DecimalSeparator : public testing::TestWithParam<RegionalCase> {
protected:
    // Only one case sets LC_NUMERIC, and clearing it after every case keeps it from leaking into
    // the cases and tests that follow.
    void TearDown() override { unsetenv("LC_NUMERIC"); }
};

TEST_P(DecimalSeparator, FollowsTheNumericCategory) {
    const RegionalCase& c = GetParam();
    const auto guard = test::PinLocale(c.lcAll);
    // Null means LC_NUMERIC is left untouched; only the case with an empty LC_ALL gives it a
    // value.
    if (c.lcNumeric != nullptr)
        setenv("LC_NUMERIC", c.lcNumeric, 1);
    EXPECT_EQ(UserDecimalSeparator(), c.separator);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, DecimalSeparator,
    testing::Values(RegionalCase{"C", nullptr, "."}, RegionalCase{"en_US.UTF-8", nullptr, "."},
                    RegionalCase{"de_DE.UTF-8", nullptr, ","},
                    RegionalCase{"de_DE.ISO-8859-1", nullptr, ","},
                    // U+066B ARABIC DECIMAL SEPARATOR, two bytes in UTF-8.
                    RegionalCase{"ps_AF.UTF-8", nullptr, "\xD9\xAB"},
                    // A locale the system does not have falls back to the full stop.
                    RegionalCase{"xx_NOWHERE.UTF-8", nullptr, "."},
                    // LC_ALL empty: LC_NUMERIC decides.
                    RegionalCase{"", "de_DE.UTF-8", ","}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DecimalSeparatorChanges, IsReadAnewWhenTheEnvironmentChanges) {
    {
        const auto guard = test::PinLocale("de_DE.UTF-8");
        // The inner scope ends this guard before the "C" locale is pinned, so the second read must
        // pick up the change.
        EXPECT_EQ(UserDecimalSeparator(), ",");
    }
    const auto guard = test::PinLocale("C");
    EXPECT_EQ(UserDecimalSeparator(), ".");
}

} // namespace
} // namespace quarvo
