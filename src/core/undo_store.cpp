// SPDX-License-Identifier: GPL-3.0-or-later
#include "undo_store.h"

#include "copier.h"
#include "hooks.h"
#include "names.h"
#include "program_state.h"
#include "trash.h"

#include <algorithm>
#include <map>
#include <utility>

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

std::string RecordFolder(const ProgramState& program, std::string_view suffix) {
    std::string folder = program.ArchiveFolder;
    folder += kUndoFolderName;
    folder += suffix;
    return folder;
}

std::string Inside(const std::string& folder, std::string_view name) {
    return folder + kSeparator + std::string(name);
}

const std::string& FolderOf(const ProgramState& program, UndoPlace place) {
    return place == UndoPlace::GameFolder ? program.ProgramFolder : program.ArchiveFolder;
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

RecordRead ReadRecordFile(const ProgramState& program, const std::string& path,
                          UndoRecordText& record) {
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
        most = std::max(most, fs.ListFiles(program.ArchiveFolder).names.size());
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
    // A record of thousands of entries takes several frames to read: the window turns, but
    // only within a run that holds the commands back.
    record = ParseRecord(text, program.CopyRunning ? std::function<void()>(Yield) : nullptr);
    if (record.entries.size() > most &&
        record.entries.size() > fs.ListFiles(program.ArchiveFolder).names.size()) {
        return RecordRead::TooLarge;
    }
    return RecordRead::Read;
}

namespace {

// Where each kept copy of a record came from, as its record or its journal names it.
std::map<std::string, std::pair<UndoPlace, std::string>> OriginsOfKept(const ProgramState& program,
                                                                       const std::string& folder) {
    UndoRecordText record;
    if (ReadRecordFile(program, Inside(folder, kRecordName), record) != RecordRead::Read) {
        ReadRecordFile(program, Inside(folder, kJournalName), record);
    }
    std::map<std::string, std::pair<UndoPlace, std::string>> origins;
    for (const auto& entry : record.entries) {
        for (const auto& old : entry.olds) {
            if (!old.copy.empty()) {
                origins[old.copy] = {entry.place, old.name};
            }
        }
    }
    return origins;
}

// Of `contents`, those that a file of the game folder, the archive folder or the set-aside
// folder holds: one look at each folder, sizes first, bytes only for a file of a size sought.
std::vector<bool> FoundElsewhere(const ProgramState& program,
                                 const std::vector<Content>& contents) {
    FileSystem& fs = Fs();
    std::vector<bool> found(contents.size(), false);
    const std::string setAside = SetAsideFolder(program) + kSeparator;
    for (const std::string& folder : {program.ProgramFolder, program.ArchiveFolder, setAside}) {
        for (const auto& name : fs.ListFiles(folder).names) {
            FileStamp stamp;
            if (fs.Stamp(folder + name, stamp) != 0 ||
                std::none_of(contents.begin(), contents.end(),
                             [&](const Content& c) { return c.size == stamp.size; })) {
                continue;
            }
            const auto content = ContentOf(folder + name);
            for (std::size_t i = 0; i < contents.size(); ++i) {
                found[i] = found[i] || content == contents[i];
            }
        }
    }
    return found;
}

// Before a record goes, each copy it keeps of bytes found in no other file, nor in the trash
// under their own name (the only copy of old bytes that no trash took), goes to the trash or to
// the set-aside folder, and is noticed once.
// False when one could go nowhere: the record must then stay.
bool ShelterOnlyCopies(const ProgramState& program, const std::string& folder,
                       UndoNotices& notices) {
    FileSystem& fs = Fs();
    // The copies with no other name, and what they hold; one that cannot be read is sheltered.
    std::vector<std::string> lone;
    std::vector<Content> contents;
    for (const auto& name : fs.ListFiles(folder).names) {
        FileStamp stamp;
        // A kept link holds no bytes of its own.
        if (name.starts_with(kKeptPrefix) && fs.KindOf(Inside(folder, name)) == EntryKind::File &&
            fs.Stamp(Inside(folder, name), stamp) == 0 && stamp.links == 1) {
            lone.push_back(name);
            contents.push_back(ContentOf(Inside(folder, name)).value_or(Content{-1, 0, 0}));
        }
    }
    if (lone.empty()) {
        return true;
    }
    const std::vector<bool> found = FoundElsewhere(program, contents);
    const auto origins = OriginsOfKept(program, folder);
    std::vector<ShelteredCopy> said;
    bool sheltered = true;
    for (std::size_t i = 0; i < lone.size(); ++i) {
        if (found[i]) {
            continue;
        }
        const std::string kept = Inside(folder, lone[i]);
        const auto origin = origins.find(lone[i]);
        const std::string oldName = origin == origins.end() ? lone[i] : origin->second.second;
        const std::string original =
            origin == origins.end() ? kept : FolderOf(program, origin->second.first) + oldName;
        if (HasTrash() && FoundInTrash(original, contents[i])) {
            continue; // the trash holds them under their own name already
        }
        if (const auto trashed = HasTrash() ? MoveToTrash(kept, original) : std::nullopt) {
            said.push_back({oldName, *trashed, true});
        } else if (const auto aside = SetAsideFile(program, kept, oldName)) {
            said.push_back({oldName, *aside, false});
        } else {
            sheltered = false;
        }
    }
    if (!said.empty()) {
        UndoNotice notice{UndoNotice::Kind::Sheltered};
        notice.sheltered = std::move(said);
        notices.push_back(std::move(notice));
    }
    return sheltered;
}

} // namespace

bool RemoveRecordFolder(const ProgramState& program, const std::string& folder,
                        UndoNotices& notices, bool synced) {
    FileSystem& fs = Fs();
    if (fs.KindOf(folder) != EntryKind::Folder) {
        return false; // never through a link
    }
    // What the program did not put there (a folder, a link, a pipe, a file made read-only) is
    // not its to remove: the record is then set aside whole, untouched.
    const FolderListing listing = fs.ListFiles(folder);
    if (listing.error != 0 || listing.others != 0 ||
        std::any_of(listing.names.begin(), listing.names.end(), [&](const std::string& name) {
            unsigned attributes = 0;
            return fs.GetAttributes(Inside(folder, name), attributes) != 0 ||
                   (attributes & kAttributeReadOnly) != 0;
        })) {
        return false;
    }
    if (!ShelterOnlyCopies(program, folder, notices)) {
        return false;
    }
    for (const auto& name : fs.ListFiles(folder).names) {
        // A kept copy may be the last of a large file; the record's own texts are small.
        if (name.starts_with(kKeptPrefix)) {
            DeleteWhileYielding(Inside(folder, name), program);
        } else {
            fs.Delete(Inside(folder, name));
        }
    }
    // Each sync waits as long as the disk needs, several frames after a large command: the
    // window keeps turning meanwhile.
    if (synced) {
        WhileYielding([&] { return SyncFolder(folder); });
    }
    if (fs.DeleteFolder(folder) != 0) {
        return false;
    }
    if (synced) {
        WhileYielding([&] { return SyncFolderOf(folder); });
    }
    return true;
}

bool SetAside(const ProgramState& program, const std::string& path, UndoNotice::Why why,
              UndoNotices& notices) {
    FileSystem& fs = Fs();
    for (int attempt = 1; attempt <= kSetAsideAttempts; ++attempt) {
        const std::string aside =
            RecordFolder(program, std::string(kSetAsideSuffix) + std::to_string(attempt));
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
        UndoNotice notice{UndoNotice::Kind::SetAside, path};
        notice.why = why;
        notice.aside = aside;
        notices.push_back(std::move(notice));
        return true;
    }
    return false;
}

std::string SetAsideFolder(const ProgramState& program) {
    return program.ArchiveFolder + std::string(kSetAsideFolderName);
}

std::optional<std::string> SetAsideFile(const ProgramState& program, const std::string& kept,
                                        const std::string& name, bool leave) {
    FileSystem& fs = Fs();
    const std::string folder = SetAsideFolder(program);
    const EntryKind kind = fs.KindOf(folder);
    if (kind == EntryKind::None) {
        if (fs.CreateFolder(folder) != 0 || SyncFolderOf(folder) != 0) {
            return std::nullopt;
        }
    } else if (kind != EntryKind::Folder) {
        return std::nullopt; // never through a link
    }
    // A folder made for a file that could not go there does not stay behind empty.
    const auto none = [&]() -> std::optional<std::string> {
        if (kind == EntryKind::None && fs.DeleteFolder(folder) == 0) {
            SyncFolderOf(folder);
        }
        return std::nullopt;
    };
    for (int attempt = 1; attempt <= kSetAsideAttempts; ++attempt) {
        const std::string target =
            Inside(folder, attempt == 1 ? name : name + " (" + std::to_string(attempt) + ")");
        int error = leave ? fs.HardLink(kept, target) : fs.RenameNoReplace(kept, target);
        if (leave && error != 0 && error != kFileExistsError) {
            error = CopyWholeFile(kept, target, CopyPlacement::NewName, program);
        }
        if (error == kFileExistsError) {
            continue;
        }
        if (error != 0) {
            return none();
        }
        // The move is done: a folder that cannot be synced does not change where the file is.
        SyncFolder(folder);
        if (!leave) {
            SyncFolderOf(kept);
        }
        return target;
    }
    return none();
}

bool ExactlyThere(const std::string& path) {
    const EntryKind kind = Fs().KindOf(path);
    return kind != EntryKind::None && kind != EntryKind::Folder;
}

void DropRecordFolder(const ProgramState& program, const std::string& folder, UndoNotices& notices,
                      bool synced) {
    if (!RemoveRecordFolder(program, folder, notices, synced) &&
        Fs().KindOf(folder) != EntryKind::None) {
        SetAside(program, folder, UndoNotice::Why::NotEmptied, notices);
    }
}

namespace {

// What stands under a record folder's name and is no folder of the program's own (a link, a
// file, a pipe) is never followed: it is set aside; false when it is still in the way.
bool ClearedOfStrangers(const ProgramState& program, const std::string& folder,
                        UndoNotices& notices) {
    const EntryKind kind = Fs().KindOf(folder);
    if (kind == EntryKind::None || kind == EntryKind::Folder) {
        return true;
    }
    return SetAside(program, folder,
                    kind == EntryKind::Link ? UndoNotice::Why::Link : UndoNotice::Why::NotAFolder,
                    notices);
}

} // namespace

bool TakePlace(const ProgramState& program, UndoNotices& notices) {
    FileSystem& fs = Fs();
    const std::string current = RecordFolder(program);
    const std::string previous = RecordFolder(program, kOldSuffix);
    if (fs.KindOf(previous) != EntryKind::None) {
        DropRecordFolder(program, previous, notices);
        if (fs.KindOf(previous) != EntryKind::None) {
            return false;
        }
    }
    if (fs.KindOf(current) != EntryKind::None &&
        (fs.RenameNoReplace(current, previous) != 0 || SyncFolderOf(current) != 0)) {
        return false;
    }
    if (fs.RenameNoReplace(RecordFolder(program, kNewSuffix), current) != 0 ||
        SyncFolderOf(current) != 0) {
        return false;
    }
    // The new record is in place on the disk: a previous one that a power cut brings back is
    // dropped at the next start, so its removal waits for no sync.
    DropRecordFolder(program, previous, notices, false);
    return true;
}

std::optional<UndoCommand> RecordedCommand(const ProgramState& program) {
    FileSystem& fs = Fs();
    if (fs.KindOf(RecordFolder(program, kNewSuffix)) != EntryKind::None ||
        fs.KindOf(RecordFolder(program)) != EntryKind::Folder) {
        return std::nullopt; // an unfinished record stands before the last complete one
    }
    UndoRecordText record;
    if (ReadRecordFile(program, Inside(RecordFolder(program), kRecordName), record) !=
            RecordRead::Read ||
        !record.complete) {
        return std::nullopt;
    }
    return record.command;
}

UndoNotices CompleteUndoRecord(const ProgramState& program) {
    UndoNotices notices;
    FileSystem& fs = Fs();
    if (program.ArchiveFolder.empty() || !fs.IsFolder(program.ArchiveFolder)) {
        return notices;
    }
    const std::string fresh = RecordFolder(program, kNewSuffix);
    const std::string current = RecordFolder(program);
    const std::string previous = RecordFolder(program, kOldSuffix);
    if (!ClearedOfStrangers(program, fresh, notices) ||
        !ClearedOfStrangers(program, current, notices) ||
        !ClearedOfStrangers(program, previous, notices)) {
        return notices;
    }
    if (fs.KindOf(fresh) == EntryKind::Folder) {
        UndoRecordText record;
        const RecordRead read = ReadRecordFile(program, Inside(fresh, kRecordName), record);
        if (read == RecordRead::Missing) {
            // A crash ended the command: the journal says what it did, not what it left.
            const RecordRead journal = ReadRecordFile(program, Inside(fresh, kJournalName), record);
            if (journal == RecordRead::TooLarge) {
                SetAside(program, fresh, UndoNotice::Why::TooLarge, notices);
                return notices;
            }
            if (!record.command || record.entries.empty()) {
                DropRecordFolder(program, fresh, notices); // it ended before its first change
            } else if (!WriteRecordFile(fresh, *record.command, record.entries)) {
                return notices;
            }
        } else if (read != RecordRead::Read || !record.complete) {
            SetAside(program, fresh,
                     read == RecordRead::TooLarge ? UndoNotice::Why::TooLarge
                                                  : UndoNotice::Why::Unreadable,
                     notices);
        }
    }
    if (fs.KindOf(fresh) == EntryKind::Folder) {
        TakePlace(program, notices);
    } else if (fs.KindOf(previous) == EntryKind::Folder) {
        DropRecordFolder(program, previous, notices);
    }
    if (fs.KindOf(fresh) == EntryKind::None && fs.KindOf(current) == EntryKind::Folder) {
        // Emptied by an undo that a power cut ended before the folder itself went.
        const FolderListing left = fs.ListFiles(current);
        if (left.error == 0 && left.names.empty() && left.others == 0 &&
            fs.DeleteFolder(current) == 0) {
            SyncFolderOf(current);
            return notices;
        }
        UndoRecordText record;
        const RecordRead read = ReadRecordFile(program, Inside(current, kRecordName), record);
        if (read == RecordRead::TooLarge) {
            SetAside(program, current, UndoNotice::Why::TooLarge, notices);
        } else if (read != RecordRead::Read || !record.complete) {
            SetAside(program, current, UndoNotice::Why::Unreadable, notices);
        }
    }
    return notices;
}

} // namespace core
