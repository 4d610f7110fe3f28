// The decimal separator from the user's regional settings on Windows, changed as the control
// panel changes it.
#include "calc/regional.h"

#include <gtest/gtest.h>

#include "tests/support/environment.h"

namespace quarvo {
namespace {

struct TSeparatorCase {
    const wchar_t* Setting;
    const char* Separator;
};

class DecimalSeparatorSetting : public testing::TestWithParam<TSeparatorCase> {};

TEST_P(DecimalSeparatorSetting, IsTheUsersSetting) {
    const test::TScopedDecimalSeparator setting(GetParam().Setting);
    EXPECT_EQ(UserDecimalSeparator(), GetParam().Separator);
}

INSTANTIATE_TEST_SUITE_P(Settings, DecimalSeparatorSetting,
                         testing::Values(TSeparatorCase{L",", ","}, TSeparatorCase{L".", "."},
                                         TSeparatorCase{L"'", "'"},
                                         // Outside ASCII (the Arabic decimal separator) it is
                                         // kept; longer than one character it can't be one.
                                         TSeparatorCase{L"\u066B", "\xD9\xAB"},
                                         TSeparatorCase{L",,", "."}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DecimalSeparatorChanges, IsReadAnewWhenTheSettingChanges) {
    {
        const test::TScopedDecimalSeparator setting(L",");
        EXPECT_EQ(UserDecimalSeparator(), ",");
    }
    const test::TScopedDecimalSeparator setting(L".");
    EXPECT_EQ(UserDecimalSeparator(), ".");
}

TEST(DecimalSeparatorOfALocale, PinnedAsOnPosix) {
    {
        const auto locale = test::PinLocale("de_DE.UTF-8");
        EXPECT_EQ(UserDecimalSeparator(), ",");
    }
    const auto locale = test::PinLocale("en_US.UTF-8");
    EXPECT_EQ(UserDecimalSeparator(), ".");
}

} // namespace
} // namespace quarvo
