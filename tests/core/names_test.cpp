// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace core;

// Each row is checked in both directions, so an entry must keep everything needed to rebuild the
// file name. The last dot splits the name: "St. Jean.345" becomes "345 St. Jean". The number goes
// over as written, since padding "45" to "045" would lead back to another file. A name without a
// dot gets an empty number and keeps the blank, as in " LISEZMOI", which is how the way back knows
// to add no dot.
TEST(Names, ArchiveNamesRoundTripForEveryKindOfName) {
    struct Case {
        const char* fileName;
        const char* entry;
    };
    const Case cases[] = {
        {"La crypte.345", "345 La crypte"},
        {"La crypte.007", "007 La crypte"},
        {".345", "345 "},
        {"La crypte.1024", "1024 La crypte"},
        {"La crypte.12345", "12345 La crypte"},
        {"La crypte.45", "45 La crypte"},
        {"LISEZMOI", " LISEZMOI"},
        {"a.b", "b a"},
        {"St. Jean.345", "345 St. Jean"},
        {"Caf\xE9 du port.012", "012 Caf\xE9 du port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(ArchiveEntryFromFileName(c.fileName), c.entry);
        EXPECT_EQ(ArchiveFileNameFromEntry(c.entry), c.fileName);
    }
}

// Later blanks belong to the description, so "345 St. Jean" gives "345" and "St. Jean". An entry
// with no blank at all is all number: "12" has an empty description.
TEST(Names, EntryPartsAreSplitAtTheFirstBlank) {
    EXPECT_EQ(NumberPart("345 St. Jean"), "345");
    EXPECT_EQ(DescriptionPart("345 St. Jean"), "St. Jean");
    EXPECT_EQ(NumberPart("1024 La crypte"), "1024");
    EXPECT_EQ(NumberPart("345 "), "345");
    EXPECT_EQ(DescriptionPart("345 "), "");
    EXPECT_EQ(NumberPart(" LISEZMOI"), "");
    EXPECT_EQ(NumberPart("12"), "12");
    EXPECT_EQ(DescriptionPart("12"), "");
}

// Three digits is a minimum width, not a limit: 7 becomes "007", while 1024 keeps its four digits.
TEST(Names, ArchiveFileNameAndSaveNumberText) {
    EXPECT_EQ(MakeArchiveFileName("La crypte", "345"), "La crypte.345");
    EXPECT_EQ(MakeArchiveFileName("", "345"), ".345");
    EXPECT_EQ(SaveNumberText(0), "000");
    EXPECT_EQ(SaveNumberText(7), "007");
    EXPECT_EQ(SaveNumberText(45), "045");
    EXPECT_EQ(SaveNumberText(999), "999");
    EXPECT_EQ(SaveNumberText(1024), "1024");
    EXPECT_EQ(SaveNumberText(65535), "65535");
    // Padding works on text and adds zeros without taking any away: an empty number becomes "000",
    // and "0012" keeps both of its zeros.
    EXPECT_EQ(PadNumberText(""), "000");
    EXPECT_EQ(PadNumberText("0012"), "0012");
}

// A savegame is known by how its name starts, in either case, and by a slot from 0 to 14 written
// without a leading zero. Text between the two is allowed, so "savegame-copie.3" is slot 3, but
// "xsavegame.3" is refused.
TEST(Names, SavegameRecognition) {
    struct Case {
        const char* name;
        // Empty when the name is no savegame. Slot 0 is a real slot, so a caller has to ask
        // whether there is a value, not whether the number is zero.
        std::optional<int> slot;
    };
    const Case cases[] = {
        {"savegame.0", 0},
        {"SAVEGAME.3", 3},
        {"SaveGame.3", 3},
        {"savegame-copie.3", 3},
        {"savegame.14", 14},
        {"save.3", std::nullopt},
        {"savegame.15", std::nullopt},
        {"savegame.03", std::nullopt},
        {"savegame", std::nullopt},
        {"savegam.3", std::nullopt},
        {"xsavegame.3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SavegameSlotOf(c.name), c.slot);
    }
    // Names the program builds itself must be recognised as the slot they were built from.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(SavegameSlotOf(SavegameFileName(slot)), slot);
    }
    EXPECT_EQ(SavegameFileName(14), "savegame.14");
}

// The mask looks at the extension alone and is wider than SavegameSlotOf: "save.3" and "a.b.3" are
// listed here although the first has no slot there. A match is therefore no proof that a file is a
// savegame.
TEST(Names, SavegameMaskListsExactlyTheFifteenExtensions) {
    struct Case {
        const char* name;
        bool listed;
    };
    const Case cases[] = {
        {"savegame.0", true},   {"savegame.9", true},   {"savegame.10", true},
        {"savegame.14", true},  {"save.3", true},       {"SAVEGAME.3", true},
        {"a.b.3", true},        {"savegame.15", false}, {"savegame.03", false},
        {"savegame.-1", false}, {"savegame.", false},   {"savegame", false},
        {"savegame.1a", false}, {"3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchesMask(c.name, kSavegameMask), c.listed);
    }
}

TEST(Names, WildcardsWithoutRegardToCase) {
    // An empty mask lets everything through, whereas the lone semicolon at the end of this test, a
    // list of empty masks, matches nothing.
    EXPECT_TRUE(MatchesMask("anything at all", ""));
    EXPECT_TRUE(MatchesMask("Keldrun4.EXE", "*.exe"));
    EXPECT_TRUE(MatchesMask("ab", "a?"));
    EXPECT_FALSE(MatchesMask("abc", "a?"));
    EXPECT_TRUE(MatchesMask("x.y", "*.z;*.y"));
    // The star has to be tried again further on: "ab" fits at the start of "abcabd" but "c" is not
    // "d", and the match is found from the fourth character.
    EXPECT_TRUE(MatchesMask("abcabd", "*abd"));
    EXPECT_FALSE(MatchesMask("x.y", ";"));
}

// The result ends with a separator, so a file name can be appended directly. An executable given
// without a folder yields the separator alone, not an empty text.
TEST(Names, ProgramFolderIsTheExecutablesFolderWithItsSeparator) {
#ifdef _WIN32
    EXPECT_EQ(FolderOfExecutable("C:\\Jeux\\Keldrun\\KARCHIVE.EXE"), "C:\\Jeux\\Keldrun\\");
    EXPECT_EQ(FolderOfExecutable("C:KARCHIVE.EXE"), "C:\\");
    EXPECT_EQ(FolderOfExecutable("KARCHIVE.EXE"), "\\");
#else
    EXPECT_EQ(FolderOfExecutable("/home/joueur/Jeux/Keldrun/keldrun-archive"),
              "/home/joueur/Jeux/Keldrun/");
    EXPECT_EQ(FolderOfExecutable("/keldrun-archive"), "/");
    EXPECT_EQ(FolderOfExecutable("keldrun-archive"), "/");
#endif
}

// The extension is looked for in the file name only: in "/jeu/v1.2/LISEZMOI" the dot belongs to
// the folder, so ".012" is appended instead of replacing "2/LISEZMOI".
TEST(Names, PathsSplitAndTakeANewExtension) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* renumbered; // extension 012
    };
    const Case cases[] = {
        {"/jeu/Archives/Le pont.003", "Le pont.003", "/jeu/Archives/Le pont.012"},
        {"/jeu/Archives/St. Jean.1024", "St. Jean.1024", "/jeu/Archives/St. Jean.012"},
        {"/jeu/Archives/.345", ".345", "/jeu/Archives/.012"},
        {"/jeu/v1.2/LISEZMOI", "LISEZMOI", "/jeu/v1.2/LISEZMOI.012"},
        {"Le pont.3", "Le pont.3", "Le pont.012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNamePart(c.path), c.fileName);
        // The folder part keeps its final separator, so the two parts joined give back the path
        // byte for byte, even when there is no folder.
        EXPECT_EQ(std::string(FolderPart(c.path)) + std::string(FileNamePart(c.path)), c.path);
        EXPECT_EQ(WithExtension(c.path, "012"), c.renumbered);
    }
}

TEST(Names, OnlyPlainNamesStayInTheirFolder) {
    // Leading dots alone are no reason to refuse: ".345" is an archive with an empty description,
    // and "..345" is not the parent folder.
    for (const char* name : {"Le pont.012", ".345", "..345", "St. Jean.007", "a"}) {
        EXPECT_TRUE(StaysInFolder(name)) << name;
    }
    // The length is given because a plain literal would end at the NUL and leave "a", which is an
    // accepted name.
    const std::string withNul("a\0b.001", 7);
    for (const std::string& name : {std::string("../Le pont.012"), std::string("a/b.001"),
                                    std::string("."), std::string(".."), std::string(), withNul}) {
        EXPECT_FALSE(StaysInFolder(name)) << name;
    }
#ifdef _WIN32
    EXPECT_FALSE(StaysInFolder("..\\Le pont.012"));
    EXPECT_FALSE(StaysInFolder("C:Le pont.012"));
#endif
}

// A longer name that merely begins like a work file may be an archive:
// ".keldrun-archive.verrou.001" is number 001 with an odd description, and must not be taken for
// the lock.
TEST(Names, TheProgramsOwnFilesAreKnownByTheirWholeName) {
    for (const char* name : {".keldrun-archive.verrou", ".keldrun-archive.verrou.rmlock",
                             ".~copie-0123abcd.tmp", ".keldrun-archive.reglages"}) {
        EXPECT_TRUE(IsProgramWorkFile(name)) << name;
    }
    for (const char* name :
         {".keldrun-archive.verrou.001", ".keldrun-archive.verrou.rmlock2",
          ".keldrun-archive.verrourmlock", ".keldrun-archive", ".keldrun-archive.reglages.001"}) {
        EXPECT_FALSE(IsProgramWorkFile(name)) << name;
    }
}

// Numbers compare by value, so "7 A" comes before "007 Z" on its text, and entries without a
// number come last. Where only case differs, the bytes decide, putting "VILLAGE" before "village";
// std::sort keeps no order between equals, so such ties need a rule.
TEST(Names, ArchivesSortBySaveNumberThenTextWithoutRegardToCase) {
    std::vector<std::string> entries = {"1024 La crypte", "999 Le pont", "12345 Fin",   " LISEZMOI",
                                        "045 village",    "045 Ville",   "045 VILLAGE", "b a",
                                        "007 Z",          "7 A"};
    std::sort(entries.begin(), entries.end(), ArchiveEntryLess);
    const std::vector<std::string> expected = {
        "7 A",         "007 Z",          "045 VILLAGE", "045 village", "045 Ville",
        "999 Le pont", "1024 La crypte", "12345 Fin",   " LISEZMOI",   "b a"};
    EXPECT_EQ(entries, expected);
}

// The keyed comparison agrees with the order above, and calls two entries the same only when
// their bytes are: case variants and leading zeros stay apart.
TEST(ArchiveEntryKeys, CompareAgreesWithTheOrder) {
    const std::vector<std::string> entries = {"7 A",         "007 A",       "045 VILLAGE",
                                              "045 village", "999 Le pont", "12345 Fin",
                                              " LISEZMOI",   "b a"};
    // Each pair is taken both ways round, and each entry also meets itself, where the order must
    // be zero.
    for (const auto& a : entries) {
        for (const auto& b : entries) {
            const int order =
                CompareArchiveEntryKeys(MakeArchiveEntryKey(a), MakeArchiveEntryKey(b));
            EXPECT_EQ(order < 0, ArchiveEntryLess(a, b)) << a << " / " << b;
            EXPECT_EQ(order == 0, a == b) << a << " / " << b;
        }
    }
}

// Sorts end most comparisons on the packed start of the order: wherever two keys' starts differ,
// the whole comparison (the keys without it) agrees. Entries of the shapes where the packing
// ends: numbers of five and of six digits and more, rests alike for their first bytes, case
// variants, accented bytes above the ASCII letters.
TEST(ArchiveEntryKeys, ThePackedStartAgreesWithTheWholeComparison) {
    // The seed is fixed and the generator's sequence is set by the standard, so a failing pair
    // comes back on the next run.
    std::mt19937 random(20261216);
    const std::string bytes = "0123456789 aAbBzZ.\xE9\xC9~";
    std::vector<std::string> entries = {"99999 A",
                                        "100000 A",
                                        "1000000 A",
                                        "9999999 A",
                                        "10000000 A",
                                        "045 villageA",
                                        "045 villageb",
                                        "045 VILLa",
                                        "045 vill",
                                        "zzzzzzzA",
                                        "zzzzzzzb",
                                        "ZZZZZZZ",
                                        "0",
                                        "000",
                                        "00 ",
                                        "045 Sc\xE8ne 7919",
                                        "045 SC\xC8NE 7918",
                                        "045 villagz",
                                        "045 villaha",
                                        "045 villageAvillageA1",
                                        "045 VILLAGEAvillageA2",
                                        "045 villageAvillageA"};
    for (int i = 0; i < 1500; ++i) {
        std::string entry;
        // From none to eight digits, on both sides of the five and six digit limits.
        const std::size_t digits = random() % 9;
        for (std::size_t d = 0; d < digits; ++d) {
            entry += static_cast<char>('0' + random() % 10);
        }
        // About one entry in four has no blank, so its digits run straight into the text.
        entry += random() % 4 == 0 ? "" : " ";
        // Long starts in common, as scene names have, so that entries part at every byte.
        const std::string stem = "Sc\xE8ne du village";
        entry += stem.substr(0, random() % (stem.size() + 1));
        const std::size_t length = random() % 12;
        for (std::size_t c = 0; c < length; ++c) {
            entry += bytes[random() % bytes.size()];
        }
        entries.push_back(entry);
    }
    std::vector<ArchiveEntryKey> keys, whole;
    for (const auto& entry : entries) {
        keys.push_back(MakeArchiveEntryKey(entry));
        whole.push_back(keys.back());
        // With both starts at zero in all the copies, they tie for every pair and the rest of the
        // key has to decide.
        whole.back().prefix = 0;
        whole.back().prefix2 = 0;
    }
    // Only the sign of a comparison has a meaning, so 5 and 1 both count as 1, and -3 as -1.
    const auto sign = [](int order) { return (order > 0) - (order < 0); };
    for (std::size_t a = 0; a < keys.size(); ++a) {
        for (std::size_t b = 0; b < keys.size(); ++b) {
            ASSERT_EQ(sign(CompareArchiveEntryKeys(keys[a], keys[b])),
                      sign(CompareArchiveEntryKeys(whole[a], whole[b])))
                << entries[a] << " / " << entries[b];
        }
    }
}
