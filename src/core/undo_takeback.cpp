// SPDX-License-Identifier: GPL-3.0-or-later
// Taking the recorded command back. Each file is judged by its content: only a file that still
// holds what the command left is replaced, only a free name is filled, and old bytes that
// cannot be put back go where the player can reach them, never away.
#include "copier.h"
#include "folder_lock.h"
#include "header.h"
#include "hooks.h"
#include "names.h"
#include "program_state.h"
#include "trash.h"
#include "undo.h"
#include "undo_record.h"
#include "undo_store.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace core {
namespace {

using Reason = UndoLeftAlone::Reason;

// What is at a path now: nothing, or a file and what it holds (a link as the link itself, or
// as the bytes it reaches with `throughLink`); an error when it cannot be read.
struct Present {
    int error = 0;
    std::optional<Content> content;
};

Present PresentAt(const std::string& path, bool throughLink = false) {
    Present present;
    if (ExactlyThere(path)) {
        Content content;
        present.error = throughLink ? ContentOf(path, content) : EntryContentOf(path, content);
        if (present.error == 0) {
            present.content = content;
        }
    }
    return present;
}

// Whether a kept copy still holds the old bytes: an ordinary file, never a link put in its
// place, unless the old file was that very link. 0 when it does, kKeptLost when it does not, or
// the error that stopped the reading.
constexpr int kKeptLost = -1;

int CheckKept(const std::string& kept, const Content& content) {
    if (Fs().KindOf(kept) != (IsLink(content) ? EntryKind::Link : EntryKind::File)) {
        return kKeptLost;
    }
    Content now;
    const int error = EntryContentOf(kept, now);
    return error != 0 ? error : (now == content ? 0 : kKeptLost);
}

// Moves `from` over exactly `to` (a name that is free, or holds a file that may go), by a copy
// where a rename cannot cross disks (never of a link: it would copy what the link reaches), and
// gives it back its date. 0 or the error number.
int MoveInto(const std::string& from, const std::string& to, std::int64_t modified,
             const CopyState& copying) {
    FileSystem& fs = Fs();
    int error = fs.ReplaceExact(from, to);
    const bool copied = error == kOtherDiskError && fs.KindOf(from) == EntryKind::File;
    if (copied) {
        error = CopyWholeFile(from, to, CopyPlacement::ReplaceExactName, copying);
    }
    if (error != 0) {
        return error;
    }
    // The new name on the disk before the old one goes: a cut between leaves both, and so does
    // a failure, which then names a copy that is still there.
    if (const int synced = SyncFolderOf(to); synced != 0) {
        return synced;
    }
    if (copied) {
        DeleteWhileYielding(from, copying); // put back: the kept copy may go
    }
    SyncFolderOf(from);
    fs.SetModified(to, modified);
    return 0;
}

class TakingBack {
public:
    TakingBack(const ProgramState& program, std::string record)
        : program_(program), record_(std::move(record)) {}

    void Entry(const UndoEntry& entry) {
        switch (entry.kind) {
        case UndoEntry::Kind::Write:
            Write(entry);
            break;
        case UndoEntry::Kind::Delete:
            Deleted(entry, entry.olds.front());
            break;
        case UndoEntry::Kind::Trash:
            Trashed(entry);
            break;
        case UndoEntry::Kind::Renumber:
            Renumbered(entry);
            break;
        }
    }

    std::vector<UndoLeftAlone> leftAlone;
    int putBack = 0;
    int removed = 0;
    bool renamedArchives = false; // archives renamed back, their folder not yet synced
    // What could not be done, to be tried again, in the record's order.
    std::vector<UndoEntry> remaining;

private:
    std::string PathOf(const UndoEntry& entry, const std::string& name) const {
        return FolderOf(program_, entry.place) + name;
    }

    void Fail(const UndoEntry& entry, const std::string& name, int error,
              std::string oldBytesAt = {}) {
        remaining.insert(remaining.begin(), entry); // taken last first
        leftAlone.push_back({name, Reason::Failed, std::move(oldBytesAt), false, error});
    }

    // Old bytes that cannot be put back go to the trash under their own name and place, or to
    // the set-aside folder; they stay in the record when neither takes them.
    void HandOver(const UndoEntry& entry, const UndoKept& old, Reason reason) {
        const std::string kept = Inside(record_, old.copy);
        const std::string original = PathOf(entry, old.name);
        if (!Kept(entry, old, kept)) {
            return;
        }
        if (HasTrash()) {
            // A move into the trash that a power cut ended may have put these bytes there
            // already: they are not trashed twice.
            if (auto found = FoundInTrash(original, old.content)) {
                DeleteWhileYielding(kept, program_);
                SyncFolderOf(kept);
                leftAlone.push_back({old.name, reason, std::move(*found), true, 0});
                return;
            }
            if (auto trashed = MoveToTrash(kept, original)) {
                leftAlone.push_back({old.name, reason, std::move(*trashed), true, 0});
                return;
            }
        }
        if (auto aside = SetAsideFile(program_, kept, old.name)) {
            leftAlone.push_back({old.name, reason, std::move(*aside), false, 0});
            return;
        }
        remaining.insert(remaining.begin(), RetryOf(entry, old));
        leftAlone.push_back({old.name, reason, kept, false, 0});
    }

