// SPDX-License-Identifier: GPL-3.0-or-later
// The folder watch on the disk's own name of a folder that Qt's names cannot carry: no UTF-8
// on Linux, outside the code page on Windows. Each change made in it signals the waitable and
// is taken once; the folder's own going ends the watch.
#include "core/folder_watch.h"
#include "core/text.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

using namespace core;
namespace fs = std::filesystem;

namespace {

// Long enough for a loaded machine: the system tells a change in its own time.
constexpr int kWaitLimit = 20000;

bool Signalled(const FolderWatch& watch) {
#ifdef _WIN32
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(watch.Handle()), kWaitLimit) ==
           WAIT_OBJECT_0;
#else
    pollfd waiting{static_cast<int>(watch.Handle()), POLLIN, 0};
    return ::poll(&waiting, 1, kWaitLimit) == 1;
#endif
}

// A folder named outside what Qt's names carry, and its name as program text.
struct OddFolder {
    TempFolder parent;
#ifdef _WIN32
    fs::path path = parent.path() / L"Jeux \u03A3";
    std::string text = parent.text() + TextOfDiskName("Jeux \xCE\xA3");
#else
    fs::path path = parent.path() / "Jeux\xE9";
    std::string text = parent.text() + TextOfDiskName("Jeux\xE9");
#endif
    OddFolder() {
        fs::create_directory(path);
    }
};

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

TEST(FolderWatch, TellsEachChangeInAFolderOfAnyName) {
    OddFolder folder;
    Write(folder.path / "savegame.0", "avant");
    FolderWatch watch;
    ASSERT_EQ(watch.Watch(folder.text), 0);
    ASSERT_TRUE(watch.Watching());
    EXPECT_FALSE(watch.Take()); // nothing yet
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"made", [&] { Write(folder.path / "savegame.1", "neuve"); }},
        {"written in place", [&] { Write(folder.path / "savegame.0", "apres, plus longue"); }},
        {"renamed", [&] { fs::rename(folder.path / "savegame.1", folder.path / "savegame.2"); }},
        {"deleted", [&] { fs::remove(folder.path / "savegame.2"); }},
        {"folder made", [&] { fs::create_directory(folder.path / "Archives"); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        ASSERT_TRUE(Signalled(watch));
        EXPECT_TRUE(watch.Take());
        EXPECT_TRUE(watch.Watching());
    }
}

// Linux alone: Windows tells nothing of a folder renamed, whose contents stay as they were,
// and a folder deleted there stays, pending, until its watch lets it go (the watch looks for it
// at each change, as Qt's did). Neither happens to the program's own folders there: the game
// folder holds the running program, and the archive folder its lock.
#ifndef _WIN32
TEST(FolderWatch, EndsWhenTheFolderGoes) {
    const struct {
        const char* what;
        std::function<void(const OddFolder&)> going;
    } ways[] = {
        {"deleted", [](const OddFolder& folder) { fs::remove_all(folder.path); }},
        {"renamed",
         [](const OddFolder& folder) {
             fs::rename(folder.path, folder.parent.path() / "ailleurs");
         }},
    };
    for (const auto& [what, going] : ways) {
        SCOPED_TRACE(what);
        OddFolder folder;
        Write(folder.path / "savegame.0", "partie");
        FolderWatch watch;
        ASSERT_EQ(watch.Watch(folder.text), 0);
        going(folder);
        // Told in one or more changes; the watch ends at the last.
        bool changed = false;
        while (watch.Watching() && Signalled(watch)) {
            changed = watch.Take() || changed;
        }
        EXPECT_TRUE(changed);
        EXPECT_FALSE(watch.Watching());
        // Whatever is made at its path since is not the folder watched.
        fs::create_directory(folder.path);
        EXPECT_FALSE(watch.Watching());
        watch.Stop();
        EXPECT_EQ(watch.Handle(), FolderWatch::kNoWaitable);
        EXPECT_EQ(watch.Watch(folder.text), 0);
        EXPECT_TRUE(watch.Watching());
    }
}
#endif

TEST(FolderWatch, AMissingFolderIsNotWatched) {
    TempFolder parent;
    FolderWatch watch;
    EXPECT_NE(watch.Watch(parent.text() + "absent"), 0);
    EXPECT_FALSE(watch.Watching());
    EXPECT_EQ(watch.Handle(), FolderWatch::kNoWaitable);
    EXPECT_FALSE(watch.Take());
    // A file is no folder.
    parent.write("fichier", "x");
    EXPECT_NE(watch.Watch(parent.text() + "fichier"), 0);
    EXPECT_FALSE(watch.Watching());
}
