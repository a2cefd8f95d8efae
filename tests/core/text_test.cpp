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

// Names as the disk spells them: every byte comes back, and the eye sees the name as its
// encoding meant it.
TEST(Text, DiskNamesComeBackByteForByteAndShowAsMeant) {
    const struct {
        std::string disk;
        std::string shown;
    } cases[] = {
        {"Ville.007", "Ville.007"},
        {"Ch\xC3\xA2teau.099", "Ch\xE2teau.099"}, // UTF-8 of the code page
        {"Ch\xE2teau de Brume (fin).099", "Ch\xE2teau de Brume (fin).099"}, // Windows-1252
        {"\xCE\xA9mega.005", "?mega.005"},                                  // outside the code page
        {"quoi?.004", "quoi?.004"},                                         // a '?' of the disk
        {"\xC3\xA9\xE2.001", "\xC3\xA9\xE2.001"},                           // not UTF-8 as a whole
        {"\xE2\x82\xAC \xC2\x80.002", "\x80 ?.002"},                        // the euro, and U+0080
        {"\xF0\x9F\x8E\xAE.003", "?.003"}, // four bytes, one character
        {"a\xFF\xFE.006", "a\xFF\xFE.006"},
    };
    for (const auto& c : cases) {
        const std::string text = TextOfDiskName(c.disk);
        EXPECT_EQ(DiskNameOf(text), c.disk) << c.shown;
        EXPECT_EQ(ForTheEye(text), c.shown);
        EXPECT_TRUE(MarksAreWhole(text));
    }
    // A name the program makes keeps its text, and a valid name reads back the same.
    EXPECT_EQ(TextOfDiskName(*DiskNameOf("Ch\xE2teau.100")), "Ch\xE2teau.100");
    // A lost character or a NUL that is no mark names nothing.
    EXPECT_EQ(DiskNameOf("Ch?teau.099"), std::nullopt);
    EXPECT_EQ(DiskNameOf(std::string("a\0b", 3)), std::nullopt);
    EXPECT_FALSE(MarksAreWhole(std::string("a\0/", 3)));
}