    // What the command wrote goes only where another copy of its bytes stands: its source
    // still holding them. Otherwise it is sheltered like old bytes. `replaced`: the copy is
    // about to be replaced by the old file, so it stays in place until then and a second name
    // of it is kept; otherwise it is moved away instead of deleted. 0, or the error that
    // stopped it (nothing changed then).
    int MayDropCommandsCopy(const UndoEntry& entry, const std::string& path, bool replaced) {
        if (entry.source.empty()) {
            return 0;
        }
        // A source that is a link gave the bytes it reaches.
        const Present source =
            PresentAt(FolderOf(program_, entry.sourcePlace) + entry.source, true);
        if (source.error != 0 || source.content == entry.left) {
            return source.error;
        }
        if (HasTrash() && !replaced) {
            if (auto trashed = MoveToTrash(path, path)) {
                leftAlone.push_back({entry.name, Reason::OnlyCopy, std::move(*trashed), true, 0});
                return 0;
            }
        }
        if (auto aside = SetAsideFile(program_, path, entry.name, replaced)) {
            leftAlone.push_back({entry.name, Reason::OnlyCopy, std::move(*aside), false, 0});
            return 0;
        }
        return kDiskFullError;
    }

    // Whether the kept copy of `old` can be used; else it is said, and tried again later when
    // only a read failed.
    bool Kept(const UndoEntry& entry, const UndoKept& old, const std::string& kept) {
        const int error = CheckKept(kept, old.content);
        if (error == kKeptLost) {
            leftAlone.push_back({old.name, Reason::KeptLost, {}, false, 0});
        } else if (error != 0) {
            Fail(RetryOf(entry, old), old.name, error, kept);
        }
        return error == 0;
    }

    // What is left to do for one old file: over what the command wrote under its exact name,
    // or, for a twin or a deleted file, where its name is free.
    static UndoEntry RetryOf(const UndoEntry& entry, const UndoKept& old) {
        UndoEntry again = entry;
        if (entry.kind != UndoEntry::Kind::Write || old.name != entry.name) {
            again.kind = UndoEntry::Kind::Delete;
            again.name = old.name;
        }
        again.olds = {old};
        return again;
    }

    // A file the command deleted, or a case twin its copy replaced: back where its name is
    // free again.
    void Deleted(const UndoEntry& entry, const UndoKept& old) {
        const std::string path = PathOf(entry, old.name);
        const Present now = PresentAt(path);
        if (now.error != 0) {
            Fail(entry, old.name, now.error);
            return;
        }
        if (now.content == old.content) {
            // Still there (the deletion failed), or put back already.
            DeleteWhileYielding(Inside(record_, old.copy), program_);
            ++putBack;
            return;
        }
        if (now.content) {
            HandOver(entry, old, Reason::NameTaken);
            return;
        }
        const std::string kept = Inside(record_, old.copy);
        if (!Kept(entry, old, kept)) {
            return;
        }
        if (const int error = MoveInto(kept, path, old.modified, program_); error != 0) {
            Fail(RetryOf(entry, old), old.name, error, kept);
        } else {
            ++putBack;
        }
    }

