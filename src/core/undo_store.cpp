// SPDX-License-Identifier: GPL-3.0-or-later
#include "undo_store.h"

#include "copier.h"
#include "hooks.h"
#include "names.h"
#include "program_state.h"

#include <algorithm>

namespace core {
namespace {

constexpr std::string_view kRecordTemporaryName = "releve.tmp";
constexpr std::string_view kSetAsideSuffix = "-ecartee-";
constexpr int kSetAsideAttempts = 1000;

// No command makes more changes than there are savegame slots or files in the archive folder,
// and no line of the record is longer than this.
constexpr std::int64_t kLongestLine = 16 * 1024;

std::int64_t LargestRecordFor(std::size_t entries) {
    return static_cast<std::int64_t>(entries + 2) * kLongestLine;
}

std::string WithoutSeparator(std::string path) {
    while (path.size() > 1 && path.back() == kSeparator) {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string RecordFolder(std::string_view suffix) {
    std::string folder = Program.ArchiveFolder;
    folder += kUndoFolderName;
    folder += suffix;
    return folder;
}

std::string Inside(const std::string& folder, std::string_view name) {
    return folder + kSeparator + std::string(name);
}

const std::string& FolderOf(UndoPlace place) {
    return place == UndoPlace::GameFolder ? Program.ProgramFolder : Program.ArchiveFolder;
}

int SyncFolder(const std::string& folder) {
    return Fs().SyncFolder(WithoutSeparator(folder));
}

int SyncFolderOf(const std::string& path) {
    return SyncFolder(std::string(FolderPart(WithoutSeparator(path))));
}

int WriteThrough(FileHandle file, std::string_view text) {
    FileSystem& fs = Fs();
    const Transfer written = fs.Write(file, text.data(), text.size());
    if (written.error != 0) {
        return written.error;
    }
    return written.bytes < text.size() ? kDiskFullError : fs.Flush(file);
}

bool WriteRecordFile(const std::string& folder, UndoCommand command,
                     const std::vector<UndoEntry>& entries) {
    FileSystem& fs = Fs();
    const std::string temporary = Inside(folder, kRecordTemporaryName);
    if (fs.KindOf(temporary) == EntryKind::File) {
        fs.Delete(temporary);
    }
    FileHandle file = kNoFile;
    if (fs.CreateNew(temporary, file) != 0) {
        return false;
    }
    const int error = WriteThrough(file, RecordText(command, entries));
    if (fs.Close(file) != 0 || error != 0) {
        fs.Delete(temporary);
        return false;
    }
    if (fs.ReplaceExact(temporary, Inside(folder, kRecordName)) != 0) {
        fs.Delete(temporary);
        return false;
    }
    return SyncFolder(folder) == 0;
}

RecordRead ReadRecordFile(const std::string& path, UndoRecordText& record) {
    FileSystem& fs = Fs();
    if (fs.KindOf(path) == EntryKind::None) {
        return RecordRead::Missing;
    }
    FileHandle file = kNoFile;
    if (fs.KindOf(path) != EntryKind::File || fs.Open(path, OpenMode::Read, file) != 0) {
        return RecordRead::Unreadable;
    }
    FileGuard guard(fs, file);
    std::int64_t size = 0;
    if (fs.Size(file, size) != 0 || size < 0) {
        return RecordRead::Unreadable;
    }
    // The archive folder is listed only for a record longer than any command on savegames.
    std::size_t most = kSlotCount;
    if (size > LargestRecordFor(most)) {
        most = std::max(most, fs.ListFiles(Program.ArchiveFolder).names.size());
        if (size > LargestRecordFor(most)) {
            return RecordRead::TooLarge;
        }
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    const Transfer read = fs.Read(file, text.data(), text.size());
    if (read.error != 0 || guard.Close() != 0) {
        return RecordRead::Unreadable;
    }
    text.resize(read.bytes);
    record = ParseRecord(text);
    if (record.entries.size() > most &&
        record.entries.size() > fs.ListFiles(Program.ArchiveFolder).names.size()) {
        return RecordRead::TooLarge;
    }
    return RecordRead::Read;
}

bool RemoveRecordFolder(const std::string& folder) {
    FileSystem& fs = Fs();
    if (fs.KindOf(folder) != EntryKind::Folder) {
        return false; // never through a link
    }
    for (const auto& name : fs.ListFiles(folder).names) {
        DeleteWhileYielding(Inside(folder, name)); // a kept copy may be the last of a large file
    }
    SyncFolder(folder);
    if (fs.DeleteFolder(folder) != 0) {
        return false;
    }
    SyncFolderOf(folder);
    return true;
}

bool SetAside(const std::string& path, const std::string& why) {
    FileSystem& fs = Fs();
    for (int attempt = 1; attempt <= kSetAsideAttempts; ++attempt) {
        const std::string aside =
            RecordFolder(std::string(kSetAsideSuffix) + std::to_string(attempt));
        if (fs.KindOf(aside) != EntryKind::None) {
            continue;
        }
        const int error = fs.RenameNoReplace(path, aside);
        if (error == kFileExistsError) {
            continue;
        }
        if (error != 0) {
            break;
        }
        SyncFolderOf(path);
        ShowMessage(MessageKind::Warning,
                    "L'enregistrement de l'annulation <" + path + "> " + why +
                        ".\n\rIl a \xE9t\xE9 mis de c\xF4t\xE9 sans rien effacer, sous <" + aside +
                        ">.\n\rLes commandes continuent avec un nouvel enregistrement.",
                    static_cast<MessageButtons>(MessageButton::Ok));
        return true;
    }
    return false;
}

bool ExactlyThere(const std::string& path) {
    const EntryKind kind = Fs().KindOf(path);
    return kind != EntryKind::None && kind != EntryKind::Folder;
}

void DropRecordFolder(const std::string& folder) {
    if (!RemoveRecordFolder(folder) && Fs().KindOf(folder) != EntryKind::None) {
        SetAside(folder, "n'a pas pu \xEAtre vid\xE9");
    }
}

namespace {

// What stands under a record folder's name and is no folder of the program's own (a link, a
// file, a pipe) is never followed: it is set aside; false when it is still in the way.
bool ClearedOfStrangers(const std::string& folder) {
    const EntryKind kind = Fs().KindOf(folder);
    if (kind == EntryKind::None || kind == EntryKind::Folder) {
        return true;
    }
    return SetAside(folder, kind == EntryKind::Link ? "est un lien, qui n'est pas suivi"
                                                    : "n'est pas un dossier");
}

} // namespace

bool TakePlace() {
    FileSystem& fs = Fs();
    const std::string current = RecordFolder();
    const std::string previous = RecordFolder(kOldSuffix);
    if (fs.KindOf(previous) != EntryKind::None) {
        DropRecordFolder(previous);
        if (fs.KindOf(previous) != EntryKind::None) {
            return false;
        }
    }
    if (fs.KindOf(current) != EntryKind::None &&
        (fs.RenameNoReplace(current, previous) != 0 || SyncFolderOf(current) != 0)) {
        return false;
    }
    if (fs.RenameNoReplace(RecordFolder(kNewSuffix), current) != 0 || SyncFolderOf(current) != 0) {
        return false;
    }
    DropRecordFolder(previous);
    return true;
}

std::optional<UndoCommand> RecordedCommand() {
    FileSystem& fs = Fs();
    if (fs.KindOf(RecordFolder(kNewSuffix)) != EntryKind::None ||
        fs.KindOf(RecordFolder()) != EntryKind::Folder) {
        return std::nullopt; // an unfinished record stands before the last complete one
    }
    UndoRecordText record;
    if (ReadRecordFile(Inside(RecordFolder(), kRecordName), record) != RecordRead::Read ||
        !record.complete) {
        return std::nullopt;
    }
    return record.command;
}

void CompleteUndoRecord() {
    FileSystem& fs = Fs();
    if (Program.ArchiveFolder.empty() || !fs.IsFolder(Program.ArchiveFolder)) {
        return;
    }
    const std::string fresh = RecordFolder(kNewSuffix);
    const std::string current = RecordFolder();
    const std::string previous = RecordFolder(kOldSuffix);
    if (!ClearedOfStrangers(fresh) || !ClearedOfStrangers(current) ||
        !ClearedOfStrangers(previous)) {
        return;
    }
    if (fs.KindOf(fresh) == EntryKind::Folder) {
        UndoRecordText record;
        const RecordRead read = ReadRecordFile(Inside(fresh, kRecordName), record);
        if (read == RecordRead::Missing) {
            // A crash ended the command: the journal says what it did, not what it left.
            const RecordRead journal = ReadRecordFile(Inside(fresh, kJournalName), record);
            if (journal == RecordRead::TooLarge) {
                SetAside(fresh, "est plus grand qu'aucune commande ne peut le faire");
                return;
            }
            if (!record.command || record.entries.empty()) {
                DropRecordFolder(fresh); // it ended before its first change
            } else if (!WriteRecordFile(fresh, *record.command, record.entries)) {
                return;
            }
        } else if (read != RecordRead::Read || !record.complete) {
            SetAside(fresh, read == RecordRead::TooLarge
                                ? "est plus grand qu'aucune commande ne peut le faire"
                                : "ne peut pas être lu");
        }
    }
    if (fs.KindOf(fresh) == EntryKind::Folder) {
        TakePlace();
    } else if (fs.KindOf(previous) == EntryKind::Folder) {
        DropRecordFolder(previous);
    }
    if (fs.KindOf(fresh) == EntryKind::None && fs.KindOf(current) == EntryKind::Folder) {
        UndoRecordText record;
        const RecordRead read = ReadRecordFile(Inside(current, kRecordName), record);
        if (read == RecordRead::TooLarge) {
            SetAside(current, "est plus grand qu'aucune commande ne peut le faire");
        } else if (read != RecordRead::Read || !record.complete) {
            SetAside(current, "ne peut pas être lu");
        }
    }
}

} // namespace core
