// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of the last command that changed files, and taking that command back. The record
// lives in a folder of its own inside the archive folder (a folder is never listed as an
// archive); it keeps the old bytes of every file the command replaced or deleted, and the old
// name, save number bytes and date of every archive it renumbered. A file deleted into the
// desktop's trash is not kept: the record holds where it went. Names in it are relative to the
// game folder or to the archive folder, and every file is known by its content (size and hash),
// so a game folder moved or copied elsewhere since still undoes.
//
// Old bytes are never deleted unless they were put back: what the undo cannot put back goes to
// the desktop's trash, or to a folder of its own in the archive folder that no command empties.
#include "content.h"
#include "fs.h"
#include "program_state.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// AutomaticArchiving: the archiving of what was new after a game, with no one asked.
enum class UndoCommand { Archiving, Deletion, Export, Reindexing, AutomaticArchiving };

// The folder a recorded name belongs to.
enum class UndoPlace { GameFolder, ArchiveFolder };

// The record's folder inside the archive folder.
inline constexpr std::string_view kUndoFolderName = ".annulation";
// Where old bytes that could not be put back stay when there is no trash for them.
inline constexpr std::string_view kSetAsideFolderName = "Anciennes versions";

struct UndoEntry;

// Where the only copy of old bytes went when the record that kept them was removed: a full
// path in the trash or in the set-aside folder.
struct ShelteredCopy {
    std::string oldName;
    std::string at;
    bool inTrash = false;
};

// What the record keeping has to tell the user, for the window to say, in the order it came.
struct UndoNotice {
    enum class Kind {
        FolderHeldElsewhere, // another program works on the game folder: the command stops
        NotKept,    // the old bytes of `path` (a name) cannot be kept: the command stops there
        Unreadable, // `path` (a name) cannot be read to be kept: it is left as it is
        OpenFailed, // `path` does not open, `error`: it is left as it is
        Unfinished, // the record in `path` is finished at the next start
        SetAside,   // the record `path` was moved whole, `why`, to `aside`
        Sheltered,  // a record that went kept the only copies of `sheltered`
    };
    // Why a record was set aside.
    enum class Why { NotEmptied, Link, NotAFolder, TooLarge, Unreadable };
    Kind kind;
    std::string path{};
    int error = 0;
    Why why = Why::NotEmptied;
    std::string aside{};
    std::vector<ShelteredCopy> sheltered{};
};
using UndoNotices = std::vector<UndoNotice>;

// What one command changes, recorded as it goes. Every Before... call puts the record of one
// change on the disk before the command makes it. It answers false when that could not be
// done, with a notice naming the file: the command then leaves that file alone and stops.
// A command that recorded nothing keeps the previous record. `program` gives the folders and
// the lock, and marks the run of copies while the record reads or deletes.
class UndoRecording {
public:
    UndoRecording(ProgramState& program, UndoCommand command);
    // Finishes the record if the command did not (an error ended it).
    ~UndoRecording();
    UndoRecording(const UndoRecording&) = delete;
    UndoRecording& operator=(const UndoRecording&) = delete;

    // Before `name` is written by a copy of `source` that replaces every A-Z case variant of
    // it. The undo removes the copy only while its source still has the same content.
    bool BeforeWrite(UndoPlace place, const std::string& name, UndoPlace sourcePlace,
                     const std::string& source);
    // Before several new files are written, none of whose names stands yet in any A-Z case:
    // all recorded at once, with one write of the journal. A BeforeWrite of one of them later,
    // its name still free then, finds it recorded already. False when the record could not be
    // made, as for BeforeWrite.
    struct NewWrite {
        UndoPlace place;
        std::string name;
        UndoPlace sourcePlace;
        std::string source;
    };
    bool BeforeNewWrites(const std::vector<NewWrite>& writes);
    // After the copy a BeforeWrite recorded: what it wrote, hashed on the way, which the record
    // notes as what that write left, without reading the file again. Should another hand
    // rewrite the file before the command ends, the undo finds it changed and leaves it; should
    // the command write it again, the undo takes the second write back, then the first.
    void Wrote(UndoPlace place, const std::string& name, const Content& content);
    // Deletes `name`: into the trash of its disk where there is one for it, else into the
    // set-aside folder, else after keeping its bytes in the record. Stopped when the record
    // could not be made (the file is left alone).
    enum class Deletion { Done, Failed, Stopped };
    Deletion Delete(UndoPlace place, const std::string& name);
    // Before archives' save number bytes are rewritten and each is renamed `newName`: all
    // recorded at once. An archive that cannot be read is noticed and left alone, and the
    // others go on: only a record that cannot be written stops the command. Whether each one
    // was recorded, in order.
    struct Renaming {
        std::string name;
        std::string newName;
    };
    std::vector<bool> BeforeRenumbers(const std::vector<Renaming>& renamings);

