// SPDX-License-Identifier: GPL-3.0-or-later
// A power cut keeps what was synced: a file's bytes once it was flushed, a name once its folder
// was synced. Everything else is as it was when the watch began.
#include "core/copier.h"
#include "core/program_state.h"
#include "core/undo.h"
#include "core/undo_store.h"
#include "fs_faults.h"

#include "disk_contents.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>

using namespace core;

namespace {

// Every file under a folder by its path relative to it, with its bytes; a folder ends in "/".
using Tree = std::map<std::string, std::string>;

// Reads the disk through std::filesystem and not through the file system under test, so it also
// works while that one refuses calls. Paths use "/" on every platform to match the literals in the
// cases, and folders get an entry of their own so that an empty one is seen.
Tree TreeOf(const std::filesystem::path& root) {
    Tree tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = std::filesystem::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            tree[path + "/"] = "";
        } else {
            tree[path] = Contents(entry.path());
        }
    }
    return tree;
}

// Raises a to z alone, by the 32 that parts the two cases in ASCII; accented bytes stay as they
// are, whatever the locale.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return text;
}

// Writes `bytes` from the start of an open file and closes it, flushed first or not.
void WriteAndClose(FileSystem& fs, FileHandle file, const std::string& bytes, bool flush) {
    // A failed write is recorded but does not end the function, so the file is still closed and no
    // handle is left over.
    EXPECT_EQ(fs.Write(file, bytes.data(), bytes.size()).error, 0);
    if (flush) {
        EXPECT_EQ(fs.Flush(file), 0);
    }
    EXPECT_EQ(fs.Close(file), 0);
}

void Create(FileSystem& fs, const std::string& path, const std::string& bytes, bool flush) {
    FileHandle file = kNoFile;
    // A failed ASSERT leaves only this function; the steps that called it go on.
    ASSERT_EQ(fs.CreateNew(path, file), 0);
    WriteAndClose(fs, file, bytes, flush);
}

// Writes over the old bytes from the start without asking for the file to be cut, so the new text
// should be at least as long as the old: the seven bytes of NOUVEAU cover the six of ancien.
void Rewrite(FileSystem& fs, const std::string& path, const std::string& bytes, bool flush) {
    FileHandle file = kNoFile;
    ASSERT_EQ(fs.Open(path, OpenMode::ReadWrite, file), 0);
    WriteAndClose(fs, file, bytes, flush);
}

class PowerCutTest : public ::testing::Test {
protected:
    // The folders before every run.
    void Lay() {
        // The cases share one folder, so whatever the last one left has to go first.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path() / "Archives");
        dir.write("Ville.007", "ancien");
        dir.write("savegame.0", "partie");
        dir.write("Archives/Pont.008", "pont");
    }
    Tree Laid() const {
        return {{"Archives/", ""},
                {"Archives/Pont.008", "pont"},
                {"Ville.007", "ancien"},
                {"savegame.0", "partie"}};
    }
    // Works on a copy of the tree, changes first and removals after. A removal takes out one exact
    // key, so a folder that goes needs its files named as well, and a key that is not there is
    // passed over silently.
    static Tree With(Tree tree, const Tree& changes, std::initializer_list<const char*> gone) {
        for (const auto& [path, bytes] : changes) {
            tree[path] = bytes;
        }
        for (const char* path : gone) {
            tree.erase(path);
        }
        return tree;
    }

    // Two savegames beside the laid folders: of a block and a few bytes, and of two blocks.
    void LayTwoSavegames() {
        Lay();
        dir.write("savegame.4", ville);
        dir.write("savegame.5", pont);
    }
    // Follows the folders for a power cut, which comes after `cutAfter` calls when given.
    void Watch(FaultyFileSystem& fs, std::optional<std::size_t> cutAfter) {
        fs.WatchForPowerCut({root});
        if (cutAfter) {
            fs.CutAfter(*cutAfter);
        }
    }

    TempFolder dir;
    const std::string root = dir.text();
    const std::string ville = std::string(kCopyBlockSize + 5, 'v');
    const std::string pont = std::string(2 * kCopyBlockSize, 'p');
};

} // namespace