    void Write(const UndoEntry& entry) {
        const std::string path = PathOf(entry, entry.name);
        const Present now = PresentAt(path);
        if (now.error != 0) {
            Fail(entry, entry.name, now.error);
            return;
        }
        const UndoKept* same = nullptr;
        for (const auto& old : entry.olds) {
            if (old.name == entry.name) {
                same = &old;
            }
        }
        const bool commands = entry.proven && now.content == entry.left;
        if (same != nullptr && now.content == same->content) {
            DeleteWhileYielding(Inside(record_, same->copy),
                                program_); // it holds its old bytes already
            ++putBack;
        } else if (same != nullptr && (commands || !now.content)) {
            const std::string kept = Inside(record_, same->copy);
            if (!Kept(entry, *same, kept)) {
                // said, or left to try again
            } else if (const int error = now.content ? MayDropCommandsCopy(entry, path, true) : 0;
                       error != 0) {
                Fail(RetryOf(entry, *same), entry.name, error, kept);
            } else if (const int error = MoveInto(kept, path, same->modified, program_);
                       error != 0) {
                Fail(RetryOf(entry, *same), entry.name, error, kept);
            } else {
                ++putBack;
            }
        } else if (commands && now.content) {
            // A file the command made where there was none under this exact name.
            if (const int error = MayDropCommandsCopy(entry, path, false); error != 0) {
                UndoEntry again = entry;
                again.olds.clear();
                Fail(again, entry.name, error);
            } else if (!ExactlyThere(path)) {
                // sheltered
            } else if (const int error = DeleteWhileYielding(path, program_); error != 0) {
                UndoEntry again = entry;
                again.olds.clear();
                Fail(again, entry.name, error);
            } else {
                SyncFolderOf(path);
                ++removed;
            }
        } else if (now.content) {
            const Reason reason = entry.proven ? Reason::Changed : Reason::Unproven;
            if (same != nullptr) {
                HandOver(entry, *same, reason);
            } else if (!commands) {
                leftAlone.push_back({entry.name, reason, {}, false, 0});
            }
        } else if (same == nullptr && entry.proven && entry.left) {
            // Renamed or deleted outside since: there is nothing of the command's to remove.
            leftAlone.push_back({entry.name, Reason::Gone, {}, false, 0});
        }
        // Case twins the copy replaced come back beside it, each under its own exact name.
        for (const auto& old : entry.olds) {
            if (&old != same) {
                Deleted(entry, old);
            }
        }
    }

    void Trashed(const UndoEntry& entry) {
        const UndoKept& old = entry.olds.front();
        const std::string path = PathOf(entry, entry.name);
        const Present now = PresentAt(path);
        if (now.error != 0) {
            Fail(entry, entry.name, now.error);
            return;
        }
        if (now.content == old.content) {
            ++putBack; // the trash did not take it, or it is back already
            return;
        }
        // Only a file in a trash the program uses, or in its set-aside folder, that holds what
        // went there is taken out.
        const bool aside = IsSetAside(entry.trashed);
        const int kept = entry.trashed.empty() || !(aside || IsInTrash(entry.trashed, path))
                             ? kKeptLost
                             : CheckKept(entry.trashed, old.content);
        if (kept == kKeptLost) {
            leftAlone.push_back({entry.name, Reason::NotInTrash, {}, false, 0});
            return;
        }
        if (kept != 0) {
            Fail(entry, entry.name, kept, entry.trashed);
            return;
        }
        if (now.content) {
            leftAlone.push_back({entry.name, Reason::NameTaken, entry.trashed, true, 0});
            return;
        }
        if (aside) {
            // Back under its exact name, as a kept copy comes back: a case twin stays beside it.
            if (const int error = MoveInto(entry.trashed, path, old.modified, program_);
                error != 0) {
                Fail(entry, entry.name, error, entry.trashed);
                return;
            }
            if (Fs().DeleteFolder(SetAsideFolder(program_)) == 0) { // only when it is empty
                SyncFolderOf(SetAsideFolder(program_));
            }
            ++putBack;
            return;
        }
        int error = TakeFromTrash(entry.trashed, path);
        if (error == kOtherDiskError) {
            // The game folder moved to another disk since: a copy, then the trashed file goes.
            const auto note = TrashNoteOf(entry.trashed);
            error = MoveInto(entry.trashed, path, old.modified, program_);
            if (error == 0 && note) {
                Fs().Delete(*note);
                SyncFolderOf(*note);
            }
        }
        if (error != 0) {
            Fail(entry, entry.name, error, entry.trashed);
            return;
        }
        Fs().SetModified(path, old.modified);
        ++putBack;
    }

    // The archive comes back under its old name with its old save number bytes and date.
    void Renumbered(const UndoEntry& entry) {
        const UndoKept& old = entry.olds.front();
        const std::string now = program_.ArchiveFolder + entry.name;
        const std::string before = program_.ArchiveFolder + old.name;
        const Present atBefore = PresentAt(before);
        const Present atNow = old.name == entry.name ? atBefore : PresentAt(now);
        if (atBefore.error != 0 || atNow.error != 0) {
            Fail(entry, old.name, atBefore.error != 0 ? atBefore.error : atNow.error);
            return;
        }
        if (atBefore.content == old.content) {
            if (old.name != entry.name && atNow.content && atNow.content == entry.left) {
                RemoveRenumbered(entry, now, before); // put back, but the renumbered one stayed
            }
            ++putBack;
            return;
        }
        // Its old bytes are back already under the new name (an undo stopped between the two):
        // only the name is left to put back.
        const bool bytesBack = atNow.content && atNow.content == old.content;
        if (!bytesBack && (!entry.proven || atNow.content != entry.left || !atNow.content)) {
            leftAlone.push_back(
                {old.name, entry.proven ? Reason::Changed : Reason::Unproven, {}, false, 0});
            return;
        }
        if (old.name != entry.name && atBefore.content) {
            if (StillToMove(old.name)) {
                // The name is held by an archive of this same record whose step failed: this
                // one waits for it, and both are tried again, in the record's order.
                remaining.insert(remaining.begin(), entry);
                return;
            }
            leftAlone.push_back({old.name, Reason::NameTaken, {}, false, 0});
            return;
        }
        // Put back as the renumbering went, the other way: the bytes on the disk before the
        // name, taken back when the name cannot change, and an archive with other names made
        // again beside.
        int error = 0;
        if (bytesBack) {
            error = Fs().RenameNoReplace(now, before);
        } else if (const core::Renumbered back =
                       RenumberArchiveTo(now, before, entry.bytes, program_);
                   back.problem != core::Renumbered::Problem::None) {
            error = back.error != 0 ? back.error : EIO;
        }
        if (error == 0) {
            error = Fs().SetModified(before, old.modified);
        }
        if (error != 0) {
            Fail(entry, old.name, error);
            return;
        }
        // The names are put on the disk once, after the last archive.
        renamedArchives = true;
        ++putBack;
    }

