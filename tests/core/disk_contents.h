// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a test reads back from the disk: a file's bytes, a folder's names.
#include "core/names.h"
#include "core/undo.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

inline std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a folder, but for the program's own: the folder of the undo record and the
// lock.
inline std::set<std::string> NamesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!(entry.is_directory() && name == core::kUndoFolderName) &&
            !(entry.is_regular_file() && name == core::kLockFileName)) {
            names.insert(name);
        }
    }
    return names;
}

// Every file and folder below `folder`, the undo record's included, by path relative to it,
// with a file's bytes.
inline std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files[std::filesystem::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "<dossier>" : Contents(entry.path());
    }
    return files;
}

// A file without any write permission: read-only, as the game's platform knows it.
inline void MakeReadOnly(const std::filesystem::path& path) {
    using std::filesystem::perms;
    std::filesystem::permissions(path,
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
}
