// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's trash, reached through Fs(). On Linux it is the freedesktop.org layout: the
// file in `Trash/files/NAME`, a note in `Trash/info/NAME.trashinfo` that tells the file
// manager where it came from. Windows' recycle bin keeps `$I…` notes beside its `$R…` files;
// moving a file there is left to the window layer (the core cannot name the original for it).
// Paths are Windows-1252 text, as everywhere in the core.
//
// Whether the program uses a trash at all is the window layer's call (HasTrash() in hooks.h);
// these functions are what its hook uses on Linux, and what takes a file back on every system.
#include "content.h"

#include <optional>
#include <string>

namespace core {

// Moves the file `path` into the trash of its own disk (the home trash on the home's disk, else
// the one at the top of its disk) as if `original` (a full path) had been deleted: the trash
// shows it under original's name and restores it there. Answers the path it has in the trash,
// or nothing when no trash can take it (none made for want of a data folder, a read-only or
// full disk); the file is then where it was, and nothing is left behind. Never waits nor
// retries beyond a bounded number of free names.
std::optional<std::string> MoveToDesktopTrash(const std::string& path, const std::string& original);

// Whether the trash of the file's disk is there, or can be made, on a disk that takes writes:
// what a deletion can say before it starts. The move itself may still find it full.
bool TrashCanTake(const std::string& path);

// A file of the trash that the program would use for `original`, under original's name or one
// the trash gave it beside (NAME.2 …), with its note, that holds `content`: where a move into
// the trash that a power cut ended already put these bytes.
std::optional<std::string> FoundInTrash(const std::string& original, const Content& content);

// The note the trash keeps for `trashed`, as a path (whether or not it exists); nothing for a
// path that lies in no trash's files folder.
std::optional<std::string> TrashNoteOf(const std::string& trashed);

// True when `trashed` is an ordinary file, by exactly this name, in the files folder of a trash
// the program would use for a file at `original`, and its note is there too: put back by the
// file manager or emptied since, it is not. A trash reached through a link is none.
bool IsInTrash(const std::string& trashed, const std::string& original);

// Takes a trashed file back to `target`, a name no file has, and removes its note. 0, or the
// error number: the file then stays in the trash with its note (EXDEV when `target` is on
// another disk, ENOENT when `trashed` is not in a trash). Once the file is back, a note that
// cannot be removed does not make it fail.
int TakeFromTrash(const std::string& trashed, const std::string& target);

} // namespace core
