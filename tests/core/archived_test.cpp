// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archived.h"
#include "core/header.h"
#include "fs_faults.h"

#include "savegame_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace core;

namespace {

const std::string kSave = SavegameBytes("Ville", 7, "les octets de la partie");
// The same size, one byte of the game's data other.
const std::string kOtherSameSize = SavegameBytes("Ville", 7, "les octets de la partiE");
// The savegame as a renumbering leaves its archive: the save number alone other.
const std::string kRenumbered = SavegameBytes("Ville", 12, "les octets de la partie");

// `bytes` with the byte at `at` other.
std::string WithByteChanged(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
}

struct Pair {
    const char* what;
    std::vector<std::pair<std::string, std::string>> archives; // name, bytes ("/": a folder)
    Holding holding;                                           // what is said of the savegame
};

TEST(ArchiveHolding, AnArchiveOfItsNameOrRenumberedHoldsASavegame) {
    std::vector<Pair> pairs = {
        {"the same bytes", {{"Ville.007", kSave}}, {"Ville.007"}},
        {"a case twin", {{"VILLE.007", kSave}}, {"VILLE.007"}},
        {"the same size, other bytes", {{"Ville.007", kOtherSameSize}}, {"", false, "Ville.007"}},
        {"a case twin, other bytes", {{"VILLE.007", kOtherSameSize}}, {"", false, "VILLE.007"}},
        {"a shorter copy", {{"Ville.007", kSave.substr(0, 77)}}, {"", false, "Ville.007"}},
        // Under its own name the number must be the same too.
        {"its name, another number inside", {{"Ville.007", kRenumbered}}, {"", false, "Ville.007"}},
        {"renumbered", {{"Ville.012", kRenumbered}}, {"Ville.012", true}},
        {"renamed to another number alone", {{"Ville.008", kSave}}, {"Ville.008", true}},
        {"renumbered, its scene in another case",
         {{"vILLE.012", kRenumbered}},
         {"vILLE.012", true}},
        {"renumbered, the header byte before the number other",
         {{"Ville.012", WithByteChanged(kRenumbered, kSaveNumberOffset - 1)}},
         {}},
        {"renumbered, the first byte after the header other",
         {{"Ville.012", WithByteChanged(kRenumbered, kHeaderSize)}},
         {}},
        {"renumbered, a byte of the scene name other",
         {{"Ville.012", WithByteChanged(kRenumbered, 0)}},
         {}},
        {"renumbered, the last byte other", {{"Ville.012", WithByteChanged(kRenumbered, 99)}}, {}},
        {"renumbered, longer", {{"Ville.012", kRenumbered + "x"}}, {}},
        {"renumbered, shorter", {{"Ville.012", kRenumbered.substr(0, 90)}}, {}},
        {"another scene's name", {{"Villes.007", kSave}, {"Ville2.012", kRenumbered}}, {}},
        {"a file that is no archive",
         {{"Ville.007.bak", kSave}, {"Ville.012.bak", kRenumbered}, {"savegame.0", kSave}},
         {}},
        {"a folder of its name", {{"Ville.007", "/"}}, {}},
        {"no archive at all", {}, {}},
        {"its name other, a renumbered one the same",
         {{"Ville.007", kOtherSameSize}, {"Ville.012", kRenumbered}},
         {"Ville.012", true}},
        {"renumbered and its own name both the same",
         {{"Ville.012", kRenumbered}, {"Ville.007", kSave}},
         {"Ville.007"}},
    };
#ifndef _WIN32 // two case twins are two files only where names keep their case
    pairs.push_back({"its name other, a twin the same",
                     {{"Ville.007", kOtherSameSize}, {"vILLE.007", kSave}},
                     {"vILLE.007"}});
#endif
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.what);
        ASSERT_EQ(kSave.size(), 100u);
        TempFolder game;
        std::filesystem::create_directory(game.path() / "Archives");
        game.write("savegame.0", kSave);
        std::vector<std::string> listed;
        for (const auto& [name, bytes] : pair.archives) {
            if (bytes == "/") {
                std::filesystem::create_directory(game.path() / "Archives" / name);
            } else {
                game.write(std::filesystem::path("Archives") / name, bytes);
            }
            listed.push_back(name);
        }
        ComparedFiles compared;
        const Holding holding =
            ArchiveHolding(game.text() + "savegame.0", game.text() + "Archives/", "Ville.007",
                           ArchiveNames(listed), compared);
        EXPECT_EQ(holding.archive, pair.holding.archive);
        EXPECT_EQ(holding.renumbered, pair.holding.renumbered);
        EXPECT_EQ(holding.otherBytes, pair.holding.otherBytes);
    }
}

TEST(ArchiveHolding, ANameThatWouldLeaveTheFolderHoldsNothing) {
    TempFolder game;
    game.write("savegame.0", kSave);
    game.write("Ville.007", kSave);
    game.write("Ville.008", kSave);
    ComparedFiles compared;
    EXPECT_EQ(ArchiveHolding(game.text() + "savegame.0", game.text() + "Archives/", "../Ville.007",
                             ArchiveNames({"../Ville.007", "../Ville.008"}), compared)
                  .archive,
              "");
}

