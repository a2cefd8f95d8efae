// SPDX-License-Identifier: GPL-3.0-or-later
// The freedesktop.org trash of the file's own disk: the home trash in the user's data folder
// for a file on the home's disk, else the trash at the top of the file's disk
// (`$topdir/.Trash/$uid`, or `$topdir/.Trash-$uid`), as file managers use them. Every step
// either succeeds at once or gives up: a trash on a read-only disk or on a disk with no free
// inode answers nothing rather than trying name after name.
#include "trash.h"

#include "content.h"
#include "fs.h"
#include "names.h"
#include "text.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

namespace core {
namespace {

// Names tried for one file: NAME, NAME.2 … Trashes rarely hold more than a few of one name,
// and a folder that refuses them all is no trash to wait on.
constexpr int kNameTries = 100;

constexpr std::string_view kNoteExtension = ".trashinfo";

// Environment values are the disk's bytes.
std::optional<std::string> ProgramTextOf(std::string_view disk) {
    std::string text = TextOfDiskName(disk);
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// XDG_DATA_HOME when it is an absolute path, else HOME/.local/share.
std::optional<std::string> DataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return ProgramTextOf(data);
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return std::nullopt;
    }
    return ProgramTextOf(std::string(home) + "/.local/share");
}

// What the entry is when it exists under exactly this name: a twin that differs only in A-Z
// case is another folder or file, never this one.
EntryKind ExactKind(const std::string& path) {
    const auto variants = Fs().CaseVariants(path);
    return !variants.empty() && variants.front() == path ? Fs().KindOf(path) : EntryKind::None;
}

// A folder of the trash, made when missing, its name put on the disk at once: a file moved
// into a folder whose own name was lost would be lost with it. Never a link, which could lead
// anywhere.
bool EnsureTrashFolder(const std::string& path) {
    if (Fs().KindOf(path) == EntryKind::None) {
        const int error = Fs().CreatePrivateFolder(path);
        if (error == 0) {
            return Fs().SyncFolder(std::string(FolderPart(path))) == 0;
        }
        if (error != kFileExistsError) {
            return false; // else made meanwhile by another program
        }
    }
    return ExactKind(path) == EntryKind::Folder;
}

// The status of exactly this entry, a link not followed; only to look.
std::optional<struct stat> EntryStatus(const std::string& text) {
    const auto disk = DiskNameOf(text);
    struct stat st {};
    if (!disk || ::lstat(disk->c_str(), &st) != 0) {
        return std::nullopt;
    }
    return st;
}

// The folder holding `path` (no separator at its end), or nothing at the root.
std::optional<std::string> ParentFolder(const std::string& path) {
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos || path.size() <= 1) {
        return std::nullopt;
    }
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// The disk of a path, or of its nearest existing folder: the home trash's disk is known before
// the trash is made.
std::optional<dev_t> DiskOf(std::string path) {
    for (;;) {
        if (const auto st = EntryStatus(path)) {
            return st->st_dev;
        }
        const auto parent = ParentFolder(path);
        if (!parent) {
            return std::nullopt;
        }
        path = *parent;
    }
}

// The top folder of the disk that holds `folder`: the last one up the path on that disk.
std::optional<std::string> TopOfDisk(std::string folder, dev_t disk) {
    const auto st = EntryStatus(folder);
    if (!st || !S_ISDIR(st->st_mode) || st->st_dev != disk) {
        return std::nullopt;
    }
    for (;;) {
        const auto parent = ParentFolder(folder);
        const auto up = parent ? EntryStatus(*parent) : std::nullopt;
        if (!up || up->st_dev != disk) {
            return folder;
        }
        folder = *parent;
    }
}

// `trash` with its files and info folders: made when missing, all real folders.
std::optional<std::string> UsableTrash(const std::string& trash) {
    if (!EnsureTrashFolder(trash) || !EnsureTrashFolder(trash + "/files") ||
        !EnsureTrashFolder(trash + "/info")) {
        return std::nullopt;
    }
    return trash + '/';
}

// The trashes the program knows for a file of one folder.
struct TrashPlaces {
    std::optional<std::string> home;   // the data folder's trash
    bool onHomeDisk = false;           // the folder is on the home trash's disk
    std::optional<std::string> shared; // $topdir/.Trash/$uid, under a folder the disk's owner made
    std::optional<std::string> own;    // $topdir/.Trash-$uid
};

// The trashes for a file of `folder` (no separator at its end): the home trash, and on another
// disk than the home trash's, those at the top of that disk.
TrashPlaces PlacesFor(const std::string& folder) {
    TrashPlaces places;
    const auto data = DataFolder();
    const auto folderStatus = EntryStatus(folder);
    // Without a home, there is no telling which disk is the home's: no trash at all.
    if (!data || !folderStatus) {
        return places;
    }
    places.home = *data + "/Trash";
    const dev_t disk = folderStatus->st_dev;
    places.onHomeDisk = DiskOf(*data) == disk;
    const auto top = places.onHomeDisk ? std::nullopt : TopOfDisk(folder, disk);
    if (!top) {
        return places;
    }
    const std::string base = *top == "/" ? std::string() : *top;
    const std::string uid = std::to_string(::getuid());
    // The shared one only as trashes are meant to be: a real folder with the sticky bit, so
    // that no other user can take a file of ours out of it.
    const auto shared = EntryStatus(base + "/.Trash");
    if (shared && S_ISDIR(shared->st_mode) && (shared->st_mode & S_ISVTX) != 0) {
        places.shared = base + "/.Trash/" + uid;
    }
    places.own = base + "/.Trash-" + uid;
    return places;
}

// The trashes for a file at `path`; none for a path without a folder.
TrashPlaces PlacesOfFile(const std::string& path) {
    const std::string_view folder = FolderPart(path);
    return folder.size() < 2 ? TrashPlaces{}
                             : PlacesFor(std::string(folder.substr(0, folder.size() - 1)));
}

// Whether `trash` and its files and info folders are real folders, none of them a link.
bool IsRealTrash(const std::string& trash) {
    return ExactKind(trash) == EntryKind::Folder &&
           ExactKind(trash + "/files") == EntryKind::Folder &&
           ExactKind(trash + "/info") == EntryKind::Folder;
}

// Whether `trashed` is an ordinary file or a link by exactly this name, and its note is there
// too. A link in the trash is what was deleted: it is never followed.
bool HasItsNote(const std::string& trashed) {
    const auto note = TrashNoteOf(trashed);
    return note && IsFileOrLink(ExactKind(trashed)) && ExactKind(*note) == EntryKind::File;
}

// The trash a file of those places goes to, made when missing (the home trash only inside an
// existing data folder); its folder ends in the separator.
std::optional<std::string> TrashFor(const TrashPlaces& places) {
    if (places.onHomeDisk) {
        if (!Fs().IsFolder(std::string(FolderPart(*places.home)))) {
            return std::nullopt;
        }
        return UsableTrash(*places.home);
    }
    if (places.shared) {
        if (auto trash = UsableTrash(*places.shared)) {
            return trash;
        }
    }
    return places.own ? UsableTrash(*places.own) : std::nullopt;
}

// A path as the note spells it: its bytes on disk, percent-encoded but for the unreserved
// characters and the separator.
std::string PercentEncoded(std::string_view bytes) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') ||
                          std::string_view("-._~/").find(c) != std::string_view::npos;
        if (kept) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> NoteText(const std::string& original) {
    const auto disk = DiskNameOf(original);
    if (!disk) {
        return std::nullopt;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[32] = "";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    }
    return "[Trash Info]\nPath=" + PercentEncoded(*disk) + "\nDeletionDate=" + date + '\n';
}

// Writes the note and puts it on the disk: 0 or the error number.
int WriteNote(FileHandle file, const std::string& text) {
    FileGuard guard(Fs(), file);
    const Transfer written = Fs().Write(file, text.data(), text.size());
    int error = written.error != 0 ? written.error : (written.bytes < text.size() ? EIO : 0);
    if (error == 0) {
        error = Fs().Flush(file);
    }
    const int closed = guard.Close();
    return error != 0 ? error : closed;
}

void DiscardNote(const std::string& note, const std::string& info) {
    if (Fs().Delete(note) == 0) {
        Fs().SyncFolder(info);
    }
}

} // namespace

