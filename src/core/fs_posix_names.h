// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the POSIX file access finds a name on disk without regard to A-Z case, as the game's
// platform does: the folder parts and the last component in the case they have there.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace core::posix {

// The native path of a path in program text, or nothing when the text cannot be one (a lost
// character, which could reach a different file).
std::optional<std::string> NativePath(const std::string& text);
bool Exists(const std::string& native);
// A path cut after its last separator: the folder (with the separator, or empty for a bare
// name) and the last component. Trailing separators are not part of the component.
std::pair<std::string, std::string> SplitLast(const std::string& native);
// Every entry of `folder` whose name equals `leaf` without regard to A-Z case.
std::vector<std::string> EntriesLike(const std::string& folder, const std::string& leaf);
// While a folder is held (FileSystem::HoldListing), EntriesLike answers for it from one
// listing instead of reading it whole each time. `native` is the folder as on disk, ending in
// the separator. Holding the held folder again keeps it until as many releases; holding another
// replaces it.
void HoldFolder(const std::string& native);
void ReleaseFolder();
// This program changed a name in a folder, perhaps the held one: `gone` no longer stands,
// `added` does (either may be empty), unless `error` (returned) says the change failed, when
// the held listing is read again.
int NoteNameChanged(int error, const std::string& gone, const std::string& added);
// The path with its folder part in the case it has on disk and its last component as given.
std::string ResolveFolder(const std::string& native);
// Every entry of the folder of `resolved` (a path whose folder part is as on disk) whose name
// equals its last component without regard to A-Z case; the exact name first when it exists.
std::vector<std::string> VariantsOfResolved(const std::string& resolved);
std::vector<std::string> VariantsOf(const std::string& native);
// The path in the case it has on disk, component by component; a component that exists in
// no case stays as given, and so does everything below it.
std::string ResolveCase(const std::string& native);
// The native name of an existing entry, in whatever A-Z case it has on disk, or of the name
// itself when none exists; nothing when the name cannot be one.
std::optional<std::string> OnDisk(const std::string& ansi);
// After a file was put in place as `target`, removes the case variants of its name that were
// listed before and are other files. On a disk that folds case (FAT, exFAT, NTFS, a folder set
// to fold) a variant is the very file just written under another spelling, and its inode
// number may differ from the target's (a FUSE disk numbers names, not files): only a variant
// that the folder still lists beside the target's own name is another file.
void RemoveOtherVariants(const std::string& target, const std::vector<std::string>& before);

} // namespace core::posix
