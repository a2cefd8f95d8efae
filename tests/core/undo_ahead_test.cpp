// SPDX-License-Identifier: GPL-3.0-or-later
// New files recorded ahead of their writes: the undo takes back what the command wrote, and
// only that, also when another hand took a name between the record and the write.
#include "core/content.h"
#include "core/copier.h"
#include "core/program_state.h"
#include "core/text.h"
#include "core/undo.h"

#include "disk_contents.h"
#include "savegame_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace core;

namespace {

// The program's folders in `game`, its archive folder made.
ProgramState ProgramIn(const TempFolder& game) {
    std::filesystem::create_directory(game.path() / "Archives");
    ProgramState program;
    program.ProgramFolder = game.text();
    program.ArchiveFolder = game.text() + "Archives" + (game.text().back());
    return program;
}

TEST(UndoAhead, TheUndoTakesBackWhatWasWrittenAndNothingElse) {
    TempFolder game;
    ProgramState program = ProgramIn(game);
    const std::string ville = SavegameBytes("Ville", 7, "ville");
    const std::string pont = SavegameBytes("Pont", 8, "pont");
    game.write("savegame.0", ville);
    game.write("savegame.1", pont);
    game.write("savegame.2", SavegameBytes("Tour", 9, "tour"));
    const auto archive = [&](const std::string& name) { return game.path() / "Archives" / name; };
    {
        UndoRecording recording(program, UndoCommand::AutomaticArchiving);
        ASSERT_TRUE(recording.BeforeNewWrites(
            {{UndoPlace::ArchiveFolder, "Ville.007", UndoPlace::GameFolder, "savegame.0"},
             {UndoPlace::ArchiveFolder, "Pont.008", UndoPlace::GameFolder, "savegame.1"},
             {UndoPlace::ArchiveFolder, "Tour.009", UndoPlace::GameFolder, "savegame.2"}}));
        const auto write = [&](const std::string& name, const std::string& source) {
            ASSERT_TRUE(recording.BeforeWrite(UndoPlace::ArchiveFolder, name, UndoPlace::GameFolder,
                                              source));
            ASSERT_EQ(CopyWholeFile(program.ProgramFolder + source, program.ArchiveFolder + name,
                                    CopyPlacement::ReplaceEveryCase, program),
                      0);
        };
        write("Ville.007", "savegame.0");
        // Another hand makes two of the names meanwhile: one the command writes over, one it
        // leaves alone.
        game.write("Archives/PONT.008", "d'une autre main");
        write("Pont.008", "savegame.1");
        game.write("Archives/Tour.009", "d'une autre main aussi");
        recording.Finish();
        ASSERT_TRUE(recording.TakeNotices().empty());
    }
    // One file a name, in whatever case the disk keeps it.
    const auto folded = [&] {
        std::map<std::string, std::string> files; // folded name -> bytes
        for (const auto& name : NamesIn(game.path() / "Archives")) {
            std::string key = name;
            std::transform(key.begin(), key.end(), key.begin(), FoldAsciiCase);
            EXPECT_TRUE(files.emplace(key, Contents(archive(name))).second) << name;
        }
        return files;
    };
    EXPECT_EQ(folded(),
              (std::map<std::string, std::string>{{"ville.007", ville},
                                                  {"pont.008", pont},
                                                  {"tour.009", "d'une autre main aussi"}}));

    const UndoTakenBack done = TakeBack(program);
    EXPECT_TRUE(done.leftAlone.empty());
    EXPECT_EQ(done.removed, 2); // the two copies
    EXPECT_EQ(done.putBack, 1); // PONT.008, the other hand's
    EXPECT_EQ(folded(),
              (std::map<std::string, std::string>{{"pont.008", "d'une autre main"},
                                                  {"tour.009", "d'une autre main aussi"}}));
}

// What the copy wrote is what the record notes, hashed on the way, not what the file holds when
// the command ends: bytes another hand wrote in between are never the undo's to remove. A copy
// that gives no hash is read at the end.
TEST(UndoAhead, TheRecordNotesWhatTheCopyWroteNotWhatCameAfter) {
    TempFolder game;
    ProgramState program = ProgramIn(game);
    game.write("savegame.0", SavegameBytes("Ville", 7, "ville"));
    game.write("savegame.1", SavegameBytes("Pont", 8, "pont"));
    {
        UndoRecording recording(program, UndoCommand::Archiving);
        const auto write = [&](const std::string& name, const std::string& source, bool hashed) {
            ASSERT_TRUE(recording.BeforeWrite(UndoPlace::ArchiveFolder, name, UndoPlace::GameFolder,
                                              source));
            Content written{-1, 0, 0};
            ASSERT_EQ(CopyWholeFile(program.ProgramFolder + source, program.ArchiveFolder + name,
                                    CopyPlacement::ReplaceEveryCase, program,
                                    hashed ? &written : nullptr),
                      0);
            if (hashed) {
                EXPECT_EQ(written, ContentOf(program.ArchiveFolder + name));
                recording.Wrote(UndoPlace::ArchiveFolder, name, written);
            }
        };
        write("Ville.007", "savegame.0", true);
        write("Pont.008", "savegame.1", true);
        write("Tour.009", "savegame.1", false);
        game.write("Archives/Pont.008", "d'une autre main");
        recording.Finish();
        ASSERT_TRUE(recording.TakeNotices().empty());
    }
    const UndoTakenBack done = TakeBack(program);
    ASSERT_EQ(done.leftAlone.size(), 1u);
    EXPECT_EQ(done.leftAlone[0].name, "Pont.008");
    EXPECT_EQ(done.leftAlone[0].reason, UndoLeftAlone::Reason::Changed);
    EXPECT_EQ(done.removed, 2);
    EXPECT_EQ(NamesIn(game.path() / "Archives"), (std::set<std::string>{"Pont.008"}));
    EXPECT_EQ(Contents(game.path() / "Archives" / "Pont.008"), "d'une autre main");
}

// A name the command writes twice comes back as it was before the first write: each write's
// record notes what that write left, and the undo takes the writes back newest first. Bytes
// another hand wrote between them come back, and stay.
TEST(UndoAhead, ANameWrittenTwiceComesBackAsBeforeTheFirstWrite) {
    struct Case {
        const char* label;
        const char* second; // the name of the second write
        bool between;       // another hand writes between the two
    };
    for (const Case c :
         {Case{"the same name", "Ville.007", false}, Case{"another case of it", "VILLE.007", false},
          Case{"another hand between", "Ville.007", true}}) {
        SCOPED_TRACE(c.label);
        TempFolder game;
        ProgramState program = ProgramIn(game);
        game.write("savegame.0", SavegameBytes("Ville", 7, "ville"));
        game.write("savegame.1", SavegameBytes("Ville", 7, "une autre ville"));
        {
            UndoRecording recording(program, UndoCommand::Archiving);
            const auto write = [&](const std::string& name, const std::string& source) {
                ASSERT_TRUE(recording.BeforeWrite(UndoPlace::ArchiveFolder, name,
                                                  UndoPlace::GameFolder, source));
                Content written;
                ASSERT_EQ(CopyWholeFile(program.ProgramFolder + source,
                                        program.ArchiveFolder + name,
                                        CopyPlacement::ReplaceEveryCase, program, &written),
                          0);
                recording.Wrote(UndoPlace::ArchiveFolder, name, written);
            };
            write("Ville.007", "savegame.0");
            if (c.between) {
                game.write("Archives/Ville.007", "d'une autre main");
            }
            write(c.second, "savegame.1");
            recording.Finish();
            ASSERT_TRUE(recording.TakeNotices().empty());
        }
        const UndoTakenBack done = TakeBack(program);
        if (c.between) {
            ASSERT_EQ(done.leftAlone.size(), 1u);
            EXPECT_EQ(done.leftAlone[0].reason, UndoLeftAlone::Reason::Changed);
            EXPECT_EQ(NamesIn(game.path() / "Archives"), (std::set<std::string>{"Ville.007"}));
            EXPECT_EQ(Contents(game.path() / "Archives" / "Ville.007"), "d'une autre main");
        } else {
            EXPECT_TRUE(done.leftAlone.empty());
            EXPECT_EQ(NamesIn(game.path() / "Archives"), std::set<std::string>{});
        }
    }
}

} // namespace
