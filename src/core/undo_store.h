// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record's folders inside the archive folder: where they are, reading and writing the
// record file, removing a record, and setting aside whatever in their place cannot be used.
// Only real folders inside the archive folder are ever used: nothing is followed through a
// link, and nothing is deleted that a clean-up cannot account for. The folders and the run of
// copies come from the program's state that each call is given.
#include "fs.h"
#include "program_state.h"
#include "undo_record.h"

#include <optional>
#include <string>
#include <string_view>

namespace core {

// The record being made, and the previous one while the new one takes its place.
inline constexpr std::string_view kNewSuffix = "-nouvelle";
inline constexpr std::string_view kOldSuffix = "-ancienne";
inline constexpr std::string_view kJournalName = "journal";
inline constexpr std::string_view kRecordName = "releve";

std::string RecordFolder(const ProgramState& program, std::string_view suffix = {});
std::string Inside(const std::string& folder, std::string_view name);
const std::string& FolderOf(const ProgramState& program, UndoPlace place);

// Puts on the disk the names of a folder, or of the folder holding `path`; 0 or the error.
int SyncFolderOf(const std::string& path);
int SyncFolder(const std::string& folder);

// Writes `text` at the end of an open file and puts it on the disk; 0 or the error number.
int WriteThrough(FileHandle file, std::string_view text);

// Writes the record file of `folder` whole: beside it, then moved over it.
bool WriteRecordFile(const std::string& folder, UndoCommand command,
                     const std::vector<UndoEntry>& entries);

enum class RecordRead { Missing, Read, Unreadable, TooLarge };
// Reads a record or journal file, refusing one larger than any command can make.
RecordRead ReadRecordFile(const ProgramState& program, const std::string& path,
                          UndoRecordText& record);

// Removes a record folder with every copy in it; false when anything stays. The only copies of
// old bytes it kept are sheltered first, and noticed. Without `synced`, the removal is left to
// the disk's own time: for a folder that the next start removes again should a power cut bring
// it back.
bool RemoveRecordFolder(const ProgramState& program, const std::string& folder,
                        UndoNotices& notices, bool synced = true);

// Renames `path` (a folder, a link, anything) aside within the archive folder, never deleting
// anything, and notices it once with `why`; false when it could not be moved.
bool SetAside(const ProgramState& program, const std::string& path, UndoNotice::Why why,
              UndoNotices& notices);

// The set-aside folder of the archive folder, without the separator at its end.
std::string SetAsideFolder(const ProgramState& program);

// Moves `kept` into the set-aside folder under its own name `name` (or a free variant of it),
// or, with `leave`, gives it a second name there (a copy across disks) and leaves it where it
// is. The path it has there, or nothing when it could not go.
std::optional<std::string> SetAsideFile(const ProgramState& program, const std::string& kept,
                                        const std::string& name, bool leave = false);

// Removes the record folder, or sets it aside when something in it stays.
void DropRecordFolder(const ProgramState& program, const std::string& folder, UndoNotices& notices,
                      bool synced = true);

// Whether an ordinary file or a link has exactly this name: a case twin is another file.
bool ExactlyThere(const std::string& path);

// The new record, complete, takes the place of the previous one. Each step leaves folders from
// which CompleteUndoRecord goes on after a crash.
bool TakePlace(const ProgramState& program, UndoNotices& notices);

} // namespace core