    // Whether `path` is a file, by exactly this name, of the set-aside folder, a real folder of
    // the archive folder.
    bool IsSetAside(const std::string& path) const {
        const std::string folder = SetAsideFolder(program_);
        return !path.empty() && FolderPart(path) == folder + kSeparator &&
               Fs().KindOf(folder) == EntryKind::Folder && IsFileOrLink(Fs().KindOf(path));
    }

    // Whether a step of this record that is left to do would move the file of `name` away.
    bool StillToMove(const std::string& name) const {
        return std::any_of(remaining.begin(), remaining.end(), [&](const UndoEntry& waiting) {
            return waiting.kind == UndoEntry::Kind::Renumber && waiting.name == name &&
                   waiting.olds.front().name != name;
        });
    }

    // The archive is back under its old name: the renumbered one goes, or stays beside it, said.
    void RemoveRenumbered(const UndoEntry& entry, const std::string& now,
                          const std::string& before) {
        if (const int error = DeleteWhileYielding(now, program_); error != 0) {
            UndoEntry again = entry;
            again.kind = UndoEntry::Kind::Write; // the renumbered file alone is left to go
            again.olds.clear();
            Fail(again, entry.name, error, before);
            return;
        }
        SyncFolderOf(now);
    }

    const ProgramState& program_;
    std::string record_;
};

} // namespace

UndoTakenBack TakeBack(const ProgramState& program,
                       const std::function<void(std::size_t, std::size_t)>& progress) {
    UndoTakenBack done;
    if (!GameFolderIsOurs(program.Lock)) {
        done.notices.push_back({UndoNotice::Kind::FolderHeldElsewhere});
        return done;
    }
    const std::string folder = RecordFolder(program);
    const std::string recordFile = Inside(folder, kRecordName);
    UndoRecordText record;
    const RecordRead read = Fs().KindOf(folder) == EntryKind::Folder
                                ? ReadRecordFile(program, recordFile, record)
                                : RecordRead::Missing;
    if (read != RecordRead::Read || !record.complete || !record.command) {
        // Offered a moment ago: whatever stops it now is said.
        done.leftAlone.push_back(
            {recordFile, Reason::Failed, {}, false, read == RecordRead::Missing ? ENOENT : EIO});
        return done;
    }
    done.command = record.command;
    // One listing of the archive folder answers for the names a renumbering's undo looks at.
    const HeldListing held(Fs(), program.ArchiveFolder);
    TakingBack taking(program, folder);
    // Last change first: a name freed by a later change is free again for an earlier one.
    const std::size_t total = record.entries.size();
    if (progress) {
        progress(0, total);
    }
    for (std::size_t i = total; i-- > 0;) {
        taking.Entry(record.entries[i]);
        if (progress) {
            progress(total - i, total);
        }
    }
    // The archives' old names are on the disk before the record goes: until then a new start
    // finds the record, and each archive either back or still to put back.
    if (taking.renamedArchives) {
        // After thousands of renames that sync takes a while: the window keeps turning.
        if (const int error = WhileYielding([&] { return SyncFolder(program.ArchiveFolder); });
            error != 0) {
            done.leftAlone = std::move(taking.leftAlone);
            done.leftAlone.push_back({recordFile, Reason::Failed, {}, false, error});
            return done;
        }
    }
    if (taking.remaining.empty()) {
        DropRecordFolder(program, folder, done.notices);
    } else if (!WriteRecordFile(folder, *record.command, taking.remaining)) {
        taking.leftAlone.push_back({recordFile, Reason::Failed, {}, false, EIO});
    }
    done.leftAlone = std::move(taking.leftAlone);
    done.putBack = taking.putBack;
    done.removed = taking.removed;
    return done;
}

} // namespace core
