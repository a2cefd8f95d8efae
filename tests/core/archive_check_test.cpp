// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive_check.h"
#include "core/header.h"
#include "core/names.h"
#include "core/undo.h"
#include "fs_faults.h"

#include "disk_contents.h"
#include "platform_errors.h"
#include "savegame_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

using namespace core;

namespace {

using Check = ArchiveCheck;

// Game data of `size` bytes that differs from `seed` to `seed`.
std::string Data(std::size_t size, char seed) {
    std::string data(size, seed);
    data.back() = static_cast<char>(seed + 1);
    return data;
}

// The archive folder with one case of each kind among good archives, and what the program
// keeps there for itself.
void WriteEveryCase(const TempFolder& dir) {
    dir.write("Le village.001", SavegameBytes("Le village", 1, Data(3000, 'a')));
    dir.write("Le pont.345", SavegameBytes("Le pont", 345, Data(10, 'b')));
    dir.write("Court.005", "trop court");
    dir.write("Chateau.099", SavegameBytes("Chateau", 98, Data(500, 'c')));
    dir.write("La crypte.044", SavegameBytes("La crypte", 44, Data(700, 'd')));
    dir.write("Le donjon.044", SavegameBytes("Le donjon", 44, Data(700, 'd')));
    // A copy, and two archives of one header and one size that differ only further on.
    dir.write("Ville.007", SavegameBytes("Ville", 7, Data(2000, 'e')));
    dir.write("Ville (copie).007", SavegameBytes("Ville", 7, Data(2000, 'e')));
    dir.write("Tour.020", SavegameBytes("Tour", 20, Data(900, 'f')));
    dir.write("Tour bis.020", SavegameBytes("Tour", 20, Data(900, 'g')));
    // One header, two sizes: never read whole.
    dir.write("Moulin.030", SavegameBytes("Moulin", 30, Data(100, 'h')));
    dir.write("Moulin long.030", SavegameBytes("Moulin", 30, Data(4000, 'h')));
    dir.write("LISEZMOI", "Mes archives");
    dir.write("Ville.0123456", SavegameBytes("Ville", 7, Data(2000, 'e')));
    // The program's own: the lock, the settings, the undo record and the old versions set aside.
    dir.write(std::string(kLockFileName), "1234");
    dir.write(std::string(kSettingsFileName), "archivage-automatique=oui\n");
    std::filesystem::create_directories(dir.path() / kUndoFolderName / "copies");
    dir.write(std::filesystem::path(kUndoFolderName) / "releve", "Archivage");
    std::filesystem::create_directory(dir.path() / kSetAsideFolderName);
    dir.write(std::filesystem::path(kSetAsideFolderName) / "Ville.007", "ancien");
}

const auto kGoOn = [](ArchiveCheckRound, std::size_t, std::size_t) { return true; };

} // namespace

TEST(ArchiveCheckTest, FindsEveryKindOfCaseOnce) {
    TempFolder dir;
    WriteEveryCase(dir);
    const auto before = FilesBelow(dir.path());
    FaultyFileSystem fs;
    ScopedFileSystem installed(fs);

    const auto check = CheckArchives(dir.text(), kGoOn);

    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->folderError, 0);
    EXPECT_EQ(check->fileCount, 14u);
    EXPECT_EQ(check->tooShort, (std::vector<Check::ShortFile>{{"Court.005", 10}}));
    EXPECT_EQ(check->misnumbered, (std::vector<Check::Misnumbered>{{"Chateau.099", 98}}));
    EXPECT_EQ(check->sharedNumbers,
              (std::vector<Check::SharedNumber>{{7, {"Ville (copie).007", "Ville.007"}},
                                                {20, {"Tour bis.020", "Tour.020"}},
                                                {30, {"Moulin long.030", "Moulin.030"}},
                                                {44, {"La crypte.044", "Le donjon.044"}}}));
    EXPECT_EQ(check->sameContent,
              (std::vector<std::vector<std::string>>{{"Ville (copie).007", "Ville.007"}}));
    EXPECT_EQ(check->notArchives, (std::vector<std::string>{"LISEZMOI", "Ville.0123456"}));
    EXPECT_TRUE(check->unreadable.empty());
    EXPECT_FALSE(check->NothingToReport());

    // Only the four archives that share a size and a header with another are read past it;
    // nothing is opened for writing, and every file is closed again.
    std::set<std::string> readWhole;
    for (const FsCall& call : fs.Calls()) {
        EXPECT_NE(call.operation, FsOperation::Write);
        if (call.operation == FsOperation::Read && call.bytes > kHeaderSize) {
            readWhole.insert(std::string(FileNamePart(call.path)));
        }
    }
    EXPECT_EQ(readWhole, (std::set<std::string>{"Ville.007", "Ville (copie).007", "Tour.020",
                                                "Tour bis.020"}));
    EXPECT_EQ(fs.OpenFiles(), 0u);
    EXPECT_EQ(FilesBelow(dir.path()), before);
}

