// SPDX-License-Identifier: GPL-3.0-or-later
// The recycle bin: `X:\$Recycle.Bin\<user>\$R<id><ext>` beside its note `$I<id><ext>`. The
// core never moves a file there (the window layer does, through the shell); it only knows a
// trashed file by its place, to take it back.
#include "trash.h"

#include "fs.h"
#include "names.h"
#include "text.h"

#include <string_view>

namespace core {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, start.size()), start);
}

// The folder a folder part (ending in a separator) lies in, and its own name.
std::string_view ParentOf(std::string_view folder) {
    return FolderPart(folder.substr(0, folder.size() - 1));
}
std::string_view NameOf(std::string_view folder) {
    return FileNamePart(folder.substr(0, folder.size() - 1));
}

} // namespace

std::optional<std::string> MoveToDesktopTrash(const std::string&, const std::string&) {
    return std::nullopt;
}

// The recycle bin names its files itself: a move that a power cut ended is not found again.
std::optional<std::string> FoundInTrash(const std::string&, const Content&) {
    return std::nullopt;
}

// Every fixed drive has its recycle bin; the shell says at the move whether it took the file.
bool TrashCanTake(const std::string&) {
    return true;
}

std::optional<std::string> TrashNoteOf(const std::string& trashed) {
    const std::string_view name = FileNamePart(trashed);
    const std::string_view user = FolderPart(trashed);
    if (name.size() <= 2 || !StartsWithIgnoringCase(name, "$R") || user.size() < 2) {
        return std::nullopt;
    }
    const std::string_view bin = ParentOf(user);
    if (bin.size() < 2 || !EqualsIgnoringAsciiCase(NameOf(bin), "$Recycle.Bin")) {
        return std::nullopt;
    }
    return std::string(user) + "$I" + std::string(name.substr(2));
}

// The system matches names without regard to case: a name names one file only. Only the bin
// of the original's own drive, which is where the shell puts its files.
bool IsInTrash(const std::string& trashed, const std::string& original) {
    const auto note = TrashNoteOf(trashed);
    const bool sameDrive =
        original.size() >= 3 && original[1] == ':' &&
        StartsWithIgnoringCase(trashed, original.substr(0, 3) + "$Recycle.Bin\\");
    return note && sameDrive && Fs().KindOf(trashed) == EntryKind::File &&
           Fs().KindOf(*note) == EntryKind::File;
}

} // namespace core
