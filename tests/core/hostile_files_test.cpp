// Files that are not what their names promise.
#include "core/copier.h"
#include "core/fs.h"
#include "core/header.h"
#include "core/program_state.h"

#include "disk_contents.h"
#include "recorded_messages.h"
#include "savegame_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32

using namespace core;

namespace {

// A game folder and a folder outside it, with the messages shown.
class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override { Program = {}; }

    std::string Archive() const { return dir.text() + "Le pont.003"; }

    TempFolder dir, outside;
    RecordedMessages recorded;
    const std::string game = SavegameBytes("Le pont", 3,
                                           "donn\xE9"
                                           "es du jeu");
};

} // namespace

TEST_F(HostileFiles, RenumberingRefusesALinkAndChangesNothing) {
    outside.write("ailleurs", game);
    std::filesystem::create_symlink(outside.path() / "ailleurs", dir.path() / "Le pont.003");
    EXPECT_EQ(RenumberArchive(Archive(), 12), "");
    EXPECT_EQ(recorded.Texts(), std::vector<std::string>{OpenFailureText(ELOOP, Archive())});
    EXPECT_EQ(Contents(outside.path() / "ailleurs"), game);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "Le pont.003"));
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"Le pont.003"});
}

TEST_F(HostileFiles, ExportAndDeletionReplaceTheLinkNotWhatItPointsTo) {
    outside.write("ailleurs", "dehors");
    std::filesystem::create_symlink(outside.path() / "ailleurs", dir.path() / "savegame.0");
    std::filesystem::create_symlink(outside.path() / "ailleurs", dir.path() / "savegame.1");
    dir.write("Le pont.003", game);

    // Reading through a link harms nothing: a linked savegame is listed and read.
    std::string description, number = "?";
    ReadSaveHeader(dir.text() + "savegame.0", description, number);
    EXPECT_EQ(number, "?");
    EXPECT_TRUE(recorded.messages.empty());

    EXPECT_EQ(CopyFileBlocks(Archive(), dir.text() + "savegame.0", 0), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "savegame.0"));
    EXPECT_EQ(Contents(dir.path() / "savegame.0"), game);
    EXPECT_EQ(Fs().Delete(dir.text() + "savegame.1"), 0);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"Le pont.003", "savegame.0"}));
    EXPECT_EQ(Contents(outside.path() / "ailleurs"), "dehors");
}

#endif
