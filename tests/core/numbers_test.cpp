// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/errors.h"
#include "core/numbers.h"

#include <gtest/gtest.h>

using namespace core;

// Checks the steps from text to save number: IsIndexText looks only at the shape, so "5-3" and
// "--" pass it and still make ToInt32 throw, and ToSaveNumber then limits the value to 0 through
// 65535.
TEST(Numbers, IndexTexts) {
    for (const char* text : {"007", "5", "-5", "5-3", "--", "65536"}) {
        EXPECT_TRUE(IsIndexText(text)) << text;
    }
    for (const char* text : {"", "-", " 12", "12a", "1 2", "+5"}) {
        EXPECT_FALSE(IsIndexText(text)) << '"' << text << '"';
    }
}

TEST(Numbers, ConversionsAreChecked) {
    EXPECT_EQ(ToInt32("007"), 7);
    EXPECT_EQ(ToInt32("-5"), -5);
    EXPECT_EQ(ToInt32("2147483647"), 2147483647);
    for (const char* text : {"5-3", "--", "2147483648", ""}) {
        try {
            ToInt32(text);
            // Reached only when ToInt32 returned instead of throwing, as it must for 2147483648,
            // one above the largest 32-bit value.
            ADD_FAILURE() << text;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(),
                      "'" + std::string(text) + "' n'est pas une valeur enti\xE8re correcte");
        }
    }
    EXPECT_EQ(ToSaveNumber(0), 0);
    EXPECT_EQ(ToSaveNumber(65535), 65535);
    EXPECT_THROW(ToSaveNumber(65536), RangeError);
    EXPECT_THROW(ToSaveNumber(-1), RangeError);
}
