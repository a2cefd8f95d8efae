// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of the last command that changed files, and taking that command back. The record
// lives in a folder of its own inside the archive folder (a folder is never listed as an
// archive); it keeps the old bytes of every file the command replaced or deleted, and the old
// name and save number bytes of every archive it renumbered. A file deleted into the desktop's
// trash is not kept: the record holds where it went. Names in it are relative to the
// game folder or to the archive folder, so a game folder moved since still undoes.
#include "fs.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class UndoCommand { Archiving, Deletion, Export, Reindexing };

// The folder a recorded name belongs to.
enum class UndoPlace { GameFolder, ArchiveFolder };

// The record's folder inside the archive folder.
inline constexpr std::string_view kUndoFolderName = ".annulation";

// One change of a command as the record holds it.
struct UndoEntry {
    enum class Kind { Write, Delete, Trash, Renumber };
    // An old file and the name of its kept copy in the record.
    struct Kept {
        std::string name;
        std::string copy;
    };
    Kind kind = Kind::Write;
    UndoPlace place = UndoPlace::GameFolder;
    // The name the command left the file under: written, deleted, or the renumbered name.
    std::string name;
    // Write: every case variant of the name that was there before; Delete: the file.
    std::vector<Kept> olds;
    // Trash: the path the file has in the trash; empty when the move was not seen to end.
    std::string trashed;
    // Renumber: the archive's name and save number bytes before.
    std::string oldName;
    std::array<unsigned char, 2> bytes{};
    // After the command: the stamp of the file at `name`, none when there was none.
    std::optional<FileStamp> left;
};

// What one command changes, recorded as it goes. Every Before... call puts the record of one
// change on the disk before the command makes it. It answers false when that could not be
// done, after an error box naming the file: the command then leaves that file alone and stops.
// A command that recorded nothing keeps the previous record.
class UndoRecording {
public:
    explicit UndoRecording(UndoCommand command);
    // Finishes the record if the command did not (an error ended it).
    ~UndoRecording();
    UndoRecording(const UndoRecording&) = delete;
    UndoRecording& operator=(const UndoRecording&) = delete;

    // Before `name` is written by a copy that replaces every A-Z case variant of it.
    bool BeforeWrite(UndoPlace place, const std::string& name);
    // Deletes `name`: into the desktop's trash where there is one for it, else after keeping
    // its bytes. Stopped when the record could not be made (the file is left alone).
    enum class Deletion { Done, Failed, Stopped };
    Deletion Delete(UndoPlace place, const std::string& name);
    // Before an archive's save number bytes are rewritten and it is renamed `newName`.
    bool BeforeRenumber(const std::string& name, const std::string& newName);

    // After the command: stamps every file it left, and the record takes the place of the
    // previous one, whose copies are then removed.
    void Finish();

private:
    bool Begin(const std::string& name);
    bool Append(UndoEntry entry, const std::string& name);
    bool Refuse(const std::string& name);
    bool BeforeDelete(UndoPlace place, const std::string& name);
    // Moves the file to the trash, its entry on the disk first; nothing when there is no trash
    // for it, else whether it went.
    std::optional<bool> Trash(UndoPlace place, const std::string& name);

    UndoCommand command_;
    std::string folder_; // the record being made; empty until the first change
    FileHandle journal_ = kNoFile;
    std::vector<UndoEntry> entries_;
    int kept_ = 0;
    bool refused_ = false;
    bool finished_ = false;
};

// The command that the record takes back, if there is a complete record.
std::optional<UndoCommand> RecordedCommand();

// Completes the record of a command that a crash ended (the files as they are now are what it
// left), and removes what a crash left of an earlier record. At start-up.
void CompleteUndoRecord();

// Takes the recorded command back, then removes the record. A file changed since the command,
// and a name another file took since, are left as they are: their names are returned.
std::vector<std::string> TakeBack();

} // namespace core