    // After the command: notes what every file it touched now holds, and the record takes the
    // place of the previous one, whose copies are then removed.
    void Finish();

    // What the calls so far have to tell the user, once.
    UndoNotices TakeNotices();

    // The command turned out to be another (an export that stopped after archiving first is
    // an archiving): the record is named after what was done.
    void Rename(UndoCommand command) { command_ = command; }

private:
    // Starts the record, its first entries (`lines`) on the disk with its heading.
    bool Begin(const std::string& name, std::string_view lines = {});
    bool Append(UndoEntry entry, const std::string& name);
    std::optional<UndoEntry> RenumberEntry(const std::string& name, const std::string& newName);
    bool Refuse(const std::string& name);
    bool KeepOld(const std::string& path, std::string& copy, Content& content);
    bool BeforeDelete(UndoPlace place, const std::string& name);
    std::optional<bool>
    MoveAway(UndoPlace place, const std::string& name,
             const std::function<std::optional<std::string>(const std::string&)>& move);

    ProgramState& program_;
    UndoCommand command_;
    std::string folder_; // the record being made; empty until the first change
    FileHandle journal_ = kNoFile;
    std::vector<UndoEntry> entries_;
    // Indexes in entries_ of the new files recorded ahead, not written yet.
    std::vector<std::size_t> ahead_;
    UndoNotices notices_;
    int kept_ = 0;
    bool refused_ = false;
    bool finished_ = false;
};

// The command that the record takes back, if there is a usable record.
std::optional<UndoCommand> RecordedCommand(const ProgramState& program);

// Puts what a crash or another hand left in the record's folders in order: completes the record
// of a command that a crash ended (only what can be proven: nothing is stamped as it is now),
// removes an older record, and sets aside whole, never deleting, a record that cannot be read,
// used or removed (a link in a record folder's place, a record too large for any command, a
// leftover its clean-up cannot remove). What was set aside is noticed once. At start-up and
// before every command.
UndoNotices CompleteUndoRecord(const ProgramState& program);

// A file the undo did not put back as it was before the command, and why.
struct UndoLeftAlone {
    enum class Reason {
        Changed,    // it changed since the command
        NameTaken,  // another file has its name since
        Unproven,   // the record was not finished: what is there now may not be the command's
        KeptLost,   // its kept old bytes are gone or altered since, outside the program
        NotInTrash, // it left the trash since (emptied, or put back by hand)
        OnlyCopy,   // what the command wrote is the last copy of its bytes: kept, not removed
        Gone,       // what the command made is no longer under its name: nothing to remove
        Failed,     // a step failed: the undo stays offered for it
    };
    std::string name;
    Reason reason = Reason::Changed;
    // Where its old bytes are now: a full path in the trash or in the set-aside folder, or
    // empty (nothing kept, or still in the record when the step failed).
    std::string oldBytesAt;
    bool inTrash = false;
    int error = 0; // Failed: the operating system's error number
};

struct UndoTakenBack {
    std::optional<UndoCommand> command; // the command taken back, when its record was read
    int putBack = 0; // files back as they were before the command (or found so already)
    int removed = 0; // files the command made, gone again
    std::vector<UndoLeftAlone> leftAlone;
    UndoNotices notices;
};

// Takes the recorded command back. Entries that could not be done stay in the record, which is
// then still offered; otherwise the record is removed. `progress` hears how many of the
// record's entries are taken so far (0 first) and of how many.
UndoTakenBack TakeBack(const ProgramState& program,
                       const std::function<void(std::size_t, std::size_t)>& progress = {});

} // namespace core
