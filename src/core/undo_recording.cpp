// SPDX-License-Identifier: GPL-3.0-or-later
// Making the record of a command as it goes: each change is on the disk, with the old bytes it
// will take away, before the command makes it.
#include "copier.h"
#include "folder_lock.h"
#include "header.h"
#include "hooks.h"
#include "names.h"
#include "program_state.h"
#include "text.h"
#include "undo.h"
#include "undo_record.h"
#include "undo_store.h"

#include <algorithm>
#include <utility>

namespace core {
namespace {

constexpr int kReadAttempts = 3;

bool ResistsChange(const std::string& path) {
    unsigned attributes = 0;
    return Fs().GetAttributes(path, attributes) == 0 && (attributes & kAttributeReadOnly) != 0;
}

std::int64_t ModifiedOf(const std::string& path) {
    FileStamp stamp;
    return Fs().Stamp(path, stamp) == 0 ? stamp.modified : 0;
}

UndoEntry NewEntry(UndoEntry::Kind kind, UndoPlace place, const std::string& name) {
    UndoEntry entry;
    entry.kind = kind;
    entry.place = place;
    entry.name = name;
    return entry;
}

// Whether the command left the file of an entry as it found it: rewritten with the bytes it
// had, renumbered to its own number, or not made at all.
bool LeftAsItWas(const UndoEntry& entry) {
    if (!entry.proven) {
        return false;
    }
    switch (entry.kind) {
    case UndoEntry::Kind::Write:
        if (entry.olds.empty()) {
            return !entry.left;
        }
        [[fallthrough]];
    case UndoEntry::Kind::Renumber:
        return entry.olds.size() == 1 && entry.olds.front().name == entry.name &&
               entry.left == entry.olds.front().content;
    case UndoEntry::Kind::Delete:
    case UndoEntry::Kind::Trash:
        return false;
    }
    return false;
}

} // namespace

UndoRecording::UndoRecording(ProgramState& program, UndoCommand command)
    : program_(program), command_(command) {}

UndoRecording::~UndoRecording() {
    Finish();
}

UndoNotices UndoRecording::TakeNotices() {
    return std::exchange(notices_, {});
}

bool UndoRecording::Refuse(const std::string& name) {
    if (!refused_) {
        refused_ = true;
        notices_.push_back({UndoNotice::Kind::NotKept, name});
    }
    return false;
}

// The record's syncs wait as long as the disk needs, several frames' time: the window keeps
// turning meanwhile (WhileYielding), every caller holding the commands back (CopyRun).
bool UndoRecording::Begin(const std::string& name, std::string_view lines) {
    if (!folder_.empty()) {
        return lines.empty() || WhileYielding([&] { return WriteThrough(journal_, lines); }) == 0 ||
               Refuse(name);
    }
    // Never two programs on one record: one that took the folder meanwhile stops the command.
    if (!GameFolderIsOurs(program_.Lock)) {
        refused_ = true;
        notices_.push_back({UndoNotice::Kind::FolderHeldElsewhere});
        return false;
    }
    // What a crash left is put in order first, so the new record starts from a clean folder.
    for (auto& notice : CompleteUndoRecord(program_)) {
        notices_.push_back(std::move(notice));
    }
    FileSystem& fs = Fs();
    const std::string folder = RecordFolder(program_, kNewSuffix);
    if (fs.CreateFolder(folder) != 0) {
        return Refuse(name);
    }
    folder_ = folder;
    // The journal's bytes, its name and its folder's name go to the disk in one wait: the
    // first sync puts most of it there, and the command waits for all three before it starts.
    if (fs.CreateNew(Inside(folder_, kJournalName), journal_) != 0 ||
        WhileYielding([this, lines] {
            int error = WriteThrough(journal_, HeadingLine(command_).append(lines));
            error = error != 0 ? error : SyncFolder(folder_);
            return error != 0 ? error : SyncFolderOf(folder_);
        }) != 0) {
        return Refuse(name);
    }
    return true;
}

bool UndoRecording::Append(UndoEntry entry, const std::string& name) {
    const std::string line = EntryLine(entry);
    if (WhileYielding([&] { return WriteThrough(journal_, line); }) != 0) {
        return Refuse(name);
    }
    entries_.push_back(std::move(entry));
    return true;
}

// Keeps the old bytes of `path` in the record: a second name costs nothing and is safe, as every
// change the commands make to a kept file replaces it or deletes it, never writes into it.
// Across disks, a copy; a link is kept as the link itself, which only a second name can keep.
// The kept name is on the disk before the entry that names it.
bool UndoRecording::KeepOld(const std::string& path, std::string& copy, Content& content) {
    if (EntryContentOf(path, content) != 0) {
        return false;
    }
    copy = std::string(kKeptPrefix) + std::to_string(++kept_);
    const std::string kept = Inside(folder_, copy);
    if (Fs().HardLink(path, kept) != 0 &&
        (IsLink(content) || CopyWholeFile(path, kept, CopyPlacement::NewName, program_) != 0 ||
         ContentOf(kept) != content)) {
        return false;
    }
    return SyncFolder(folder_) == 0;
}

void UndoRecording::Wrote(UndoPlace place, const std::string& name, const Content& content) {
    // The write's own entry: the last one of that name.
    const auto entry = std::find_if(entries_.rbegin(), entries_.rend(), [&](const UndoEntry& e) {
        return e.kind == UndoEntry::Kind::Write && e.place == place && e.name == name;
    });
    if (entry != entries_.rend()) {
        entry->proven = true;
        entry->left = content;
    }
}

bool UndoRecording::BeforeNewWrites(const std::vector<NewWrite>& writes) {
    if (refused_) {
        return false;
    }
    const CopyRun run(program_);
    FileSystem& fs = Fs();
    std::vector<UndoEntry> entries;
    std::string lines;
    for (const auto& write : writes) {
        const bool twice = std::any_of(entries.begin(), entries.end(), [&](const UndoEntry& e) {
            return e.place == write.place && EqualsIgnoringAsciiCase(e.name, write.name);
        });
        if (twice || !fs.CaseVariants(FolderOf(program_, write.place) + write.name).empty()) {
            continue; // left to its own BeforeWrite
        }
        UndoEntry entry = NewEntry(UndoEntry::Kind::Write, write.place, write.name);
        entry.sourcePlace = write.sourcePlace;
        entry.source = write.source;
        lines += EntryLine(entry);
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        return true;
    }
    if (!Begin(entries.front().name, lines)) {
        return false;
    }
    for (auto& entry : entries) {
        ahead_.push_back(entries_.size());
        entries_.push_back(std::move(entry));
    }
    return true;
}

bool UndoRecording::BeforeWrite(UndoPlace place, const std::string& name, UndoPlace sourcePlace,
                                const std::string& source) {
    if (refused_) {
        return false;
    }
    const CopyRun run(program_); // reading what is kept yields to the window
    FileSystem& fs = Fs();
    const std::string path = FolderOf(program_, place) + name;
    if (const auto ahead = std::find_if(ahead_.begin(), ahead_.end(),
                                        [&](std::size_t i) {
                                            const UndoEntry& e = entries_[i];
                                            return e.place == place && e.name == name &&
                                                   e.sourcePlace == sourcePlace &&
                                                   e.source == source;
                                        });
        ahead != ahead_.end()) {
        const std::size_t index = *ahead;
        ahead_.erase(ahead);
        if (fs.CaseVariants(path).empty()) {
            return true; // recorded ahead, and its name still free
        }
        // Another hand made a file of that name since: this write replaces it, and says so
        // below. The entry ahead stays in the journal, where it takes nothing back.
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        for (auto& later : ahead_) {
            later -= later > index ? 1 : 0;
        }
    }
    std::vector<std::string> olds;
    for (auto& variant : fs.CaseVariants(path)) {
        if (ResistsChange(variant)) {
            return true; // the copy will not replace it: nothing changes
        }
        if (IsFileOrLink(fs.KindOf(variant))) {
            olds.push_back(std::move(variant));
        }
    }
    if (!Begin(name)) {
        return false;
    }
    UndoEntry entry = NewEntry(UndoEntry::Kind::Write, place, name);
    entry.sourcePlace = sourcePlace;
    entry.source = source;
    for (const auto& old : olds) {
        UndoKept kept{std::string(FileNamePart(old)), {}, {}, ModifiedOf(old)};
        if (!KeepOld(old, kept.copy, kept.content)) {
            return Refuse(name);
        }
        entry.olds.push_back(std::move(kept));
    }
    return Append(std::move(entry), name);
}

bool UndoRecording::BeforeDelete(UndoPlace place, const std::string& name) {
    const std::string path = FolderOf(program_, place) + name;
    if (!Begin(name)) {
        return false;
    }
    UndoKept kept{name, {}, {}, ModifiedOf(path)};
    if (!KeepOld(path, kept.copy, kept.content)) {
        return Refuse(name);
    }
    UndoEntry entry = NewEntry(UndoEntry::Kind::Delete, place, name);
    entry.olds.push_back(std::move(kept));
    return Append(std::move(entry), name);
}

// Moves the file away through `move` (to the trash, or to the set-aside folder), its entry on
// the disk first; nothing when it cannot go there, else whether it went.
std::optional<bool>
UndoRecording::MoveAway(UndoPlace place, const std::string& name,
                        const std::function<std::optional<std::string>(const std::string&)>& move) {
    const std::string path = FolderOf(program_, place) + name;
    UndoKept old{name, {}, {}, ModifiedOf(path)};
    if (EntryContentOf(path, old.content) != 0) {
        return std::nullopt; // the ordinary deletion says what it can
    }
    UndoEntry entry = NewEntry(UndoEntry::Kind::Trash, place, name);
    entry.olds.push_back(std::move(old));
    if (!Begin(name) || !Append(std::move(entry), name)) {
        return false;
    }
    auto moved = move(path);
    if (!moved) {
        entries_.pop_back();
        if (WriteThrough(journal_, TrashedLine({})) != 0) {
            return Refuse(name);
        }
        return std::nullopt;
    }
    // The record file written at the end holds where it went; this line serves only if the
    // program ends before, and without it the entry says it cannot be taken back.
    WriteThrough(journal_, TrashedLine(*moved));
    entries_.back().trashed = std::move(*moved);
    return true;
}

UndoRecording::Deletion UndoRecording::Delete(UndoPlace place, const std::string& name) {
    if (refused_) {
        return Deletion::Stopped;
    }
    const CopyRun run(program_);
    const std::string path = FolderOf(program_, place) + name;
    if (!IsFileOrLink(Fs().KindOf(path)) || ResistsChange(path)) {
        // Nothing the deletion can take away.
        return Fs().Delete(path) == 0 ? Deletion::Done : Deletion::Failed;
    }
    if (HasTrash()) {
        if (const auto trashed =
                MoveAway(place, name, [](const std::string& path) { return MoveToTrash(path); })) {
            return *trashed ? Deletion::Done : Deletion::Stopped;
        }
    }
    // No trash takes it: the set-aside folder does, where the player finds it too.
    if (refused_) {
        return Deletion::Stopped;
    }
    if (const auto aside = MoveAway(place, name, [this, &name](const std::string& path) {
            return SetAsideFile(program_, path, name);
        })) {
        return *aside ? Deletion::Done : Deletion::Stopped;
    }
    if (refused_ || !BeforeDelete(place, name)) {
        return Deletion::Stopped;
    }
    if (Fs().Delete(path) != 0) {
        return Deletion::Failed;
    }
    return SyncFolderOf(path) == 0 ? Deletion::Done : Deletion::Failed;
}

std::optional<UndoEntry> UndoRecording::RenumberEntry(const std::string& name,
                                                      const std::string& newName) {
    // Renumbering writes into the archive itself: a second name would see the write, so its
    // two bytes, its content and its date are kept. Bytes that cannot be read now cannot be
    // put back later: the archive is left as it is.
    const std::string path = program_.ArchiveFolder + name;
    UndoKept old{name, {}, {}, ModifiedOf(path)};
    // The header comes from the same read as the content: one open of each archive.
    HeaderBytes header{};
    const ContentRead read = ReadContent(path, old.content, header);
    if (!read.opened) {
        // Vanished or locked: said as the renumbering itself says it; the others go on.
        UndoNotice notice{UndoNotice::Kind::OpenFailed, path};
        notice.error = read.error;
        notices_.push_back(std::move(notice));
        return std::nullopt;
    }
    if (read.error != 0 || read.starts != header.size()) {
        notices_.push_back({UndoNotice::Kind::Unreadable, name});
        return std::nullopt;
    }
    UndoEntry entry = NewEntry(UndoEntry::Kind::Renumber, UndoPlace::ArchiveFolder, newName);
    entry.olds.push_back(std::move(old));
    entry.bytes = SaveNumberBytesOf(header);
    return entry;
}

std::vector<bool> UndoRecording::BeforeRenumbers(const std::vector<Renaming>& renamings) {
    std::vector<bool> recorded(renamings.size(), false);
    if (refused_ || renamings.empty()) {
        return recorded;
    }
    const CopyRun run(program_);
    std::vector<UndoEntry> entries;
    std::string lines;
    for (std::size_t i = 0; i < renamings.size(); ++i) {
        Yield();
        if (auto entry = RenumberEntry(renamings[i].name, renamings[i].newName)) {
            lines += EntryLine(*entry);
            entries.push_back(std::move(*entry));
            recorded[i] = true;
        }
    }
    if (entries.empty()) {
        return recorded;
    }
    // Every entry on the disk with one write and one sync, before the first archive changes.
    const std::string& first = entries.front().olds.front().name;
    if (!Begin(first, lines)) {
        Refuse(first);
        return std::vector<bool>(renamings.size(), false);
    }
    for (auto& entry : entries) {
        entries_.push_back(std::move(entry));
    }
    return recorded;
}

void UndoRecording::Finish() {
    if (std::exchange(finished_, true) || folder_.empty()) {
        return;
    }
    const CopyRun run(program_);
    FileSystem& fs = Fs();
    if (journal_ != kNoFile) {
        fs.Close(std::exchange(journal_, kNoFile));
    }
    // A file recorded ahead that the command did not write after all is not its to take back.
    std::sort(ahead_.begin(), ahead_.end());
    for (auto index = ahead_.rbegin(); index != ahead_.rend(); ++index) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    ahead_.clear();
    if (entries_.empty()) {
        DropRecordFolder(program_, folder_, notices_); // nothing changed: the previous record stays
        return;
    }
    // What each file holds as the command left it: the undo takes back only that. What a copy
    // wrote is known already (Wrote).
    for (auto& entry : entries_) {
        if (entry.proven) {
            continue;
        }
        Yield();
        const std::string path = FolderOf(program_, entry.place) + entry.name;
        if (!ExactlyThere(path)) {
            entry.proven = true;
            continue;
        }
        // A read that fails is tried again: without what the file holds, the undo could
        // only leave it as it is.
        Content content;
        for (int attempt = 0; attempt < kReadAttempts && !entry.proven; ++attempt) {
            entry.proven = EntryContentOf(path, content) == 0;
        }
        if (entry.proven) {
            entry.left = content;
        }
    }
    if (std::all_of(entries_.begin(), entries_.end(), LeftAsItWas)) {
        // Nothing changed after all: the previous record stays.
        DropRecordFolder(program_, folder_, notices_);
        return;
    }
    const bool written =
        WhileYielding([this] { return WriteRecordFile(folder_, command_, entries_) ? 0 : 1; }) == 0;
    if (!written || !TakePlace(program_, notices_)) {
        notices_.push_back({UndoNotice::Kind::Unfinished, RecordFolder(program_, kNewSuffix)});
    }
}

} // namespace core
