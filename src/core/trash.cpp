// SPDX-License-Identifier: GPL-3.0-or-later
// What every system's trash shares: a file taken back takes its note along.
#include "trash.h"

#include "fs.h"
#include "names.h"

namespace core {

int TakeFromTrash(const std::string& trashed, const std::string& target) {
    const auto note = TrashNoteOf(trashed);
    if (!note || !IsInTrash(trashed, target)) {
        return kNotFoundError;
    }
    FileSystem& fs = Fs();
    if (const int error = fs.RenameNoReplace(trashed, target); error != 0) {
        return error;
    }
    // The file is back: what follows only tidies the trash.
    fs.SyncFolder(std::string(FolderPart(target)));
    fs.SyncFolder(std::string(FolderPart(trashed)));
    if (fs.Delete(*note) == 0) {
        fs.SyncFolder(std::string(FolderPart(*note)));
    }
    return 0;
}

} // namespace core
