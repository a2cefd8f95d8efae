// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the disk keeps of some folders' trees when the power is cut: for FaultyFileSystem.
// A file's bytes are kept as of its last flush, a folder's names as of its last sync.
#include "core/fs.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace core {

class PowerCutModel {
public:
    // Everything in the trees under `roots` (program text) counts as on the disk.
    explicit PowerCutModel(const std::vector<std::string>& roots);

    // Calls of the file system that succeeded and bear on what the disk keeps. Paths are
    // program text, in any A-Z case; those outside the trees are ignored.
    void Opened(FileHandle file, const std::string& path, bool created);
    void Closed(FileHandle file);
    void Flushed(FileHandle file);
    void FolderCreated(const std::string& path);
    void FolderSynced(const std::string& folder);

    // Rewrites the trees on the real disk to what the disk keeps.
    void Apply();

private:
    // Our own name for a file or folder: the system's identity of a deleted file comes back
    // on the next file made, which is another file.
    using Id = std::uint64_t;
    // Volume and index, as the system numbers them.
    using Identity = std::pair<std::uint64_t, std::uint64_t>;
    struct Entry {
        EntryKind kind = EntryKind::None; // File, Folder or Link
        Id id = 0;                        // File or Folder
        std::filesystem::path target;     // Link
    };
    using Names = std::map<std::filesystem::path, Entry>;
    struct Root {
        std::string text; // as given, without a final separator
        std::filesystem::path disk;
        Id id = 0;
    };
    struct Open {
        Id id = 0;
        Identity identity;
        std::filesystem::path path; // on disk, when it was opened
    };
    struct Wanted {
        std::filesystem::path path;
        Entry entry;
    };

    // The path on disk of a path in a tree: each name below the root in the case it has on
    // disk, or as given where there is none.
    std::optional<std::filesystem::path> Resolve(const std::string& path) const;
    // The id of an entry; one seen for the first time counts as on the disk as it is.
    Id Know(const std::filesystem::path& path, EntryKind kind, const Identity& identity);
    Id Fresh(const Identity& identity);
    Names List(const std::filesystem::path& folder);
    std::optional<std::filesystem::path> Find(const Identity& identity) const;
    std::optional<Id> IdAt(const std::filesystem::path& path) const;
    void Want(const std::filesystem::path& folder, Id id, std::vector<Wanted>& wanted,
              std::vector<Id>& folders) const;
    // One path of every known file that has a name in the trees now.
    std::map<Id, std::filesystem::path> Present() const;

    std::vector<Root> roots_;
    std::map<Identity, Id> ids_;
    Id next_ = 1;
    std::map<Id, Names> names_;          // a folder's names on the disk
    std::map<Id, std::string> contents_; // a file's bytes on the disk
    std::map<FileHandle, Open> open_;
};

} // namespace core