std::optional<std::string> MoveToDesktopTrash(const std::string& path,
                                              const std::string& original) {
    const std::string name(FileNamePart(original));
    // The note names the original by its full path, in its bytes on disk: a name that has none
    // (a character lost on the way into program text) would be another file's.
    if (original.empty() || original.front() != '/' || name.empty() || name == "." ||
        name == ".." || !DiskNameOf(original) || !DiskNameOf(path)) {
        return std::nullopt;
    }
    const auto trash = TrashFor(PlacesOfFile(path));
    if (!trash) {
        return std::nullopt;
    }
    FileSystem& fs = Fs();
    const std::string files = *trash + "files/";
    const std::string info = *trash + "info/";
    const auto noteText = NoteText(original);
    if (!noteText) {
        return std::nullopt;
    }
    const std::string& text = *noteText;
    for (int attempt = 1; attempt <= kNameTries; ++attempt) {
        const std::string inTrash = attempt == 1 ? name : name + '.' + std::to_string(attempt);
        const std::string note = info + inTrash + std::string(kNoteExtension);
        // The note comes first: a file in the trash without one would be lost to the user.
        FileHandle file = kNoFile;
        if (const int error = fs.CreateNew(note, file); error != 0) {
            if (error == kFileExistsError) {
                continue;
            }
            return std::nullopt;
        }
        if (WriteNote(file, text) != 0 || fs.SyncFolder(info) != 0) {
            DiscardNote(note, info);
            return std::nullopt;
        }
        const std::string trashed = files + inTrash;
        const int moved = fs.RenameNoReplace(path, trashed);
        if (moved != 0) {
            DiscardNote(note, info);
            if (moved == kFileExistsError) {
                continue; // a file left there without its note
            }
            return std::nullopt;
        }
        // The move is done: a folder that cannot be synced does not change where the file is.
        fs.SyncFolder(files);
        fs.SyncFolder(std::string(FolderPart(path)));
        return trashed;
    }
    return std::nullopt;
}

