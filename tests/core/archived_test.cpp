// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archived.h"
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

struct Pair {
    const char* what;
    std::vector<std::pair<std::string, std::string>> archives; // name, bytes ("/": a folder)
    std::string holding;                                       // the archive said to hold it
};

TEST(ArchiveHolding, OnlyAnArchiveOfItsNameAndBytesHoldsASavegame) {
    std::vector<Pair> pairs = {
        {"the same bytes", {{"Ville.007", kSave}}, "Ville.007"},
        {"a case twin", {{"VILLE.007", kSave}}, "VILLE.007"},
        {"the same size, other bytes", {{"Ville.007", kOtherSameSize}}, ""},
        {"a shorter copy", {{"Ville.007", kSave.substr(0, 77)}}, ""},
        {"renamed to another number", {{"Ville.008", kSave}}, ""},
        {"another scene's name", {{"Villes.007", kSave}}, ""},
        {"a file that is no archive", {{"Ville.007.bak", kSave}, {"savegame.0", kSave}}, ""},
        {"a folder of its name", {{"Ville.007", "/"}}, ""},
        {"no archive at all", {}, ""},
    };
#ifndef _WIN32 // two case twins are two files only where names keep their case
    pairs.push_back({"its name other, a twin the same",
                     {{"Ville.007", kOtherSameSize}, {"vILLE.007", kSave}},
                     "vILLE.007"});
#endif
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.what);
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
        EXPECT_EQ(ArchiveHolding(game.text() + "savegame.0", game.text() + "Archives/", "Ville.007",
                                 ArchiveNames(listed), compared),
                  pair.holding);
    }
}

TEST(ArchiveHolding, ANameThatWouldLeaveTheFolderHoldsNothing) {
    TempFolder game;
    game.write("savegame.0", kSave);
    game.write("Ville.007", kSave);
    ComparedFiles compared;
    EXPECT_EQ(ArchiveHolding(game.text() + "savegame.0", game.text() + "Archives/", "../Ville.007",
                             ArchiveNames({"../Ville.007"}), compared),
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
    EXPECT_TRUE(compared.SameBytes(save, archive));
    EXPECT_EQ(fs.opens, 2);
    EXPECT_TRUE(compared.SameBytes(save, archive));
    EXPECT_EQ(fs.opens, 2); // kept: nothing read
    const auto modified = std::filesystem::last_write_time(game.path() / "Ville.007");
    game.write("Ville.007", kOtherSameSize);
    std::filesystem::last_write_time(game.path() / "Ville.007", modified);
    EXPECT_FALSE(compared.SameBytes(save, archive));
    EXPECT_EQ(fs.opens, 4);
    // Another file put in its place with the old bytes is compared again too.
    game.write("autre", kSave);
    std::filesystem::rename(game.path() / "autre", game.path() / "Ville.007");
    EXPECT_TRUE(compared.SameBytes(save, archive));
    EXPECT_EQ(fs.opens, 6);
    // Files of different sizes are not read.
    game.write("savegame.0", kSave + "x");
    EXPECT_FALSE(compared.SameBytes(save, archive));
    EXPECT_EQ(fs.opens, 6);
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
        EXPECT_TRUE(compared.SameBytes(game.text() + "savegame.0", game.text() + "Ville.007"));
    }
    EXPECT_EQ(std::count_if(fs.Calls().begin(), fs.Calls().end(),
                            [](const FsCall& call) { return call.operation == FsOperation::Open; }),
              4);
}

} // namespace
