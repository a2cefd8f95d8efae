// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text.h"

#include <gtest/gtest.h>

using namespace core;

TEST(Text, EveryByteSurvivesTheRoundTripThroughUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    bool lossless = false;
    EXPECT_EQ(AnsiFromUtf8(Utf8FromAnsi(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Text, KnownLettersAndLostCharacters) {
    EXPECT_EQ(Utf8FromAnsi("\xE9t\xE9 \x80"), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
    bool lossless = true;
    // A CJK character and a stray continuation byte are outside the code page.
    EXPECT_EQ(AnsiFromUtf8("a\xE6\x97\xA5"
                           "b\x80"
                           "c",
                           &lossless),
              "a?b?c");
    EXPECT_FALSE(lossless);
    EXPECT_EQ(AnsiFromUtf8("\xC3"), "?"); // truncated sequence
}

TEST(Text, CaseRulesTouchOnlyAtoZ) {
    EXPECT_TRUE(EqualsIgnoringAsciiCase("SaveGame.3", "savegame.3"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC9t\xE9", "\xE9t\xE9"));
    EXPECT_TRUE(LessIgnoringAsciiCase("abc", "ABD"));
    EXPECT_TRUE(LessIgnoringAsciiCase("ab", "abc"));
    EXPECT_FALSE(LessIgnoringAsciiCase("b", "A"));
    EXPECT_TRUE(LessIgnoringAsciiCase("A", "a")); // stable tie-break
}
