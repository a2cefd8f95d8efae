// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Windows file system has: hidden and system files, network paths, devices, and
// names in UTF-16 that the code page cannot spell.
#include "core/copier.h"
#include "core/folder_lock.h"
#include "core/fs.h"
#include "core/names.h"
#include "core/process.h"
#include "core/program_state.h"
#include "core/text.h"

#include "disk_contents.h"
#include "platform_errors.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <algorithm>
#include <chrono>
#include <iterator>
#include <string_view>
#include <thread>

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
    CopyState copying;
    FileHandle file = kNoFile;
    EXPECT_EQ(Fs().Open(dir.text() + "NUL.003", OpenMode::Read, file), kInvalidNameError);
    EXPECT_EQ(file, kNoFile);
    // Copied, it gave an empty savegame; AUX or COM1 would make the copy wait forever.
    EXPECT_EQ(CopyFileBlocks(dir.text() + "NUL.003", dir.text() + "savegame.0", 0, copying), 0);
    EXPECT_TRUE(copying.CopyErrorFlag);
    EXPECT_FALSE(Fs().IsFile(dir.text() + "savegame.0"));
}

namespace {

// Names as players' folders hold them: the system keeps UTF-16, the program's text keeps the
// name's UTF-8 bytes, the eye sees the code page.
struct NameOnDisk {
    const wchar_t* wide;
    const char* utf8;
    const char* shown;
};
const NameOnDisk kNamesOnDisk[] = {
    {L"\u03A3\u03C0\u03AF\u03C4\u03B9.003", "\xCE\xA3\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9.003",
     "?????.003"},
    {L"\u65E5\u8A18.004", "\xE6\x97\xA5\xE8\xA8\x98.004", "??.004"},
    {L"Ch\u00E2teau \u2713.001", "Ch\xC3\xA2teau \xE2\x9C\x93.001", "Ch\xE2teau ?.001"},
    {L"Donjon \U0001F3F0.005", "Donjon \xF0\x9F\x8F\xB0.005", "Donjon ?.005"}, // a surrogate pair
    {L"Vieux Ch\u00E2teau.002", "Vieux Ch\xC3\xA2teau.002", "Vieux Ch\xE2teau.002"},
    {L"\u0152uvre \u20AC.006", "\xC5\x92uvre \xE2\x82\xAC.006", "\x8Cuvre \x80.006"},
};

bool WaitForEnd(GameProcess& process) {
    for (int i = 0; i < 3000; ++i) {
        if (HasEnded(process)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(WindowsFileSystem, EveryNameOnTheDiskReachesItsOwnFile) {
    TempFolder dir;
    const auto contentsOf = [](std::size_t row) { return "contenu " + std::to_string(row); };
    for (std::size_t row = 0; row < std::size(kNamesOnDisk); ++row) {
        dir.write(kNamesOnDisk[row].wide, contentsOf(row));
    }
    FileSystem& fs = Fs();
    const FolderListing listing = fs.ListFiles(dir.text());
    ASSERT_EQ(listing.error, 0);
    EXPECT_EQ(listing.names.size(), std::size(kNamesOnDisk));

    // Rows run in turn, each ending by deleting its file: the files of the later rows must
    // still hold their own contents when their turn comes.
    const auto check = [&](std::size_t row) {
        const NameOnDisk& name = kNamesOnDisk[row];
        const std::string contents = contentsOf(row);
        const std::filesystem::path onDisk = dir.path() / name.wide;
        const auto listed =
            std::find_if(listing.names.begin(), listing.names.end(),
                         [&](const auto& text) { return DiskNameOf(text) == name.utf8; });
        ASSERT_NE(listed, listing.names.end());
        EXPECT_EQ(ForTheEye(*listed), name.shown);
        const std::string path = dir.text() + *listed;
        if (std::string_view(name.shown).find('?') == std::string_view::npos) {
            EXPECT_EQ(*listed, name.shown); // what the program writes from its own text
        } else {
            EXPECT_FALSE(fs.IsFile(dir.text() + name.shown)); // a lost character reaches nothing
        }

        std::string folded = *listed;
        std::transform(folded.begin(), folded.end(), folded.begin(), FoldAsciiCase);
        EXPECT_EQ(fs.CaseVariants(dir.text() + folded), std::vector<std::string>{path});
        EXPECT_EQ(fs.KindOf(path), EntryKind::File);

        FileHandle file = kNoFile;
        ASSERT_EQ(fs.Open(path, OpenMode::Read, file), 0);
        char buffer[64];
        const Transfer read = fs.Read(file, buffer, sizeof buffer);
        EXPECT_EQ(fs.Close(file), 0);
        EXPECT_EQ(std::string(buffer, read.bytes), contents);

        FileStamp stamp;
        ASSERT_EQ(fs.Stamp(path, stamp), 0);
        EXPECT_EQ(stamp.size, static_cast<std::int64_t>(contents.size()));
        const std::int64_t earlier = stamp.modified - 3600 * 10'000'000LL; // an hour
        EXPECT_EQ(fs.SetModified(path, earlier), 0);
        ASSERT_EQ(fs.Stamp(path, stamp), 0);
        EXPECT_EQ(stamp.modified, earlier);

        // Away under a name the program makes, and back over a newcomer that only an
        // intended replacement may take the place of.
        const std::string aside = dir.text() + "de c\xF4t\xE9";
        EXPECT_EQ(fs.RenameNoReplace(path, aside), 0);
        EXPECT_FALSE(std::filesystem::exists(onDisk));
        EXPECT_EQ(Contents(dir.path() / L"de c\u00F4t\u00E9"), contents);
        dir.write(onDisk, "nouveau");
        EXPECT_EQ(fs.RenameNoReplace(aside, path), kFileExistsError);
        EXPECT_EQ(fs.SetAttributes(path, kAttributeReadOnly), 0);
        EXPECT_EQ(fs.ReplaceExact(aside, path), kAccessDenied);
        EXPECT_EQ(fs.SetAttributes(path, 0), 0);
        EXPECT_EQ(fs.ReplaceExact(aside, path), 0);
        EXPECT_EQ(Contents(onDisk), contents);

        EXPECT_EQ(fs.Delete(path), 0);
        EXPECT_FALSE(std::filesystem::exists(onDisk));
    };
    for (std::size_t row = 0; row < std::size(kNamesOnDisk); ++row) {
        SCOPED_TRACE(kNamesOnDisk[row].shown);
        check(row);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The game folder itself may be named outside the code page: its archive folder, the lock and
// the game's start all reach it.
TEST(WindowsFileSystem, AGameFolderNamedOutsideTheCodePage) {
    TempFolder dir;
    const std::filesystem::path gameOnDisk = dir.path() / L"\u03A3\u03C0\u03AF\u03C4\u03B9";
    std::filesystem::create_directory(gameOnDisk);
    const std::string game =
        dir.text() + TextOfDiskName("\xCE\xA3\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9") + "\\";
    FileSystem& fs = Fs();
    ASSERT_TRUE(fs.IsFolder(game));
    const std::string archives = game + std::string(kArchiveFolderName);
    ASSERT_EQ(fs.CreateFolder(archives), 0);
    EXPECT_TRUE(std::filesystem::is_directory(gameOnDisk / "Archives"));
    EXPECT_GT(fs.FreeBytes(game), 0);
    {
        FolderLock lock;
        EXPECT_EQ(lock.Take(archives + "\\" + std::string(kLockFileName)), FolderLock::State::Held);
        EXPECT_TRUE(std::filesystem::exists(gameOnDisk / "Archives" / kLockFileName));
    }
    EXPECT_FALSE(std::filesystem::exists(gameOnDisk / "Archives" / kLockFileName));

    GameProcess process = StartProcess(game, "cmd.exe /c echo oui> partie.0");
    ASSERT_EQ(process.error, 0);
    ASSERT_TRUE(WaitForEnd(process));
    EXPECT_EQ(Contents(gameOnDisk / "partie.0").substr(0, 3), "oui");
    EXPECT_EQ(fs.ListFiles(game).names, std::vector<std::string>{"partie.0"});
}
#endif
