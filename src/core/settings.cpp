// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "copier.h"
#include "fs.h"
#include "names.h"

#include <array>
#include <string_view>

namespace core {
namespace {

// Reader and writer share these two texts; after a change to one, lines already on disk no longer
// match and their choice stays at its default.
constexpr std::string_view kAutomaticArchivingOn = "archivage-automatique=oui";
constexpr std::string_view kAutomaticArchivingOff = "archivage-automatique=non";
// Far more than the lines the program writes: a larger file is not its own.
constexpr std::size_t kMostBytes = 4096;

std::string PathIn(const std::string& archiveFolder) {
    return archiveFolder + std::string(kSettingsFileName);
}

} // namespace

int ReadFolderSettings(const std::string& archiveFolder, FolderSettings& settings) {
    // Reset before the read, so that the early returns below leave the defaults and not the
    // caller's former values.
    settings = {};
    std::array<unsigned char, kMostBytes> buffer;
    const FileStart start = Fs().ReadStart(PathIn(archiveFolder), buffer);
    // Only a file that could not be opened because it is absent counts as success; any other error
    // goes to the caller.
    if (!start.opened && start.error == kNotFoundError) {
        return 0;
    }
    if (start.error != 0) {
        return start.error;
    }
    const std::string_view text(reinterpret_cast<const char*>(buffer.data()), start.bytes);
    // For "archivage-automatique=oui" and a newline, 26 bytes, `end` is 25 and `begin` becomes 26,
    // which ends the loop.
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(begin, end - begin);
        if (line.ends_with('\r')) {
            line.remove_suffix(1); // edited on Windows
        }
        // The whole line must match, blanks and case included; of several matching lines the last
        // one wins.
        if (line == kAutomaticArchivingOn) {
            settings.automaticArchiving = true;
        } else if (line == kAutomaticArchivingOff) {
            settings.automaticArchiving = false;
        }
        begin = end + 1;
    }
    return 0;
}

int WriteFolderSettings(const std::string& archiveFolder, const FolderSettings& settings) {
    // The text comes from `settings` alone, so a new choice needs its line here and its test in
    // the reader.
    std::string text(settings.automaticArchiving ? kAutomaticArchivingOn : kAutomaticArchivingOff);
    text += '\n';
    return WriteWholeFile(PathIn(archiveFolder), text, kAttributeHidden);
}

} // namespace core
