// SPDX-License-Identifier: GPL-3.0-or-later
// The disks players carry their saves on: names that fold case (a FAT or exFAT stick, a disk
// formatted on Windows), no hard links, no rename that refuses to replace. Each row runs on a
// real FUSE disk and reads back every byte below it from the folder it shows.
#include "core/copier.h"
#include "core/fs.h"

#include "disk_contents.h"
#include "fold_disk.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <map>

using namespace core;

namespace {

class FoldingDisk : public ::testing::TestWithParam<FoldDisk::Refusals> {
protected:
    void SetUp() override {
        std::filesystem::create_directory(backing());
        std::filesystem::create_directory(root_.path() / "disk");
        disk_ = std::make_unique<FoldDisk>(backing(), root_.path() / "disk", GetParam());
        if (!disk_->Skipped().empty()) {
            if (FoldDisk::MustRun()) {
                FAIL() << disk_->Skipped();
            }
            GTEST_SKIP() << disk_->Skipped();
        }
    }
    void TearDown() override {
        EXPECT_EQ(disk_->Unmount(), "");
        disk_.reset();
    }

    std::filesystem::path backing() const { return root_.path() / "backing"; }
    // The disk as the program sees it, ending in the separator.
    std::string on() const { return root_.text() + "disk/"; }
    void write(const std::string& name, const std::string& bytes) const {
        root_.write("backing/" + name, bytes);
    }
    // Every file below the disk, read from the folder behind it.
    std::map<std::string, std::string> files() const { return FilesBelow(backing()); }

    TempFolder root_;
    std::unique_ptr<FoldDisk> disk_;
    CopyState copying;
};

TEST_P(FoldingDisk, TheDiskItselfKeepsBytesAndFoldsCase) {
    write("savegame.0", "ancien");
    EXPECT_TRUE(Fs().IsFile(on() + "SAVEGAME.0"));
    EXPECT_EQ(Contents(on() + "SaveGame.0"), "ancien");
    FileHandle file = kNoFile;
    EXPECT_EQ(Fs().CreateNew(on() + "SAVEGAME.0", file), kFileExistsError);
    EXPECT_EQ(Fs().CaseVariants(on() + "SAVEGAME.0"),
              std::vector<std::string>{on() + "savegame.0"});
}

// Writing a slot replaces the file of that slot, whatever case it has: on a disk that folds
// case the variant listed before is the new file itself, and stays.
TEST_P(FoldingDisk, ACopyOverAnotherSpellingOfItsNameLeavesTheCopy) {
    write("SAVEGAME.0", "ancien 0");
    write("SAVEGAME.1", "ancien 1");
    write("savegame.2", "ville");
    write("VILLE.007", "ville");
    write("source", "nouveau");
    EXPECT_EQ(CopyFileBlocks(on() + "source", on() + "savegame.0", 0, copying), 0);
    EXPECT_EQ(CopyFileBlocks(on() + "source", on() + "Savegame.1", 0, copying), 0);
    EXPECT_EQ(CopyFileBlocks(on() + "savegame.2", on() + "Ville.007", 0, copying), 0);
    const std::map<std::string, std::string> expected{{"SAVEGAME.0", "nouveau"},
                                                      {"SAVEGAME.1", "nouveau"},
                                                      {"VILLE.007", "ville"},
                                                      {"savegame.2", "ville"},
                                                      {"source", "nouveau"}};
    EXPECT_EQ(files(), expected);
}

// Renaming never replaces, and a folder takes a new name, though the disk has no links and no
// rename that refuses: the name is looked at just before a plain rename.
TEST_P(FoldingDisk, ANewNameNeverReplacesAFile) {
    write("Ville.007", "ville");
    write("Pont.008", "pont");
    std::filesystem::create_directory(backing() / "dossier");
    EXPECT_EQ(Fs().RenameNoReplace(on() + "Ville.007", on() + "PONT.008"), kFileExistsError);
    EXPECT_EQ(Fs().RenameNoReplace(on() + "Ville.007", on() + "Ville.009"), 0);
    EXPECT_EQ(Fs().RenameNoReplace(on() + "dossier", on() + "Dossier-2"), 0);
    const std::map<std::string, std::string> expected{
        {"Dossier-2", "<dossier>"}, {"Pont.008", "pont"}, {"Ville.009", "ville"}};
    EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Disks, FoldingDisk,
                         ::testing::Values(FoldDisk::Refusals{false, false},
                                           FoldDisk::Refusals{true, true}),
                         [](const auto& info) {
                             return info.param.links ? std::string("WithoutLinksOrNoReplace")
                                                     : std::string("WithLinks");
                         });

} // namespace
