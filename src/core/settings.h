// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's choices for one game folder, kept in a hidden file of its archive folder
// (names.h: kSettingsFileName): they move and are copied with the folder, and no list shows the
// file. A line per choice; what the program does not know is ignored, so that a file written by
// a later version still reads.
#include <string>

namespace core {

struct FolderSettings {
    // After each game the program started, the savegames in no archive are archived.
    bool automaticArchiving = false;
    bool operator==(const FolderSettings&) const = default;
};

// The settings of the archive folder `archiveFolder` (ending in the separator): 0 with them
// read, also when there is no file yet (every choice then as it starts), or the error number
// (and every choice as it starts).
int ReadFolderSettings(const std::string& archiveFolder, FolderSettings& settings);
// 0, or the error number: the file is then as it was.
int WriteFolderSettings(const std::string& archiveFolder, const FolderSettings& settings);

} // namespace core