// Runs each case on a fresh file system: lay the tree, start the watch, take the steps, cut,
// compare. Bytes and names are kept separately, and syncing a folder covers the names directly in
// it, not the folder's own name in its parent.
TEST_F(PowerCutTest, KeepsWhatWasSyncedAndNothingElse) {
    using Steps = std::function<void(FaultyFileSystem&)>;
    struct Case {
        const char* label;
        Steps steps;
        Tree after;
    };
    const Case cases[] = {
        {"created and flushed, its folder not synced",
         [&](FaultyFileSystem& fs) { Create(fs, root + "Neuf.009", "neuf", true); }, Laid()},
        {"created, flushed and its folder synced",
         [&](FaultyFileSystem& fs) {
             Create(fs, root + "Neuf.009", "neuf", true);
             EXPECT_EQ(fs.SyncFolder(root), 0);
         },
         With(Laid(), {{"Neuf.009", "neuf"}}, {})},
        {"created and its folder synced, never flushed",
         [&](FaultyFileSystem& fs) {
             // The name survives without its bytes: the file is there after the cut, but empty.
             Create(fs, root + "Neuf.009", "neuf", false);
             EXPECT_EQ(fs.SyncFolder(root), 0);
         },
         With(Laid(), {{"Neuf.009", ""}}, {})},
        {"rewritten, not flushed",
         [&](FaultyFileSystem& fs) { Rewrite(fs, root + "Ville.007", "NOUVEAU", false); }, Laid()},
        {"rewritten and flushed",
         [&](FaultyFileSystem& fs) { Rewrite(fs, root + "Ville.007", "NOUVEAU", true); },
         With(Laid(), {{"Ville.007", "NOUVEAU"}}, {})},
        {"renamed, its folder not synced",
         [&](FaultyFileSystem& fs) {
             EXPECT_EQ(fs.RenameNoReplace(root + "Ville.007", root + "Ville.010"), 0);
         },
         Laid()},
        {"renamed and its folder synced",
         [&](FaultyFileSystem& fs) {
             EXPECT_EQ(fs.RenameNoReplace(root + "Ville.007", root + "Ville.010"), 0);
             EXPECT_EQ(fs.SyncFolder(root), 0);
         },
         With(Laid(), {{"Ville.010", "ancien"}}, {"Ville.007"})},
        {"two names swapped, their folder not synced",
         [&](FaultyFileSystem& fs) {
             // At the end both names exist again, each leading to the other's file, so looking
             // only for missing or new names would find nothing to undo.
             EXPECT_EQ(fs.RenameNoReplace(root + "Ville.007", root + "x"), 0);
             EXPECT_EQ(fs.RenameNoReplace(root + "savegame.0", root + "Ville.007"), 0);
             EXPECT_EQ(fs.RenameNoReplace(root + "x", root + "savegame.0"), 0);
         },
         Laid()},
        {"rewritten, flushed and deleted, its folder not synced",
         [&](FaultyFileSystem& fs) {
             // The flush holds although the deletion is lost: the name comes back with NOUVEAU,
             // not with ancien.
             Rewrite(fs, root + "Ville.007", "NOUVEAU", true);
             EXPECT_EQ(fs.Delete(root + "Ville.007"), 0);
         },
         With(Laid(), {{"Ville.007", "NOUVEAU"}}, {})},
        {"deleted and its folder synced",
         [&](FaultyFileSystem& fs) {
             EXPECT_EQ(fs.Delete(root + "Ville.007"), 0);
             EXPECT_EQ(fs.SyncFolder(root), 0);
         },
         With(Laid(), {}, {"Ville.007"})},
        {"deleted and made again, never flushed",
         [&](FaultyFileSystem& fs) {
             // The synced name belongs to the second file, whose bytes were never flushed, so it
             // is empty and the old text does not return.
             EXPECT_EQ(fs.Delete(root + "Ville.007"), 0);
             Create(fs, root + "Ville.007", "autre", false);
             EXPECT_EQ(fs.SyncFolder(root), 0);
         },
         With(Laid(), {{"Ville.007", ""}}, {})},
        {"replaced by a flushed copy, its folder not synced",
         [&](FaultyFileSystem& fs) {
             // Flushing secures the copy's bytes but neither name: the temporary one disappears
             // and Ville.007 leads to the old file again.
             Create(fs, root + "copie.tmp", "NOUVEAU", true);
             EXPECT_EQ(fs.Replace(root + "copie.tmp", root + "Ville.007"), 0);
         },
         Laid()},
        {"a second name, its folder synced",
         [&](FaultyFileSystem& fs) {
             EXPECT_EQ(fs.HardLink(root + "Ville.007", root + "Ville.010"), 0);
             EXPECT_EQ(fs.SyncFolder(root), 0);
             // Both names lead to one file, so a flush through Ville.010 also shows under
             // Ville.007.
             Rewrite(fs, root + "Ville.010", "NOUVEAU", true);
         },
         With(Laid(), {{"Ville.007", "NOUVEAU"}, {"Ville.010", "NOUVEAU"}}, {})},
        {"a folder made and filled, only the folder synced",
         [&](FaultyFileSystem& fs) {
             EXPECT_EQ(fs.CreateFolder(root + "Neuf"), 0);
             Create(fs, root + "Neuf/a", "a", true);
             // This keeps the name "a" inside Neuf, but the name Neuf itself stands in the root,
             // which is not synced, so the folder is lost with all it holds.
             EXPECT_EQ(fs.SyncFolder(root + "Neuf"), 0);
         },
         Laid()},
        {"a folder made and filled, both folders synced",
         [&](FaultyFileSystem& fs) {
             EXPECT_EQ(fs.CreateFolder(root + "Neuf"), 0);
             Create(fs, root + "Neuf/a", "a", true);
             EXPECT_EQ(fs.SyncFolder(root + "Neuf"), 0);
             EXPECT_EQ(fs.SyncFolder(root), 0);
         },
         With(Laid(), {{"Neuf/", ""}, {"Neuf/a", "a"}}, {})},
        {"a folder emptied and removed, nothing synced",
         [&](FaultyFileSystem& fs) {
             EXPECT_EQ(fs.Delete(root + "Archives/Pont.008"), 0);
             EXPECT_EQ(fs.DeleteFolder(root + "Archives"), 0);
         },
         Laid()},
        {"a folder emptied and removed, only its parent synced",
         [&](FaultyFileSystem& fs) {
             EXPECT_EQ(fs.Delete(root + "Archives/Pont.008"), 0);
             EXPECT_EQ(fs.DeleteFolder(root + "Archives"), 0);
             // The parent's sync makes the removal of Archives last, and Pont.008 goes with it
             // although Archives itself was never synced.
             EXPECT_EQ(fs.SyncFolder(root), 0);
         },
         With(Laid(), {}, {"Archives/", "Archives/Pont.008"})},
        {"names given in another A-Z case",
         [&](FaultyFileSystem& fs) {
             // The root is raised too, so each part of the path has to be found without regard to
             // case. What exists keeps its spelling on the disk, Archives and Pont.008, and the
             // new file takes the one given here.
             Create(fs, Upper(root) + "ARCHIVES/Neuf.001", "neuf", true);
             EXPECT_EQ(fs.SyncFolder(Upper(root) + "archives/"), 0);
             Rewrite(fs, Upper(root) + "archives/PONT.008", "PONT", true);
         },
         With(Laid(), {{"Archives/Neuf.001", "neuf"}, {"Archives/Pont.008", "PONT"}}, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Lay();
        FaultyFileSystem fs;
        // Has to follow Lay(): the state at this moment is what unsynced changes fall back to.
        fs.WatchForPowerCut({root});
        c.steps(fs);
        fs.ApplyPowerCut();
        EXPECT_EQ(TreeOf(dir.path()), c.after);
        EXPECT_EQ(fs.OpenFiles(), 0u);
    }
}

// A file that keeps a name is the same file after the cut, and one left alone keeps its time;
// two names of one file are still one file.
TEST_F(PowerCutTest, KeptFilesStayTheSameFiles) {
    Lay();
    FileStamp untouched, rewritten;
    ASSERT_EQ(Fs().Stamp(root + "savegame.0", untouched), 0);
    ASSERT_EQ(Fs().Stamp(root + "Ville.007", rewritten), 0);
    FaultyFileSystem fs;
    fs.WatchForPowerCut({root});
    EXPECT_EQ(fs.HardLink(root + "Ville.007", root + "Ville.010"), 0);
    EXPECT_EQ(fs.SyncFolder(root), 0);
    Rewrite(fs, root + "Ville.010", "NOUVEAU", false); // lost: both names show "ancien"
    // Never synced, so the cut undoes it. The stamp compared below shows that savegame.0 is the
    // same file moved back and not a new one with the same bytes.
    EXPECT_EQ(fs.RenameNoReplace(root + "savegame.0", root + "savegame.1"), 0);
    fs.ApplyPowerCut();

    FileStamp stamp;
    ASSERT_EQ(Fs().Stamp(root + "savegame.0", stamp), 0);
    EXPECT_EQ(stamp, untouched);
    ASSERT_EQ(Fs().Stamp(root + "Ville.007", stamp), 0);
    // Only the identity is compared here: this file was written to and put back, so its time may
    // differ.
    EXPECT_EQ(stamp.identity, rewritten.identity);
    EXPECT_TRUE(std::filesystem::equivalent(dir.path() / "Ville.007", dir.path() / "Ville.010"));
    EXPECT_EQ(TreeOf(dir.path()), With(Laid(), {{"Ville.010", "ancien"}}, {}));
}

TEST_F(PowerCutTest, AfterTheCutEveryCallFailsAndDoesNothing) {
    Lay();
    FaultyFileSystem fs;
    fs.WatchForPowerCut({root});
    // The two calls are CreateNew and Write; the power is out once the second returns, before a
    // third is tried.
    fs.CutAfter(2);
    FileHandle file = kNoFile;
    ASSERT_EQ(fs.CreateNew(root + "Neuf.009", file), 0);
    EXPECT_EQ(fs.Write(file, "neuf", 4).error, 0);
    EXPECT_TRUE(fs.PowerCut());
    EXPECT_EQ(fs.Flush(file), kPowerCutError);
    // Closing reports the cut but still gives up the handle, as the count of open files shows.
    EXPECT_EQ(fs.Close(file), kPowerCutError);
    EXPECT_EQ(fs.OpenFiles(), 0u);
    EXPECT_EQ(fs.SyncFolder(root), kPowerCutError);
    EXPECT_EQ(fs.Delete(root + "Ville.007"), kPowerCutError);
    EXPECT_EQ(fs.CreateFolder(root + "Neuf"), kPowerCutError);
    // A look cannot return an error number, so it answers false although the file is on the disk.
    EXPECT_FALSE(fs.IsFile(root + "Ville.007"));
    EXPECT_EQ(fs.Calls().size(), 6u); // the looks are not recorded
    // The cut alone takes nothing back: the disk still shows the unflushed bytes until
    // ApplyPowerCut().
    EXPECT_EQ(TreeOf(dir.path()), With(Laid(), {{"Neuf.009", "neuf"}}, {}));

    fs.ApplyPowerCut(); // the new file's folder was never synced
    EXPECT_EQ(TreeOf(dir.path()), Laid());
    // Applying the cut also brings the power back, so the same object can be used again.
    EXPECT_FALSE(fs.PowerCut());
    EXPECT_TRUE(fs.IsFile(root + "Ville.007"));

    // With 0 the power is out at once, before any further call.
    fs.CutAfter(0);
    EXPECT_TRUE(fs.PowerCut());
    EXPECT_EQ(fs.Delete(root + "Ville.007"), kPowerCutError);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Ville.007"));
}

// The copier's flush and folder sync are what a cut keeps: cut after any of its calls, the
// target is the old file or the new one, and once the copy has returned it is the new one.
TEST_F(PowerCutTest, TheCopyIsOldOrNewAndOnceDoneNew) {
    const std::string bytes(3 * kCopyBlockSize + 5, 'n');
    CopyState copying;
    const auto copy = [&](std::optional<std::size_t> cutAfter) {
        copying = {};
        Lay();
        dir.write("savegame.4", bytes);
        FaultyFileSystem fs;
        Watch(fs, cutAfter);
        ScopedFileSystem installed(fs);
        const int error = CopyFileBlocks(root + "savegame.4", root + "Ville.007", 0, copying);
        fs.ApplyPowerCut();
        return std::pair(error, fs.Calls().size());
    };
    const Tree old = With(Laid(), {{"savegame.4", bytes}}, {});
    const Tree copied = With(old, {{"Ville.007", bytes}}, {});
    const auto done = copy(std::nullopt);
    ASSERT_EQ(done.first, 0);
    EXPECT_TRUE(TreeOf(dir.path()) == copied);
    ASSERT_GT(done.second, 8u);
    for (std::size_t cut = 0; cut <= done.second; ++cut) {
        SCOPED_TRACE(cut);
        const int error = copy(cut).first;
        const Tree tree = TreeOf(dir.path());
        EXPECT_TRUE(tree == old || tree == copied);
        // A cut in the copy is a failure it reports.
        EXPECT_EQ(tree == copied, error == 0 && !copying.CopyErrorFlag);
    }
}

// Copies whose folder syncs are left to their run are each old or new whatever the cut, and
// not on the disk until the run syncs the folder: a cut before that may take every new name
// back, and once the run's sync said so, none.
TEST_F(PowerCutTest, ARunOfCopiesIsOnTheDiskOnceItsFolderIsSynced) {
    CopyState copying;
    const auto run = [&](std::optional<std::size_t> cutAfter, bool sync) {
        copying = {};
        LayTwoSavegames();
        FaultyFileSystem fs;
        Watch(fs, cutAfter);
        ScopedFileSystem installed(fs);
        int error = 0;
        {
            FolderSyncs syncs(copying);
            error = CopyFileBlocks(root + "savegame.4", root + "Ville.007", 0, copying);
            if (error == 0) {
                error = CopyFileBlocks(root + "savegame.5", root + "Pont.008", 0, copying);
            }
            if (sync) {
                const int synced = syncs.Sync();
                error = error != 0 ? error : synced;
            }
        }
        fs.ApplyPowerCut();
        return std::pair(error, fs.Calls().size());
    };
    const Tree old = With(Laid(), {{"savegame.4", ville}, {"savegame.5", pont}}, {});
    const Tree oneCopied = With(old, {{"Ville.007", ville}}, {});
    const Tree copied = With(oneCopied, {{"Pont.008", pont}}, {});

    const auto unsynced = run(std::nullopt, false);
    ASSERT_EQ(unsynced.first, 0);
    run(unsynced.second, false); // the cut comes once both copies ended, their folder unsynced
    EXPECT_TRUE(TreeOf(dir.path()) == old);

    const auto done = run(std::nullopt, true);
    ASSERT_EQ(done.first, 0);
    EXPECT_TRUE(TreeOf(dir.path()) == copied);
    for (std::size_t cut = 0; cut <= done.second; ++cut) {
        SCOPED_TRACE(cut);
        const int error = run(cut, true).first;
        const Tree tree = TreeOf(dir.path());
        EXPECT_TRUE(tree == old || tree == oneCopied || tree == copied);
        EXPECT_EQ(tree == copied, error == 0 && !copying.CopyErrorFlag);
    }
}

// The record before the last goes without waiting on the disk: a cut that brings it back leaves
// it to the next start, which removes it. Whatever the cut, the start offers the undo of one of
// the two commands, and that undo takes back its own archive alone.
TEST_F(PowerCutTest, AnEarlierRecordACutBringsBackGoesAtTheNextStart) {
    ProgramState program;
    program.ProgramFolder = root;
    program.ArchiveFolder = root + "Archives" + root.back();
    const auto run = [&](std::optional<std::size_t> cutAfter) {
        Lay();
        dir.write("savegame.1", "suite");
        const auto archive = [&](UndoCommand command, const std::string& name,
                                 const std::string& source) {
            UndoRecording recording(program, command);
            Content written;
            if (recording.BeforeWrite(UndoPlace::ArchiveFolder, name, UndoPlace::GameFolder,
                                      source) &&
                CopyWholeFile(root + source, program.ArchiveFolder + name,
                              CopyPlacement::ReplaceEveryCase, program, &written) == 0) {
                recording.Wrote(UndoPlace::ArchiveFolder, name, written);
            }
        };
        archive(UndoCommand::Archiving, "Partie.001", "savegame.0");
        FaultyFileSystem fs;
        Watch(fs, cutAfter);
        {
            ScopedFileSystem installed(fs);
            archive(UndoCommand::AutomaticArchiving, "Suite.002", "savegame.1");
        }
        fs.ApplyPowerCut();
        return fs.Calls().size();
    };
    const Tree first =
        With(Laid(), {{"savegame.1", "suite"}, {"Archives/Partie.001", "partie"}}, {});
    const std::size_t calls = run(std::nullopt);
    for (std::size_t cut = 0; cut <= calls; ++cut) {
        SCOPED_TRACE(cut);
        run(cut);
        CompleteUndoRecord(program);
        EXPECT_FALSE(std::filesystem::exists(RecordFolder(program, kOldSuffix)));
        const auto offered = RecordedCommand(program);
        ASSERT_TRUE(offered);
        Tree before = *offered == UndoCommand::AutomaticArchiving
                          ? first
                          : With(first, {}, {"Archives/Partie.001"});
        // A record a cut ended before it was finished proves nothing of what is there now: the
        // undo then leaves the archive as it is, and says so.
        const UndoTakenBack done = TakeBack(program);
        for (const auto& left : done.leftAlone) {
            EXPECT_EQ(left.name, "Suite.002");
            EXPECT_EQ(left.reason, UndoLeftAlone::Reason::Unproven);
            before["Archives/Suite.002"] = "suite";
        }
        Tree tree = TreeOf(dir.path());
        std::erase_if(tree, [](const auto& file) {
            return file.first.starts_with("Archives/" + std::string(kUndoFolderName));
        });
        EXPECT_TRUE(tree == before);
    }
}

// Copies made together are each old or new whatever the cut, never a part of their bytes: each
// takes its target's place only once on the disk. Once every one is placed and the run's sync
// said so, all are new.
TEST_F(PowerCutTest, CopiesMadeTogetherAreEachOldOrNew) {
    const auto run = [&](std::optional<std::size_t> cutAfter) {
        LayTwoSavegames();
        FaultyFileSystem fs;
        Watch(fs, cutAfter);
        ScopedFileSystem installed(fs);
        CopyState copying;
        std::vector<RunCopy> copies = {{root + "savegame.4", root + "Ville.007"},
                                       {root + "savegame.5", root + "Pont.008"}};
        bool done = false;
        {
            FolderSyncs syncs(copying);
            CopyWholeFiles(copies, CopyPlacement::ReplaceEveryCase, copying,
                           [](std::size_t) { return Placing::Place; });
            done = syncs.Sync() == 0 && copies[0].placed && copies[1].placed;
        }
        fs.ApplyPowerCut();
        return std::pair(done, fs.Calls().size());
    };
    const Tree old = With(Laid(), {{"savegame.4", ville}, {"savegame.5", pont}}, {});
    const Tree copied = With(old, {{"Ville.007", ville}, {"Pont.008", pont}}, {});
    const auto clean = run(std::nullopt);
    ASSERT_TRUE(clean.first);
    EXPECT_TRUE(TreeOf(dir.path()) == copied);
    for (std::size_t cut = 0; cut <= clean.second; ++cut) {
        SCOPED_TRACE(cut);
        const bool done = run(cut).first;
        Tree tree = TreeOf(dir.path());
        // Copies the cut left beside their targets are the next start's to remove.
        std::erase_if(tree, [](const auto& file) { return IsCopierTemporary(file.first); });
        const auto at = [](const Tree& t, const char* name) {
            const auto file = t.find(name);
            return file == t.end() ? std::optional<std::string>() : file->second;
        };
        for (const char* name : {"Ville.007", "Pont.008"}) { // replaced, and new
            EXPECT_TRUE(at(tree, name) == at(old, name) || at(tree, name) == at(copied, name))
                << name;
        }
        for (const auto& file : tree) {
            EXPECT_EQ(copied.count(file.first), 1u) << file.first; // nothing else
        }
        EXPECT_TRUE(!done || tree == copied);
    }
}