std::optional<std::string> FoundInTrash(const std::string& original, const Content& content) {
    const std::string name(FileNamePart(original));
    if (name.empty()) {
        return std::nullopt;
    }
    const TrashPlaces places = PlacesOfFile(original);
    for (const auto& trash : {places.home, places.shared, places.own}) {
        if (!trash || !IsRealTrash(*trash)) {
            continue;
        }
        for (int attempt = 1; attempt <= kNameTries; ++attempt) {
            const std::string trashed =
                *trash + "/files/" + name +
                (attempt == 1 ? std::string() : '.' + std::to_string(attempt));
            if (HasItsNote(trashed) && EntryContentOf(trashed) == content) {
                return trashed;
            }
        }
    }
    return std::nullopt;
}

bool TrashCanTake(const std::string& path) {
    const TrashPlaces places = PlacesOfFile(path);
    std::optional<std::string> trash = places.onHomeDisk ? places.home : places.own;
    if (places.onHomeDisk && !Fs().IsFolder(std::string(FolderPart(*places.home)))) {
        return false;
    }
    if (!places.onHomeDisk && places.shared && ExactKind(*places.shared) == EntryKind::Folder) {
        trash = places.shared;
    }
    if (!trash) {
        return false;
    }
    // The trash itself when it is there (never through a link), else the folder it would be
    // made in, on a disk that takes writes.
    const EntryKind kind = ExactKind(*trash);
    if (kind != EntryKind::None && kind != EntryKind::Folder) {
        return false;
    }
    const std::string made = kind == EntryKind::Folder ? *trash : *ParentFolder(*trash);
    const auto disk = DiskNameOf(made);
    struct statvfs volume {};
    return disk && ::statvfs(disk->c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) == 0;
}

std::optional<std::string> TrashNoteOf(const std::string& trashed) {
    const std::string_view name = FileNamePart(trashed);
    const std::string_view folder = FolderPart(trashed);
    if (name.empty() || name == "." || name == ".." || folder.size() < 2) {
        return std::nullopt;
    }
    const std::string_view files = folder.substr(0, folder.size() - 1);
    if (FileNamePart(files) != "files") {
        return std::nullopt;
    }
    return std::string(FolderPart(files)) + "info/" + std::string(name) +
           std::string(kNoteExtension);
}

bool IsInTrash(const std::string& trashed, const std::string& original) {
    if (!HasItsNote(trashed)) {
        return false;
    }
    // Only a trash the program itself puts files of that place in, through real folders: a
    // record names any path it likes.
    const TrashPlaces places = PlacesOfFile(original);
    const std::string files(FolderPart(trashed));
    for (const auto& trash : {places.home, places.shared, places.own}) {
        if (trash && files == *trash + "/files/" && IsRealTrash(*trash)) {
            return true;
        }
    }
    return false;
}

} // namespace core
