// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are not what their names promise: links, pipes, devices, read-only archives.
#include "core/copier.h"
#include "core/fs.h"
#include "core/header.h"
#include "core/program_state.h"

#include "disk_contents.h"
#include "renumbered_text.h"
#include "savegame_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace core;

namespace {

// A game folder and a folder outside it.
class HostileFiles : public ::testing::Test {
protected:
    std::string Archive() const { return dir.text() + "Le pont.003"; }

    TempFolder dir, outside;
    CopyState copying;
    const std::string game = SavegameBytes("Le pont", 3,
                                           "donn\xE9"
                                           "es du jeu");
};

// Runs `call` on a thread of its own and tells whether it came back by itself. A call stuck
// on the pipe is freed by the pipe's other end, which leaves a header's worth of bytes and
// goes away, so that a regression fails the test instead of hanging the run.
template <typename Call> bool ComesBack(const std::filesystem::path& pipe, Call call) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    const std::string bytes(200, 'x');
    if (::write(writer, bytes.data(), bytes.size()) < 0) {
        ADD_FAILURE() << "the pipe could not be freed";
    }
    ::close(writer);
    done.get();
    return false;
}

} // namespace

TEST_F(HostileFiles, RenumberingRefusesALinkAndChangesNothing) {
    outside.write("ailleurs", game);
    std::filesystem::create_symlink(outside.path() / "ailleurs", dir.path() / "Le pont.003");
    const Renumbered renumbered = RenumberArchive(Archive(), 12, copying);
    EXPECT_EQ(renumbered.number, "");
    EXPECT_EQ(ProblemOf(renumbered), "open failed " + std::to_string(ELOOP));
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
    EXPECT_EQ(ReadSaveHeader(dir.text() + "savegame.0", description, number), 0);
    EXPECT_EQ(number, "?");

    EXPECT_EQ(CopyFileBlocks(Archive(), dir.text() + "savegame.0", 0, copying), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "savegame.0"));
    EXPECT_EQ(Contents(dir.path() / "savegame.0"), game);
    EXPECT_EQ(Fs().Delete(dir.text() + "savegame.1"), 0);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"Le pont.003", "savegame.0"}));
    EXPECT_EQ(Contents(outside.path() / "ailleurs"), "dehors");
}

TEST_F(HostileFiles, APipeOrADeviceUnderAFileNameNeverBlocks) {
    // A device that never ends: copied, it would fill the disk.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "Le zero.003");
    ASSERT_EQ(::mkfifo((dir.path() / "savegame.3").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir.path() / "Le pont.003").c_str(), 0666), 0);
    for (const char* name : {"savegame.3", "Le pont.003", "Le zero.003"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.text() + name;
        copying.CopyErrorFlag = false;
        std::string description = "ancien", number = "042";
        int readError = 0;
        EXPECT_TRUE(ComesBack(dir.path() / name,
                              [&] { readError = ReadSaveHeader(path, description, number); }));
        EXPECT_EQ(readError, EINVAL);
        EXPECT_EQ(description, "");
        EXPECT_EQ(number, "042");
        EXPECT_TRUE(ComesBack(dir.path() / name, [&] {
            EXPECT_EQ(CopyFileBlocks(path, dir.text() + "savegame.0", 0, copying), 0);
        }));
        EXPECT_TRUE(copying.CopyErrorFlag);
        Renumbered renumbered;
        EXPECT_TRUE(
            ComesBack(dir.path() / name, [&] { renumbered = RenumberArchive(path, 12, copying); }));
        const int refused = std::filesystem::is_symlink(dir.path() / name) ? ELOOP : EINVAL;
        EXPECT_EQ(renumbered.number, "");
        EXPECT_EQ(ProblemOf(renumbered), "open failed " + std::to_string(refused));
    }
    EXPECT_EQ(NamesIn(dir.path()),
              (std::set<std::string>{"Le pont.003", "Le zero.003", "savegame.3"}));
}

TEST_F(HostileFiles, AReadOnlyArchiveIsNotRenumberedEvenByRoot) {
    dir.write("Le pont.003", game);
    std::filesystem::permissions(dir.path() / "Le pont.003",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_write);
    const Renumbered renumbered = RenumberArchive(Archive(), 12, copying);
    EXPECT_EQ(renumbered.number, "");
    EXPECT_EQ(ProblemOf(renumbered), "open failed " + std::to_string(EACCES));
    EXPECT_EQ(Contents(dir.path() / "Le pont.003"), game);
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"Le pont.003"});
}
#endif