TEST(ArchiveNames, TwinsAreFoundAmongThousandsTheExactNameFirst) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        names.push_back("Sc\xE8ne " + std::to_string(i) + ".007");
    }
    names.push_back("SC\xE8NE 12.007");
    const ArchiveNames listed(names);
    EXPECT_EQ(listed.TwinsOf("Sc\xE8ne 12.007"),
              (std::vector<std::string>{"Sc\xE8ne 12.007", "SC\xE8NE 12.007"}));
    EXPECT_EQ(listed.TwinsOf("sc\xE8ne 12.007"),
              (std::vector<std::string>{"Sc\xE8ne 12.007", "SC\xE8NE 12.007"}));
    // A-Z only: an accented capital is another letter.
    EXPECT_TRUE(listed.TwinsOf("Sc\xC8ne 12.007").empty());
    EXPECT_TRUE(listed.TwinsOf("Sc\xE8ne 12.07").empty());
}

TEST(ArchiveNames, OtherNumbersOfAScene) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        names.push_back("Sc\xE8ne " + std::to_string(i) + ".007");
    }
    names.push_back("SC\xE8NE 12.0012");
    names.push_back("Sc\xE8ne 12.012.bak");
    names.push_back("Sc\xE8ne 12");
    names.push_back("Sc\xE8ne 12.123456");
    const ArchiveNames listed(names);
    EXPECT_EQ(listed.OtherNumbersOf("sc\xE8ne 12.9"),
              (std::vector<std::string>{"Sc\xE8ne 12.007", "SC\xE8NE 12.0012"}));
    // Its own name and its twins are not others.
    EXPECT_EQ(listed.OtherNumbersOf("SC\xE8NE 12.007"),
              (std::vector<std::string>{"SC\xE8NE 12.0012"}));
    EXPECT_TRUE(listed.OtherNumbersOf("Sc\xC8ne 12.007").empty());
    EXPECT_TRUE(listed.OtherNumbersOf("Sc\xE8ne 12").empty());
}

// Files whose last change lies an hour back, as a player's savegames and archives do; the
// opens are counted.
class HourOldFiles : public ForwardingFileSystem {
public:
    HourOldFiles() : ForwardingFileSystem(PlatformFileSystem()) {}
    int Stamp(const std::string& path, FileStamp& stamp) override {
        const int error = ForwardingFileSystem::Stamp(path, stamp);
        if (stamp.changed != 0) {
            stamp.changed -= 3600'000'000'000;
        }
        return error;
    }
    int Open(const std::string& path, OpenMode mode, FileHandle& file) override {
        ++opens;
        return ForwardingFileSystem::Open(path, mode, file);
    }
    int opens = 0;
};

// A verdict is kept for a pair nothing has touched since, and given up at the first change,
// even one that keeps the size and sets the modification time back.
TEST(ComparedFiles, AVerdictLastsOnlyWhileNeitherFileChanges) {
#ifdef _WIN32
    GTEST_SKIP() << "no change time: nothing is kept";
#endif
    TempFolder game;
    game.write("savegame.0", kSave);
    game.write("Ville.007", kSave);
    const std::string save = game.text() + "savegame.0";
    const std::string archive = game.text() + "Ville.007";
    HourOldFiles fs;
    const ScopedFileSystem installed(fs);
    ComparedFiles compared;
    EXPECT_EQ(compared.Compare(save, archive), Likeness::Same);
    EXPECT_EQ(fs.opens, 2);
    EXPECT_EQ(compared.Compare(save, archive), Likeness::Same);
    EXPECT_EQ(fs.opens, 2); // kept: nothing read
    const auto modified = std::filesystem::last_write_time(game.path() / "Ville.007");
    game.write("Ville.007", kOtherSameSize);
    std::filesystem::last_write_time(game.path() / "Ville.007", modified);
    EXPECT_EQ(compared.Compare(save, archive), Likeness::Different);
    EXPECT_EQ(fs.opens, 4);
    // Another file put in its place with the old bytes is compared again too.
    game.write("autre", kSave);
    std::filesystem::rename(game.path() / "autre", game.path() / "Ville.007");
    EXPECT_EQ(compared.Compare(save, archive), Likeness::Same);
    EXPECT_EQ(fs.opens, 6);
    // Renumbered: kept as the same but for the number, never as the same.
    game.write("autre", kRenumbered);
    std::filesystem::rename(game.path() / "autre", game.path() / "Ville.007");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(compared.Compare(save, archive), Likeness::SameButSetApart);
        EXPECT_EQ(fs.opens, 8);
    }
    // Files of different sizes are not read.
    game.write("savegame.0", kSave + "x");
    EXPECT_EQ(compared.Compare(save, archive), Likeness::Different);
    EXPECT_EQ(fs.opens, 8);
}

// A file shorter than a header has no save number: a byte where it would be is a byte.
TEST(ComparedFiles, FilesShorterThanAHeaderHaveNoNumberToSetApart) {
    TempFolder game;
    const std::string cut = kSave.substr(0, kHeaderSize - 1);
    game.write("savegame.0", cut);
    game.write("Ville.012", WithByteChanged(cut, kSaveNumberOffset));
    ComparedFiles compared;
    EXPECT_EQ(compared.Compare(game.text() + "savegame.0", game.text() + "Ville.012"),
              Likeness::Different);
}

// Files changed in the last two seconds are read at every comparison: a change right after one
// could keep their change time.
TEST(ComparedFiles, FreshFilesAreReadEveryTime) {
    TempFolder game;
    game.write("savegame.0", kSave);
    game.write("Ville.007", kSave);
    FaultyFileSystem fs;
    const ScopedFileSystem installed(fs);
    ComparedFiles compared;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(compared.Compare(game.text() + "savegame.0", game.text() + "Ville.007"),
                  Likeness::Same);
    }
    EXPECT_EQ(std::count_if(fs.Calls().begin(), fs.Calls().end(),
                            [](const FsCall& call) { return call.operation == FsOperation::Open; }),
              4);
}

} // namespace
