// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Windows file system has: hidden and system files, network paths, devices.
#include "core/copier.h"
#include "core/fs.h"
#include "core/program_state.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <algorithm>

using namespace core;

TEST(WindowsFileSystem, ListingsSkipHiddenAndSystemFiles) {
    TempFolder dir;
    for (const char* name : {"savegame.0", "savegame.1", "savegame.2", "savegame.3", "Cach.001"}) {
        dir.write(name);
    }
    FileSystem& fs = Fs();
    ASSERT_EQ(fs.SetAttributes(dir.text() + "savegame.1", kAttributeHidden), 0);
    ASSERT_EQ(fs.SetAttributes(dir.text() + "savegame.2", kAttributeSystem), 0);
    ASSERT_EQ(fs.SetAttributes(dir.text() + "Cach.001", kAttributeHidden | kAttributeReadOnly), 0);
    ASSERT_EQ(fs.SetAttributes(dir.text() + "savegame.3", kAttributeReadOnly), 0);
    auto listing = fs.ListFiles(dir.text());
    ASSERT_EQ(listing.error, 0);
    std::sort(listing.names.begin(), listing.names.end());
    EXPECT_EQ(listing.names, (std::vector<std::string>{"savegame.0", "savegame.3"}));
}

TEST(WindowsFileSystem, AFolderWithoutADriveLetterHasNoFreeSpace) {
    TempFolder dir;
    ASSERT_GT(Fs().FreeBytes(dir.text()), 0);
    // The same folder through the system's device prefix, and a network share.
    for (const std::string& path :
         {"\\\\.\\" + dir.text(), std::string("\\\\serveur\\partage\\Keldrun\\")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Fs().FreeBytes(path), -1);
    }
}

TEST(WindowsFileSystem, ADeviceNameIsNoFile) {
    TempFolder dir;
    Program = {};
    FileHandle file = kNoFile;
    EXPECT_EQ(Fs().Open(dir.text() + "NUL.003", OpenMode::Read, file), kInvalidNameError);
    EXPECT_EQ(file, kNoFile);
    // Copied, it gave an empty savegame; AUX or COM1 would make the copy wait forever.
    EXPECT_EQ(CopyFileBlocks(dir.text() + "NUL.003", dir.text() + "savegame.0", 0), 0);
    EXPECT_TRUE(Program.CopyErrorFlag);
    EXPECT_FALSE(Fs().IsFile(dir.text() + "savegame.0"));
}
#endif
