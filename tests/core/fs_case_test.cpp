// SPDX-License-Identifier: GPL-3.0-or-later
// A game folder copied from another system: folders and files in any A-Z case.
#include "core/fs.h"

#include "disk_contents.h"
#include "platform_errors.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace core;

#ifndef _WIN32
// Checks that paths reach their files whatever A-Z case they are written in, on a disk where names
// differing only in case can stand side by side. The tests put files on the disk directly, act on
// them through the file system layer in another spelling, and then read the real names back. They
// also cover a listing held over a run of changes, which has to keep up both with the layer's own
// changes and with those made behind its back. The last test is about read-only files and runs on
// Windows too.
TEST(CaseBlindPaths, EveryPartOfAPathIsMatchedWithoutRegardToCase) {
    TempFolder game;
    std::filesystem::create_directory(game.path() / "archives");
    game.write("archives/Ville.007", "ville");
    FileSystem& fs = Fs();
    const std::string archives = game.text() + "Archives/";

    // The folder is there as "archives", so creating "Archives" must fail rather than make a twin
    // beside it.
    EXPECT_EQ(fs.CreateFolder(game.text() + "Archives"), kFileExistsError);
    EXPECT_TRUE(fs.IsFile(archives + "VILLE.007"));
    EXPECT_EQ(fs.CaseVariants(game.text() + "ARCHIVES"),
              std::vector<std::string>{game.text() + "archives"});

    FileHandle file = kNoFile;
    ASSERT_EQ(fs.CreateNew(archives + "Neuf.001", file), 0);
    EXPECT_EQ(fs.Write(file, "neuf", 4).bytes, 4u);
    EXPECT_EQ(fs.Close(file), 0);
    EXPECT_EQ(fs.RenameNoReplace(archives + "ville.007", archives + "Ville.002"), 0);
    // Source and target are both found in another case. The target ends up spelled as asked,
    // "ville.002", and the former "Ville.002" goes, which is why a single name is left below.
    EXPECT_EQ(fs.Replace(archives + "NEUF.001", archives + "ville.002"), 0);
    EXPECT_EQ(NamesIn(game.path()), std::set<std::string>{"archives"});
    EXPECT_EQ(NamesIn(game.path() / "archives"), std::set<std::string>{"ville.002"});
    EXPECT_EQ(Contents(game.path() / "archives/ville.002"), "neuf");
    EXPECT_EQ(fs.Delete(game.text() + "ARCHIVES/VILLE.002"), 0);
    EXPECT_TRUE(NamesIn(game.path() / "archives").empty());
}

TEST(CaseBlindPaths, CaseVariantsListEveryTwinTheExactNameFirst) {
    TempFolder game;
    game.write("VILLE.007", "a");
    game.write("Ville.007", "b");
    game.write("ville.007", "c");
    auto variants = Fs().CaseVariants(game.text() + "Ville.007");
    ASSERT_EQ(variants.size(), 3u);
    EXPECT_EQ(variants.front(), game.text() + "Ville.007");
    EXPECT_TRUE(Fs().CaseVariants(game.text() + "Ville.008").empty());
}

// A run of changes answers from one listing of its folder: what this program changes there is
// seen at once, and so is what anything else changes, which moves the folder's times.
TEST(CaseBlindPaths, AHeldListingFollowsEveryChange) {
    TempFolder game;
    game.write("Ville.007", "ville");
    game.write("Pont.008", "pont");
    FileSystem& fs = Fs();
    const std::string folder = game.text();
    const auto variants = [&](const std::string& name) { return fs.CaseVariants(folder + name); };
    // Held to the end of the test, so each lookup and change below runs while the listing is in
    // force.
    const HeldListing held(fs, folder);
    EXPECT_EQ(variants("VILLE.007"), std::vector<std::string>{folder + "Ville.007"});

    ASSERT_EQ(fs.RenameNoReplace(folder + "ville.007", folder + "Ville.001"), 0);
    ASSERT_EQ(fs.Delete(folder + "PONT.008"), 0);
    FileHandle file = kNoFile;
    ASSERT_EQ(fs.CreateNew(folder + "Neuf.002", file), 0);
    EXPECT_EQ(fs.Close(file), 0);
    EXPECT_EQ(variants("ville.001"), std::vector<std::string>{folder + "Ville.001"});
    EXPECT_TRUE(variants("ville.007").empty());
    EXPECT_TRUE(variants("pont.008").empty());
    EXPECT_EQ(variants("NEUF.002"), std::vector<std::string>{folder + "Neuf.002"});
    // "Ville.001" already takes this name in another case.
    EXPECT_EQ(fs.RenameNoReplace(folder + "Neuf.002", folder + "VILLE.001"), kFileExistsError);

    // Another program's file, the folder's time moved as a later change moves it.
    game.write("VILLE.009", "autre");
    // An hour back is sure to differ from the time seen at the last listing, whereas two changes
    // within one tick of the disk's clock could leave the same time.
    std::filesystem::last_write_time(game.path(), std::filesystem::file_time_type::clock::now() -
                                                      std::chrono::hours(1));
    EXPECT_EQ(variants("ville.009"), std::vector<std::string>{folder + "VILLE.009"});
    EXPECT_EQ(fs.RenameNoReplace(folder + "Ville.001", folder + "Ville.009"), kFileExistsError);
}
#endif

TEST(CaseBlindPaths, AReadOnlyFileIsNotDeleted) {
    TempFolder game;
    game.write("savegame.0", "garde");
    FileSystem& fs = Fs();
    ASSERT_EQ(fs.SetAttributes(game.text() + "savegame.0", kAttributeReadOnly), 0);
    // On Linux the system itself lets a read-only file be removed from a writable folder, so the
    // refusal has to come from the layer.
    EXPECT_EQ(fs.Delete(game.text() + "SAVEGAME.0"), kAccessDenied);
    EXPECT_EQ(Contents(game.path() / "savegame.0"), "garde");
}
