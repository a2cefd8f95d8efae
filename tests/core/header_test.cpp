// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/header.h"
#include "core/hooks.h"
#include "fs_faults.h"

#include "renumbered_text.h"
#include "savegame_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace core;

namespace {

// A game folder with its Archives.
class HeaderTest : public ::testing::Test {
protected:
    // A header of the scene `scene` and save number bytes `low`, `high`, followed by `tail`.
    static std::string Save(const std::string& scene, unsigned char low, unsigned char high,
                            const std::string& tail = {}) {
        // The shift binds tighter than the or, so low 0x39 and high 0x05 give 0x0539, which is
        // 1337.
        return SavegameBytes(scene, static_cast<std::uint16_t>(low | high << 8), tail);
    }

    // Reads through the standard library, not the installed FileSystem, so injected faults don't
    // touch it. Binary mode keeps line ends as they are on disk, and a file that cannot be opened
    // reads as empty.
    std::string Contents(const std::string& name) const {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The framework builds a new fixture for each test, so no two tests share this folder. Tests
    // that loop over cases reusing the same archive names make a TempFolder per case instead.
    TempFolder dir;
    const CopyState copying;
};

} // namespace

// Each case is written over the same savegame.3 and read back. The number is text padded to at
// least three digits: 7 gives "007", 256 stays "256" and 65535 takes five.
TEST_F(HeaderTest, ReadsSceneAndNumber) {
    const std::string fifty(50, 'x');
    struct Case {
        const char* label;
        std::string bytes;
        std::string description;
        std::string number;
        bool tooShort = false;
    };
    // The description ends at the first NUL or after 50 bytes, so the Y's behind fifty x's must
    // not show up. The explicit length 6 keeps the text after a leading NUL in the input. The
    // number's high byte is at offset 76, so a file of 76 bytes is one byte too short to have a
    // header.
    const Case cases[] = {
        {"plain", Save("Ville", 0x07, 0x00), "Ville", "007"},
        {"high byte", Save("Ville", 0x00, 0x01), "Ville", "256"},
        {"largest", Save("Ville", 0xFF, 0xFF), "Ville", "65535"},
        {"no NUL in 50", Save(fifty + "YYYYYYYYYYYYYYYYYYYYYYYYY", 45, 0), fifty, "045"},
        {"NUL at 0", Save(std::string("\0Ville", 6), 0x39, 0x05), "", "1337"},
        {"folding",
         Save("\x82\x88\x89\x8A|\x83\x84\x85\x86\xA0|\x87|\x81\x96\x97\xA3|"
              "\x93\x94\x95\xA2|\x8B\x8C\x8D\xA1",
              1, 0),
         "eeee|aaaaa|c|uuuu|oooo|iiii", "001"},
        {"capitals unchanged", Save("\x90t\xE9 \x80", 1, 0), "\x90t\xE9 \x80", "001"},
        {"game data behind", Save("Ville", 7, 0, std::string(5000, '\x82')), "Ville", "007"},
        {"76 bytes", Save("Ville", 7, 0).substr(0, 76), "", "caller's", true},
        {"empty", "", "", "caller's", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        dir.write("savegame.3", c.bytes);
        // Both start with values no file holds. The description must be replaced in every case,
        // even by an empty text, while a file that is too short must leave the caller's number
        // standing.
        std::string description = "stale";
        std::string number = "caller's";
        // A file that is too short is no read error: the result is still 0, and LacksSaveHeader is
        // what tells it from a savegame with an empty scene.
        EXPECT_EQ(ReadSaveHeader(dir.text() + "savegame.3", description, number), 0);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(LacksSaveHeader(dir.text() + "savegame.3"), c.tooShort);
    }
}

TEST_F(HeaderTest, ReadingAMissingFileGivesItsErrorNumber) {
    std::string description = "stale";
    std::string number = "042";
    // The error number comes back as the result. The description is cleared all the same, and the
    // number keeps what the caller had.
    EXPECT_EQ(ReadSaveHeader(dir.text() + "savegame.9", description, number), ENOENT);
    EXPECT_EQ(description, "");
    EXPECT_EQ(number, "042");
    EXPECT_FALSE(LacksSaveHeader(dir.text() + "savegame.9")); // its users say why
}

TEST_F(HeaderTest, RenumberingRewritesTwoBytesAndTheExtension) {
    struct Case {
        std::uint16_t number;
        const char* name;
        unsigned char low, high;
    };
    // The low byte comes first: 1000 is 0x03E8, stored as E8 03. Its extension grows to four
    // digits, while 12 is padded to 012.
    const Case cases[] = {{12, "Le pont.012", 0x0C, 0x00}, {1000, "Le pont.1000", 0xE8, 0x03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder archives;
        // The literal is split after \xE9 because a hex escape takes every hex digit that follows,
        // and the next letter, e, is one.
        const std::string game = Save("Le pont", 3, 0,
                                      "donn\xE9"
                                      "es du jeu");
        archives.write("Le pont.003", game);
        const Renumbered renumbered =
            RenumberArchive(archives.text() + "Le pont.003", c.number, copying);
        // "Le pont." is eight characters long, so what remains is the extension, "012" or "1000".
        EXPECT_EQ(renumbered.number, std::string(c.name).substr(8));
        EXPECT_EQ(ProblemOf(renumbered), "");
        EXPECT_FALSE(std::filesystem::exists(archives.path() / "Le pont.003"));
        std::ifstream in(archives.path() / c.name, std::ios::binary);
        // The expected file is the old one with bytes 75 and 76 changed, so a scene or game data
        // altered on the way would fail the comparison.
        std::string expected = game;
        expected[75] = static_cast<char>(c.low);
        expected[76] = static_cast<char>(c.high);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    }
}

// The extension already says 012 but the header holds 3. The bytes must still be rewritten, and
// the archive's own name must not count as taken.
TEST_F(HeaderTest, RenumberingToItsOwnNumberKeepsTheName) {
    dir.write("Le pont.012", Save("Le pont", 3, 0));
    const Renumbered renumbered = RenumberArchive(dir.text() + "Le pont.012", 12, copying);
    EXPECT_EQ(renumbered.number, "012");
    EXPECT_EQ(ProblemOf(renumbered), "");
    EXPECT_EQ(Contents("Le pont.012"), Save("Le pont", 12, 0));
}

// A backup made with hard links (or a snapshot) shares the archive's bytes: renumbering puts a
// new file in its place and the backup keeps what it had.
TEST_F(HeaderTest, RenumberingLeavesAnArchivesOtherNamesAsTheyWere) {
    // The first case changes the name, the second changes just the number inside.
    const struct {
        const char* name;
        const char* renumbered;
    } cases[] = {{"Le pont.003", "Le pont.012"}, {"Le pont.012", "Le pont.012"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder archives;
        const TempFolder backup;
        const std::string old = Save("Le pont", 3, 0, "partie");
        archives.write(c.name, old);
        // Both names now lead to the same bytes, so a write made in place would show in the backup
        // too.
        std::filesystem::create_hard_link(archives.path() / c.name, backup.path() / c.name);
        const Renumbered result = RenumberArchive(archives.text() + c.name, 12, copying);
        EXPECT_EQ(result.number, "012");
        EXPECT_EQ(ProblemOf(result), "");
        std::ifstream renumbered(archives.path() / c.renumbered, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(renumbered), {}),
                  Save("Le pont", 12, 0, "partie"));
        // The old name may remain just where it is also the new one, as in the second case.
        EXPECT_EQ(std::filesystem::exists(archives.path() / c.name),
                  std::string(c.name) == c.renumbered);
        std::ifstream kept(backup.path() / c.name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old);
    }
}

TEST_F(HeaderTest, RenumberingLeavesAShortOrMissingArchiveAlone) {
    // Cut to 76 bytes, the file has the number's low byte but lacks the high one.
    dir.write("Le pont.003", Save("Le pont", 3, 0).substr(0, 76));
    const Renumbered shortHeader = RenumberArchive(dir.text() + "Le pont.003", 12, copying);
    EXPECT_EQ(shortHeader.number, "");
    EXPECT_EQ(ProblemOf(shortHeader), "");
    EXPECT_EQ(Contents("Le pont.003"), Save("Le pont", 3, 0).substr(0, 76));

    // Both archives give back an empty number. The problem text tells them apart: none for a short
    // header, the open error for a missing file.
    const Renumbered missing = RenumberArchive(dir.text() + "Absent.003", 12, copying);
    EXPECT_EQ(missing.number, "");
    EXPECT_EQ(ProblemOf(missing), "open failed " + std::to_string(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Absent.012"));
}

TEST_F(HeaderTest, RenumberingNeverReplacesAnotherFile) {
    // The other file differs only in A-Z case: on the game's platform it is the same name.
    for (const char* other : {"Le pont.012", "LE PONT.012"}) {
        SCOPED_TRACE(other);
        TempFolder archives;
        archives.write("Le pont.003", Save("Le pont", 3, 0));
        archives.write(other, "autre");
        const Renumbered renumbered = RenumberArchive(archives.text() + "Le pont.003", 12, copying);
        EXPECT_EQ(renumbered.number, "");
        // The message gives the name that was wanted, not the spelling found on disk, so LE
        // PONT.012 yields the same text.
        EXPECT_EQ(ProblemOf(renumbered), "name taken Le pont.012");
        std::ifstream kept(archives.path() / "Le pont.003", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), Save("Le pont", 3, 0));
        std::ifstream untouched(archives.path() / other, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), {}), "autre");
    }
}

TEST_F(HeaderTest, AFailedRenameWritesTheOldNumberBack) {
    // The name is free when checked; the rename then fails, as when a file appears meanwhile.
    dir.write("Le pont.003", Save("Le pont", 3, 0));
    // The archive is on disk before the faults are installed. fs is declared before the scope that
    // installs it, so it is destroyed after that scope ends.
    FaultyFileSystem fs;
    fs.Inject(
        Fault::Error(FsOperation::RenameNoReplace, dir.text() + "Le pont.003", kFileExistsError));
    ScopedFileSystem installed(fs);
    const Renumbered renumbered = RenumberArchive(dir.text() + "Le pont.003", 12, copying);
    EXPECT_EQ(renumbered.number, "");
    EXPECT_EQ(ProblemOf(renumbered), "name taken Le pont.012");
    // The old number, 3, must be in the file again. Otherwise an archive still named .003 would
    // hold 12.
    EXPECT_EQ(Contents("Le pont.003"), Save("Le pont", 3, 0));
}

TEST_F(HeaderTest, AFailedOrShortWriteChangesNothing) {
    struct Case {
        const char* label;
        Fault fault;
    };
    // Three cases fail at the write and one at the open. They differ in the problem reported: a
    // failed open gives its error number, a failed or partial write gives "not modified".
    const Case cases[] = {
        {"error", Fault::Error(FsOperation::Write, "", EIO, 1)},
        {"nothing written", Fault::ShortWrite("", 0, 1)},
        {"one byte of two", Fault::ShortWrite("", 1, 1)},
        {"read-only", Fault::Error(FsOperation::Open, "", EACCES)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder archives;
        archives.write("Le pont.003", Save("Le pont", 3, 0));
        FaultyFileSystem fs;
        fs.Inject(c.fault);
        ScopedFileSystem installed(fs);
        const Renumbered renumbered = RenumberArchive(archives.text() + "Le pont.003", 12, copying);
        EXPECT_EQ(renumbered.number, "");
        std::ifstream kept(archives.path() / "Le pont.003", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), Save("Le pont", 3, 0));
        EXPECT_FALSE(std::filesystem::exists(archives.path() / "Le pont.012"));
        EXPECT_EQ(ProblemOf(renumbered), c.fault.operation == FsOperation::Open
                                             ? "open failed " + std::to_string(EACCES)
                                             : "not modified");
        // Every file opened was closed.
        int opened = 0, closed = 0;
        // A failed open yields no handle to close, so it is left out of the count. Each comparison
        // adds 0 or 1.
        for (const auto& call : fs.Calls()) {
            opened += call.operation == FsOperation::Open && call.error == 0;
            closed += call.operation == FsOperation::Close;
        }
        EXPECT_EQ(opened, closed);
    }
}

// The check before a renumbering follows the run in its order: a name that an archive renamed
// earlier gives up is free for a later one, one that a later archive still holds is not.
TEST_F(HeaderTest, TheCheckOfARenumberingFollowsItsOrder) {
    struct Case {
        const char* label;
        std::vector<std::string> others; // files beside the archives; a trailing '/': a folder
        std::vector<ArchiveRenumbering> run;
        std::vector<std::pair<std::string, std::string>> obstacles; // archive, taken by
    };
    // Order decides. With A.002 going to 3 first, A.002 is free when A.001 wants it; the other way
    // round A.001 is blocked. In a swap just the first archive is reported, since the second finds
    // A.001 given up. A name held in another case is reported as it is spelled on disk, such as
    // a.001 for A.001.
    const Case cases[] = {
        {"all free", {}, {{"A.004", 1}, {"B.010", 2}}, {}},
        {"own name kept", {}, {{"A.004", 4}}, {}},
        {"freed earlier in the run", {}, {{"A.002", 3}, {"A.001", 2}}, {}},
        {"held by an archive renamed later",
         {},
         {{"A.001", 2}, {"A.002", 3}},
         {{"A.001", "A.002"}}},
        {"a swap", {}, {{"A.001", 2}, {"A.002", 1}}, {{"A.001", "A.002"}}},
        {"a case twin outside the run", {"a.001"}, {{"A.004", 1}}, {{"A.004", "a.001"}}},
        {"a folder", {"A.001/"}, {{"A.004", 1}}, {{"A.004", "A.001"}}},
        {"taken earlier in the run in another case",
         {},
         {{"A.004", 1}, {"a.007", 1}},
         {{"a.007", "a.001"}}},
#ifndef _WIN32 // two names for one file there
        {"a twin of an archive renamed earlier still holds the name",
         {"a.002"},
         {{"A.002", 3}, {"A.001", 2}},
         {{"A.001", "a.002"}}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder archives;
        for (const auto& archive : c.run) {
            // All archives hold the number 9 whatever their extension, so the expected obstacles
            // follow from the file names and not from the headers.
            archives.write(archive.fileName, Save("A", 9, 0));
        }
        for (const auto& other : c.others) {
            if (other.ends_with('/')) {
                // Five characters are the name without its slash: "A.001/" makes the folder A.001.
                // A longer folder name in the table would be cut.
                std::filesystem::create_directory(archives.path() / other.substr(0, 5));
            } else {
                archives.write(other, "autre");
            }
        }
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& obstacle : CheckRenumbering(archives.text(), c.run)) {
            // Every archive of the run exists and can be opened here, so a name that is taken is
            // the sole kind of obstacle expected.
            EXPECT_EQ(obstacle.openError, 0);
            found.emplace_back(obstacle.fileName, obstacle.takenBy);
        }
        EXPECT_EQ(found, c.obstacles);
    }
}

TEST_F(HeaderTest, TheCheckOfARenumberingOpensEachArchiveForWritingAndChangesNothing) {
    for (const char* name : {"A.001", "B.002", "C.003"}) {
        dir.write(name, Save(name, 7, 0));
    }
    dir.write("absent.006", "autre");
    FaultyFileSystem fs;
    // B.002 exists but refuses to open, while Absent.003 was not created at all. The check must go
    // on past both and still reach C.003.
    fs.Inject(Fault::Error(FsOperation::Open, dir.text() + "B.002", EACCES));
    ScopedFileSystem installed(fs);
    const auto obstacles =
        CheckRenumbering(dir.text(), {{"A.001", 4}, {"B.002", 5}, {"Absent.003", 6}, {"C.003", 1}});
    // Stops the test here if the count is wrong, before the entries are indexed. A.001 and C.003
    // have free targets and give no entry.
    ASSERT_EQ(obstacles.size(), 2u);
    EXPECT_EQ(obstacles[0].fileName, "B.002");
    EXPECT_EQ(obstacles[0].openError, EACCES);
    // B.005 is free, so the open error stands alone.
    EXPECT_EQ(obstacles[0].takenBy, "");
    // Vanished, and its new name taken: both are known.
    EXPECT_EQ(obstacles[1].fileName, "Absent.003");
    EXPECT_EQ(obstacles[1].openError, ENOENT);
    EXPECT_EQ(obstacles[1].newName, "Absent.006");
    EXPECT_EQ(obstacles[1].takenBy, "absent.006");
    for (const char* name : {"A.001", "B.002", "C.003"}) {
        EXPECT_EQ(Contents(name), Save(name, 7, 0));
    }
    EXPECT_EQ(fs.OpenFiles(), 0u);
    // A write, rename or delete among the recorded calls would mean that the check had begun the
    // renumbering itself.
    for (const auto& call : fs.Calls()) {
        EXPECT_TRUE(call.operation == FsOperation::Open || call.operation == FsOperation::Close);
    }
}
