// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/names.h"

#include <gtest/gtest.h>

using namespace core;

// A '*' stands for any run of characters, also one that holds '*' or '?' itself: names on
// Linux may hold both.
TEST(Wildcards, AStarMatchesAnyRunEvenOfWildcardCharacters) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A mask has to cover the whole name, so "*.1" refuses "savegame.10", and letter case is
    // ignored, so "*A*" takes "b*a?". In "a*b" against "a*xb" the star stands for "*x".
    const Case cases[] = {
        {"*.8", "*....8", true},
        {"*.8", "?.8", true},
        {"*.8", "a*.8", true},
        {"*.8", "*.8x", false},
        {"a*b", "a*xb", true},
        {"a*b", "a*b", true},
        {"a*b", "ab", true},
        {"a*b", "a*bc", false},
        {"a*b*c", "a**b??c", true},
        {"a*b*c", "a*b*", false},
        {"*", "", true},
        {"*", "*", true},
        {"**", "?*?", true},
        {"*?", "", false},
        {"*?", "*", true},
        {"?", "*", true},
        {"??", "*", false},
        {"a?c", "a*c", true},
        {"*x*", "***", false},
        {"*.10", "savegame.10", true},
        {"*.1", "savegame.10", false},
        {"*.1", "SAVE*GAME.1", true},
        {"*A*", "b*a?", true},
    };
    for (const auto& c : cases) {
        // All rows share one expectation, so the trace is what tells which pair failed.
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        // The name goes first here, the reverse of the order in Case; swapped, the name's own '*'
        // would act as a wildcard.
        EXPECT_EQ(MatchesMask(c.name, c.pattern), c.matches);
    }
}
