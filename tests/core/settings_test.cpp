// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/names.h"
#include "core/settings.h"
#include "fs_faults.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>

using namespace core;

namespace {

// Checks that a folder's settings survive a write and read, that odd or unreadable text counts as
// off, and that a failed write changes nothing. The tests work in a temporary folder and judge the
// result from outside the core, by the raw bytes and the number of entries left there. For the
// failures, a faulty file system is installed while the core is called.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts the entries directly in the folder, subfolders and hidden files included, so a leftover
// temporary copy shows up as one too many.
std::size_t FileCount(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

} // namespace

TEST(FolderSettings, AreOffUntilWrittenAndReadBackAsWritten) {
    TempFolder dir;
    // Starts as on, so the read has to turn it off itself; a missing file is no error.
    FolderSettings settings{true};
    EXPECT_EQ(ReadFolderSettings(dir.text(), settings), 0);
    EXPECT_FALSE(settings.automaticArchiving);
    EXPECT_EQ(FileCount(dir.path()), 0u); // reading makes no file

    // Goes both ways, so a write must replace an earlier file, and `settings` still holds the
    // opposite value before the second and third reads.
    for (const bool on : {true, false, true}) {
        ASSERT_EQ(WriteFolderSettings(dir.text(), {on}), 0);
        EXPECT_EQ(ReadFolderSettings(dir.text(), settings), 0);
        EXPECT_EQ(settings.automaticArchiving, on);
    }
    // One file, the hidden one, and no copy left beside it.
    EXPECT_EQ(FileCount(dir.path()), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / kSettingsFileName));
}

TEST(FolderSettings, ReadLinesTheyKnowAndLeaveTheRest) {
    struct Case {
        const char* text;
        bool on;
    };
    // The match is exact, in case and leading spaces too, while a CRLF ending or a missing last
    // newline is accepted. When the line is repeated the last one wins: "oui" then "non" gives
    // off.
    for (const auto& [text, on] : std::initializer_list<Case>{
             {"archivage-automatique=oui\n", true},
             {"archivage-automatique=oui", true},
             {"couleur=bleu\r\narchivage-automatique=oui\r\n", true},
             {"archivage-automatique=oui\narchivage-automatique=non\n", false},
             {"archivage-automatique=OUI\n", false},
             {" archivage-automatique=oui\n", false},
             {"", false},
         }) {
        TempFolder dir;
        dir.write(std::string(kSettingsFileName), text);
        FolderSettings settings;
        EXPECT_EQ(ReadFolderSettings(dir.text(), settings), 0) << text;
        EXPECT_EQ(settings.automaticArchiving, on) << text;
    }
}

TEST(FolderSettings, AnUnreadableFileIsSaidAndCountsAsOff) {
    TempFolder dir;
    dir.write(std::string(kSettingsFileName), "archivage-automatique=oui\n");
    FaultyFileSystem fs;
    fs.Inject(Fault::Error(FsOperation::Read, "", EIO));
    const ScopedFileSystem installed(fs);
    FolderSettings settings;
    EXPECT_EQ(ReadFolderSettings(dir.text(), settings), EIO);
    EXPECT_FALSE(settings.automaticArchiving);
    EXPECT_EQ(fs.OpenFiles(), 0u);
}

// A fault at any step of a write leaves the old choice in place, whole, and no stray file.
TEST(FolderSettings, AFailedWriteLeavesTheOldOne) {
    for (const FsOperation operation :
         {FsOperation::CreateNew, FsOperation::Write, FsOperation::Flush, FsOperation::Close,
          FsOperation::Replace}) {
        TempFolder dir;
        // Written before the faults are installed, so there is an old file to lose.
        ASSERT_EQ(WriteFolderSettings(dir.text(), {true}), 0);
        const std::string before = Contents(dir.path() / kSettingsFileName);
        FaultyFileSystem fs;
        fs.Inject(Fault::Error(operation, dir.text(), ENOSPC, 1));
        {
            const ScopedFileSystem installed(fs);
            EXPECT_EQ(WriteFolderSettings(dir.text(), {false}), ENOSPC)
                << static_cast<int>(operation);
        }
        // Compares the bytes, so even a partly overwritten file fails.
        EXPECT_EQ(Contents(dir.path() / kSettingsFileName), before);
        EXPECT_EQ(FileCount(dir.path()), 1u) << static_cast<int>(operation);
        EXPECT_EQ(fs.OpenFiles(), 0u);
    }
}

// A write cut short is no write.
TEST(FolderSettings, AShortWriteIsAFailure) {
    TempFolder dir;
    FaultyFileSystem fs;
    fs.Inject(Fault::ShortWrite(dir.text(), 3, 1));
    {
        const ScopedFileSystem installed(fs);
        EXPECT_NE(WriteFolderSettings(dir.text(), {true}), 0);
    }
    // No settings existed before, so neither a truncated file nor a temporary one may remain.
    EXPECT_EQ(FileCount(dir.path()), 0u);
}
