// SPDX-License-Identifier: GPL-3.0-or-later
// The disk as the file system sees it now is what would be there without a cut; the model keeps
// beside it only what a cut would leave: each folder's names as of its last sync and each
// file's bytes as of its last flush. Entries are told apart by the system's identity, which a
// hard link shares and a rename keeps; a file or folder made through the file system gets an
// id of its own, as the system hands a freed identity to the next file made.
#include "fs_power_cut.h"

#include "core/names.h"
#include "core/text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace core {
namespace {

namespace fsys = std::filesystem;

fsys::path NativeName(const std::string& text) {
#ifdef _WIN32
    return fsys::path(text);
#else
    // A text that is no path names nothing: an empty path, which every call refuses.
    return fsys::path(DiskNameOf(text).value_or(std::string()));
#endif
}

bool SameIgnoringCase(const fsys::path& a, const fsys::path& b) {
    const auto& x = a.native();
    const auto& y = b.native();
    const auto fold = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(),
                                              [&](auto p, auto q) { return fold(p) == fold(q); });
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> IdentityOf(const fsys::path& path) {
#ifdef _WIN32
    const HANDLE handle = ::CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    return std::pair<std::uint64_t, std::uint64_t>(
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
#else
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
#endif
}

// What is at a path, a link not followed.
EntryKind KindAt(const fsys::path& path) {
    std::error_code error;
    const auto status = fsys::symlink_status(path, error);
    switch (status.type()) {
    case fsys::file_type::not_found:
    case fsys::file_type::none:
        return EntryKind::None;
    case fsys::file_type::regular:
        return EntryKind::File;
    case fsys::file_type::directory:
        return EntryKind::Folder;
    case fsys::file_type::symlink:
        return EntryKind::Link;
    default:
        return EntryKind::Other;
    }
}

std::string ReadAll(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the bytes into the file at `path`, the same file with the same time when there is
// one; a read-only one becomes writable for as long as that takes.
void WriteAll(const fsys::path& path, const std::string& bytes) {
    std::error_code error;
    const auto permissions = fsys::status(path, error).permissions();
    const bool existed = !error;
    const bool readOnly = existed && (permissions & fsys::perms::owner_write) == fsys::perms::none;
    const auto time = fsys::last_write_time(path, error);
    if (readOnly) {
        fsys::permissions(path, fsys::perms::owner_write, fsys::perm_options::add, error);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (existed) {
        fsys::last_write_time(path, time, error);
    }
    if (readOnly) {
        fsys::permissions(path, permissions, error);
    }
}

// Moves the entry at `path` aside, under a name of its own in its folder (so on its volume).
void MoveAside(const fsys::path& path) {
    fsys::path aside;
    int n = 0;
    do {
        aside = path.parent_path() / (".coupure-" + std::to_string(n++));
    } while (KindAt(aside) != EntryKind::None);
    std::error_code error;
    fsys::rename(path, aside, error);
}

std::string WithoutFinalSeparators(std::string path) {
    while (path.size() > 1 && kPathDelimiters.find(path.back()) != std::string_view::npos) {
        path.pop_back();
    }
    return path;
}

} // namespace

PowerCutModel::PowerCutModel(const std::vector<std::string>& roots) {
    // The widest trees first: a root inside another is part of it.
    std::vector<std::string> texts;
    for (const auto& root : roots) {
        texts.push_back(WithoutFinalSeparators(root));
    }
    std::sort(texts.begin(), texts.end(),
              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    for (const auto& text : texts) {
        if (Resolve(text)) {
            continue;
        }
        const fsys::path disk = NativeName(text);
        const auto identity = IdentityOf(disk);
        if (identity && KindAt(disk) == EntryKind::Folder) {
            roots_.push_back({text, disk, Know(disk, EntryKind::Folder, *identity)});
        }
    }
}

std::optional<fsys::path> PowerCutModel::Resolve(const std::string& path) const {
    const std::string text = WithoutFinalSeparators(path);
    for (const auto& root : roots_) {
        if (text.size() < root.text.size() ||
            !EqualsIgnoringAsciiCase(std::string_view(text).substr(0, root.text.size()),
                                     root.text) ||
            (text.size() > root.text.size() &&
             kPathDelimiters.find(text[root.text.size()]) == std::string_view::npos)) {
            continue;
        }
        fsys::path at = root.disk;
        std::size_t start = root.text.size();
        while (start < text.size()) {
            const std::size_t end = text.find_first_of(kPathDelimiters, start + 1);
            const std::string name =
                text.substr(start + 1, (end == std::string::npos ? text.size() : end) - start - 1);
            start = end == std::string::npos ? text.size() : end;
            if (name.empty()) {
                continue;
            }
            const fsys::path native = NativeName(name);
            fsys::path found = native;
            if (KindAt(at / native) == EntryKind::None) {
                std::error_code error;
                for (const auto& entry : fsys::directory_iterator(at, error)) {
                    if (SameIgnoringCase(entry.path().filename(), native)) {
                        found = entry.path().filename();
                        break;
                    }
                }
            }
            at /= found;
        }
        return at;
    }
    return std::nullopt;
}

PowerCutModel::Id PowerCutModel::Know(const fsys::path& path, EntryKind kind,
                                      const Identity& identity) {
    if (const auto known = ids_.find(identity); known != ids_.end()) {
        return known->second;
    }
    const Id id = next_++;
    ids_[identity] = id;
    if (kind == EntryKind::Folder) {
        names_[id] = List(path);
    } else {
        contents_[id] = ReadAll(path);
    }
    return id;
}

PowerCutModel::Id PowerCutModel::Fresh(const Identity& identity) {
    const Id id = next_++;
    ids_[identity] = id;
    return id;
}

PowerCutModel::Names PowerCutModel::List(const fsys::path& folder) {
    Names names;
    std::error_code error;
    for (const auto& item : fsys::directory_iterator(folder, error)) {
        Entry entry;
        entry.kind = KindAt(item.path());
        if (entry.kind == EntryKind::Link) {
            entry.target = fsys::read_symlink(item.path(), error);
        } else if (entry.kind == EntryKind::File || entry.kind == EntryKind::Folder) {
            const auto identity = IdentityOf(item.path());
            if (!identity) {
                continue;
            }
            entry.id = Know(item.path(), entry.kind, *identity);
        } else {
            continue; // a pipe or device is left as it is
        }
        names[item.path().filename()] = entry;
    }
    return names;
}

void PowerCutModel::Opened(FileHandle file, const std::string& path, bool created) {
    const auto at = Resolve(path);
    if (!at || KindAt(*at) != EntryKind::File) {
        return;
    }
    const auto identity = IdentityOf(*at);
    if (!identity) {
        return;
    }
    Id id = 0;
    if (created) {
        id = Fresh(*identity);
        contents_[id].clear();
    } else {
        id = Know(*at, EntryKind::File, *identity);
    }
    open_[file] = {id, *identity, *at};
}

void PowerCutModel::Closed(FileHandle file) {
    open_.erase(file);
}

void PowerCutModel::Flushed(FileHandle file) {
    const auto open = open_.find(file);
    if (open == open_.end()) {
        return;
    }
    const Open& opened = open->second;
    // Renamed since it was opened, it is found by its identity.
    auto at = IdentityOf(opened.path) == opened.identity ? std::optional(opened.path)
                                                         : Find(opened.identity);
    if (at) {
        contents_[opened.id] = ReadAll(*at);
    }
}

void PowerCutModel::FolderCreated(const std::string& path) {
    const auto at = Resolve(path);
    const auto identity = at ? IdentityOf(*at) : std::nullopt;
    if (identity) {
        names_[Fresh(*identity)].clear();
    }
}

void PowerCutModel::FolderSynced(const std::string& folder) {
    const auto at = Resolve(folder);
    const auto identity = at ? IdentityOf(*at) : std::nullopt;
    if (identity && KindAt(*at) == EntryKind::Folder) {
        const Id id = Know(*at, EntryKind::Folder, *identity);
        names_[id] = List(*at);
    }
}

std::optional<fsys::path> PowerCutModel::Find(const Identity& identity) const {
    for (const auto& root : roots_) {
        std::error_code error;
        for (const auto& item : fsys::recursive_directory_iterator(root.disk, error)) {
            if (KindAt(item.path()) == EntryKind::File && IdentityOf(item.path()) == identity) {
                return item.path();
            }
        }
    }
    return std::nullopt;
}

std::optional<PowerCutModel::Id> PowerCutModel::IdAt(const fsys::path& path) const {
    const auto identity = IdentityOf(path);
    const auto known = identity ? ids_.find(*identity) : ids_.end();
    return known == ids_.end() ? std::nullopt : std::optional(known->second);
}

void PowerCutModel::Want(const fsys::path& folder, Id id, std::vector<Wanted>& wanted,
                         std::vector<Id>& folders) const {
    const auto names = names_.find(id);
    if (names == names_.end()) {
        return;
    }
    for (const auto& [name, entry] : names->second) {
        if (entry.kind == EntryKind::Folder) {
            // A folder moved without both its folders synced is kept in one place only.
            if (std::find(folders.begin(), folders.end(), entry.id) != folders.end()) {
                continue;
            }
            folders.push_back(entry.id);
        }
        wanted.push_back({folder / name, entry});
        if (entry.kind == EntryKind::Folder) {
            Want(folder / name, entry.id, wanted, folders);
        }
    }
}

std::map<PowerCutModel::Id, fsys::path> PowerCutModel::Present() const {
    std::map<Id, fsys::path> present;
    for (const auto& root : roots_) {
        std::error_code error;
        for (const auto& item : fsys::recursive_directory_iterator(root.disk, error)) {
            if (KindAt(item.path()) == EntryKind::File) {
                if (const auto id = IdAt(item.path())) {
                    present.emplace(*id, item.path());
                }
            }
        }
    }
    return present;
}

void PowerCutModel::Apply() {
    std::vector<Wanted> wanted;
    std::vector<Id> folders;
    for (const auto& root : roots_) {
        std::error_code error;
        fsys::create_directories(root.disk, error);
        folders.push_back(root.id);
        Want(root.disk, root.id, wanted, folders);
    }

    // The bytes first, in the files still there: a file that keeps a name stays the same file.
    auto present = Present();
    for (const auto& [id, path] : present) {
        const auto bytes = contents_.find(id);
        if (bytes != contents_.end() && ReadAll(path) != bytes->second) {
            WriteAll(path, bytes->second);
        }
    }

    // Then every name kept, parents before what they hold. What holds a name now that the
    // disk gives to another entry is moved aside, and removed with everything else not kept.
    std::error_code error;
    for (const auto& [path, entry] : wanted) {
        const EntryKind now = KindAt(path);
        const bool same =
            now == entry.kind &&
            (entry.kind == EntryKind::Folder ||
             (entry.kind == EntryKind::File && IdAt(path) == entry.id) ||
             (entry.kind == EntryKind::Link && fsys::read_symlink(path, error) == entry.target));
        if (same) {
            continue;
        }
        if (now != EntryKind::None) {
            MoveAside(path);
            present = Present();
        }
        switch (entry.kind) {
        case EntryKind::Folder:
            fsys::create_directory(path, error);
            break;
        case EntryKind::Link:
            fsys::create_symlink(entry.target, path, error);
            break;
        default:
            // A second name of one file is a link to the first; across volumes, a copy.
            if (const auto other = present.find(entry.id); other != present.end()) {
                fsys::create_hard_link(other->second, path, error);
                if (!error) {
                    break;
                }
            }
            WriteAll(path, contents_[entry.id]);
            present.emplace(entry.id, path);
            break;
        }
    }

    std::vector<fsys::path> kept;
    for (const auto& item : wanted) {
        kept.push_back(item.path);
    }
    std::sort(kept.begin(), kept.end());
    const auto remove = [&](const auto& self, const fsys::path& folder) -> void {
        for (const auto& item : fsys::directory_iterator(folder, error)) {
            const EntryKind kind = KindAt(item.path());
            if (std::binary_search(kept.begin(), kept.end(), item.path())) {
                if (kind == EntryKind::Folder) {
                    self(self, item.path());
                }
            } else if (kind != EntryKind::Other) {
                std::error_code ignored;
                fsys::remove_all(item.path(), ignored);
            }
        }
    };
    for (const auto& root : roots_) {
        remove(remove, root.disk);
    }
}

} // namespace core
