// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/process.h"

#include "disk_contents.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace core;

namespace {

// The shebang line and the owner's execute permission let the system start the file as a program,
// whatever extension its name carries.
void WriteScript(const TempFolder& dir, const std::string& name, const std::string& body) {
    dir.write(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(dir.path() / name, std::filesystem::perms::owner_all);
}

// Polls at most 1000 times, 10 ms apart, so a process that never ends fails the test after about
// ten seconds instead of hanging it.
bool WaitForEnd(GameProcess& process) {
    for (int i = 0; i < 1000; ++i) {
        if (HasEnded(process)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Sets PATH for the life of the object.
class ScopedPath {
public:
    // The old value is copied before setenv replaces it, for the destructor to put back. PATH must
    // already be set, since a std::string cannot be built from null.
    explicit ScopedPath(const std::string& path) : old_(std::getenv("PATH")) {
        ::setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

} // namespace

TEST(Process, TheGameRunsInItsFolderWithOurEnvironment) {
    TempFolder game;
    WriteScript(game, "keldrun4.exe", "pwd > lance.txt\necho \"$KELDRUN_ESSAI\" >> lance.txt\n");
    ::setenv("KELDRUN_ESSAI", "transmis", 1);
    GameProcess process = StartProcess(game.text(), "keldrun4.exe");
    ASSERT_EQ(process.error, 0);
    ASSERT_TRUE(WaitForEnd(process));
    // The temporary folder may be reached through a link while pwd prints the resolved path, hence
    // canonical.
    EXPECT_EQ(Contents(game.path() / "lance.txt"),
              std::filesystem::canonical(game.path()).string() + "\ntransmis\n");
}

TEST(Process, OnlyTheGameFoldersOwnFileIsStarted) {
    TempFolder game, elsewhere;
    // A script of the same name waits on PATH; it would leave its mark in the game folder if a
    // PATH search ever started it.
    WriteScript(elsewhere, "keldrun4.exe", "touch " + game.text() + "mauvais.txt\n");
    const ScopedPath path(elsewhere.path().string());
    GameProcess process = StartProcess(game.text(), "keldrun4.exe");
    EXPECT_EQ(process.error, ENOENT);
    // A process that failed to start counts as ended, so a wait on it returns at once.
    EXPECT_TRUE(HasEnded(process));
    EXPECT_FALSE(std::filesystem::exists(game.path() / "mauvais.txt"));
}

TEST(Process, AWindowsGameGoesToWineWhenThereIsOne) {
    TempFolder game, tools;
    game.write("keldrun4.exe", "MZ\x90\x00 pas un programme de ce système");
    // With the execute permission granted, the refusal concerns the file's format: ENOEXEC, not
    // EACCES.
    std::filesystem::permissions(game.path() / "keldrun4.exe", std::filesystem::perms::owner_all);
    {
        const ScopedPath path(tools.path().string()); // no wine
        EXPECT_EQ(StartProcess(game.text(), "keldrun4.exe").error, ENOEXEC);
    }
    // echo and pwd are built into the usual shells, so this script works even though PATH holds
    // nothing but its own folder.
    WriteScript(tools, "wine", "echo \"$@\" > \"$(pwd)/wine.txt\"\n");
    const ScopedPath path(tools.path().string());
    GameProcess process = StartProcess(game.text(), "keldrun4.exe");
    ASSERT_EQ(process.error, 0);
    ASSERT_TRUE(WaitForEnd(process));
    EXPECT_EQ(Contents(game.path() / "wine.txt"), game.text() + "keldrun4.exe\n");
}

TEST(Process, AWindowsGameWithoutTheExecutePermissionStillGoesToWine) {
    // As a folder copied from Windows leaves it: readable, not executable.
    TempFolder game, tools;
    game.write("keldrun4.exe", "MZ\x90 pas un programme de ce syst\xE8me");
    std::filesystem::permissions(game.path() / "keldrun4.exe",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_write);
    {
        const ScopedPath path(tools.path().string()); // no wine: the system's refusal
        // Without the execute permission the refusal is EACCES, where the executable file above
        // gave ENOEXEC.
        EXPECT_EQ(StartProcess(game.text(), "keldrun4.exe").error, EACCES);
    }
    WriteScript(tools, "wine", "echo \"$@\" > \"$(pwd)/wine.txt\"\n");
    const ScopedPath path(tools.path().string() + ":" + std::getenv("PATH"));
    GameProcess process = StartProcess(game.text(), "keldrun4.exe");
    ASSERT_EQ(process.error, 0);
    ASSERT_TRUE(WaitForEnd(process));
    EXPECT_EQ(Contents(game.path() / "wine.txt"), game.text() + "keldrun4.exe\n");
}
#endif
