// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a test reads back from the disk: a file's bytes, a folder's names.
#include "core/undo.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

inline std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a folder, but for the folder of the undo record, which is the program's own.
inline std::set<std::string> NamesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!(entry.is_directory() && entry.path().filename() == core::kUndoFolderName)) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

// A file without any write permission: read-only, as the game's platform knows it.
inline void MakeReadOnly(const std::filesystem::path& path) {
    using std::filesystem::perms;
    std::filesystem::permissions(path,
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
}