TEST(ArchiveCheckTest, AFolderOfGoodArchivesHasNothingToReport) {
    TempFolder dir;
    dir.write("Le village.001", SavegameBytes("Le village", 1, Data(3000, 'a')));
    dir.write("La crypte.1024", SavegameBytes("La crypte", 1024, Data(3000, 'a')));
    dir.write("Ville.7", SavegameBytes("Ville", 7));
    dir.write(std::string(kLockFileName), "1234");
    dir.write(std::string(kSettingsFileName), "archivage-automatique=oui\n");
    std::filesystem::create_directory(dir.path() / kUndoFolderName);
    dir.write(std::filesystem::path(kUndoFolderName) / "releve", "Archivage");

    const auto check = CheckArchives(dir.text(), kGoOn);

    ASSERT_TRUE(check.has_value());
    EXPECT_TRUE(check->NothingToReport());
    EXPECT_EQ(check->fileCount, 3u);
    EXPECT_TRUE(CheckArchives(TempFolder().text(), kGoOn)->NothingToReport());
}

// A file that does not open or read is said with its error, and the check goes on; a folder
// that cannot be read is said alone.
TEST(ArchiveCheckTest, SaysWhatCouldNotBeRead) {
    TempFolder dir;
    WriteEveryCase(dir);
    FaultyFileSystem fs;
    fs.Inject(Fault::Error(FsOperation::Open, dir.text() + "Le village.001", EACCES));
    // The copy's header reads; the rest of it does not.
    Fault rest = Fault::Error(FsOperation::Read, dir.text() + "Ville (copie).007", EIO);
    rest.skip = 1;
    fs.Inject(rest);
    ScopedFileSystem installed(fs);

    const auto check = CheckArchives(dir.text(), kGoOn);

    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->unreadable, (std::vector<Check::Unreadable>{{"Le village.001", EACCES},
                                                                 {"Ville (copie).007", EIO}}));
    EXPECT_TRUE(check->sameContent.empty());
    EXPECT_EQ(check->tooShort.size(), 1u);
    EXPECT_EQ(fs.OpenFiles(), 0u);

    const auto missing = CheckArchives(dir.text() + "absent/", kGoOn);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->folderError, kFolderMissing);
    EXPECT_FALSE(missing->NothingToReport());
}

// The progress goes through both rounds file by file, and asking to stop in either ends the
// check with nothing to show.
TEST(ArchiveCheckTest, ReportsProgressAndStopsWhenAsked) {
    TempFolder dir;
    WriteEveryCase(dir);
    struct Step {
        ArchiveCheckRound round;
        std::size_t done;
        std::size_t total;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> steps;
    const auto record = [&](ArchiveCheckRound round, std::size_t done, std::size_t total) {
        steps.push_back({round, done, total});
        return true;
    };
    ASSERT_TRUE(CheckArchives(dir.text(), record).has_value());
    std::vector<Step> expected;
    // Only names of the archive form have a header to read.
    for (std::size_t i = 0; i < 12; ++i) {
        expected.push_back({ArchiveCheckRound::Headers, i, 12});
    }
    for (std::size_t i = 0; i < 4; ++i) {
        expected.push_back({ArchiveCheckRound::Contents, i, 4});
    }
    EXPECT_EQ(steps, expected);

    for (const std::size_t stopAt : {0u, 10u, 14u}) {
        std::size_t calls = 0;
        const auto check =
            CheckArchives(dir.text(), [&](ArchiveCheckRound, std::size_t, std::size_t) {
                return calls++ != stopAt;
            });
        EXPECT_FALSE(check.has_value());
        EXPECT_EQ(calls, stopAt + 1); // nothing more once stopped
    }
}
