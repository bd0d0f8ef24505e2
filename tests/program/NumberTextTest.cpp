// SPDX-License-Identifier: GPL-3.0-or-later
// The number fields' text: the leading number is read, values beyond the type saturate, and the
// decimal point is "." whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "NumberText.h"

namespace {

TEST(NumberTextTest, IntegersReadTheLeadingNumberAndSaturate) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"1024", 1024},
        {"12abc", 12},
        {"  -7 x", -7},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"5000000000", 2147483647},
        {"-5000000000", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"99999999999999999999999", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zentrim::ParseLeadingInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(NumberTextTest, FloatsUseThePointWhateverTheLocale) {
    // A locale whose decimal mark is a comma, where the system has one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"3.5", 3.5f},
        {"3,5", 3.0f},
        {" 1e3Hz", 1000.0f},
        {"-0.25", -0.25f},
        {"x", 0.0f},
        {"1e60", std::numeric_limits<float>::max()},
        {"-1e60", -std::numeric_limits<float>::max()},
        {"1e-60", 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zentrim::ParseLeadingFloat(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(zentrim::FormatFloat2(101.0f), "101.00");
    EXPECT_EQ(zentrim::FormatFloat2(0.125f), "0.12");
    EXPECT_EQ(zentrim::FormatFloat2(-2.5f), "-2.50");
    EXPECT_EQ(zentrim::FormatInt(-12), "-12");
    std::setlocale(LC_ALL, "C");
}

}  // namespace
