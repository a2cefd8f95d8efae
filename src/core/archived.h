// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a savegame is archived: an archive holds exactly its bytes, under the name that
// archiving gives it or a case twin of that name. A wrong "archived" would let the player delete
// his only copy, so it is said only of bytes read and compared, or of a pair of files that
// nothing has written, replaced or renamed since they were.
#include "fs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// The names of an archive folder's listing, found without regard to A-Z case. Made once per
// listing: it holds thousands of names, and a savegame table asks for fifteen.
class ArchiveNames {
public:
    ArchiveNames() = default;
    explicit ArchiveNames(std::vector<std::string> names);
    // The listed names equal to `name` but for A-Z case, `name` itself first.
    std::vector<std::string> TwinsOf(std::string_view name) const;

private:
    std::vector<std::string> names_;
    std::vector<std::pair<std::uint64_t, std::size_t>> byFoldedHash_; // sorted
};

// Compares two files byte for byte, and keeps the verdict for as long as neither file changes.
// A file is known again by its volume, identity, size and change time (ctime), which every
// write, replacement and rename moves on and no call sets back; the modification time is not
// enough, since it can be set back. A file changed less than two seconds before a comparison
// is not kept: a change right after it could carry the same change time, as the clock of the
// file system is coarse. Where the platform gives no change time, nothing is kept.
class ComparedFiles {
public:
    // True when both files can be read and hold the same bytes. Files of different sizes are
    // not read; the reading yields to the window.
    bool SameBytes(const std::string& first, const std::string& second);

private:
    struct Verdict {
        FileStamp first;
        FileStamp second;
        bool same = false;
    };
    std::vector<Verdict> kept_;
};

// The archive of `listed` (names in `archiveFolder`) that holds exactly the bytes of the
// savegame at `savegame`, under `archiveName` or a case twin of it: its listed name, or empty
// when there is none.
std::string ArchiveHolding(const std::string& savegame, const std::string& archiveFolder,
                           std::string_view archiveName, const ArchiveNames& listed,
                           ComparedFiles& compared);

} // namespace core
