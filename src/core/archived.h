// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a savegame is archived: an archive holds its bytes, under the name that archiving
// gives it or a case twin of that name, or under another number of the same scene with the save
// number alone other (a renumbering changes both). A wrong "archived" would let the player
// delete his only copy, so it is said only of bytes read and compared, or of a pair of files
// that nothing has written, replaced or renamed since they were.
#include "copier.h"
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
    // The listed archive names of the scene of the archive name `name` ("<scene>.<digits>",
    // the scene without regard to A-Z case) under any other number, in the listing's order;
    // the twins of `name` are not among them.
    std::vector<std::string> OtherNumbersOf(std::string_view name) const;

private:
    using Index = std::vector<std::pair<std::uint64_t, std::size_t>>; // sorted
    std::vector<std::string> names_;
    Index byFoldedHash_;
    Index bySceneHash_; // the archive names alone
};

// Compares two files byte for byte, and keeps the verdict for as long as neither file changes.
// A file is known again by its volume, identity, size and change time (ctime), which every
// write, replacement and rename moves on and no call sets back; the modification time is not
// enough, since it can be set back. A file changed less than two seconds before a comparison
// is not kept: a change right after it could carry the same change time, as the clock of the
// file system is coarse. Where the platform gives no change time, nothing is kept.
class ComparedFiles {
public:
    // How alike the two files are, the two bytes of the save number set apart: a savegame and
    // its archive renumbered since. Files of different sizes are not read; the reading yields
    // to the window. Files shorter than a header have no number, and differ in any byte.
    Likeness Compare(const std::string& first, const std::string& second);

private:
    struct Verdict {
        FileStamp first;
        FileStamp second;
        Likeness likeness = Likeness::Unread;
    };
    std::vector<Verdict> kept_;
};

// Which archive of a listing holds a savegame's bytes.
struct Holding {
    // Its listed name; empty when none does.
    std::string archive{};
    // It holds them under another number: all but the two bytes of the save number.
    bool renumbered = false;
    // When none holds them: the listed name of an archive of the savegame's archiving name
    // (or a case twin) read with other bytes, or empty.
    std::string otherBytes{};
};

// The archive of `listed` (names in `archiveFolder`) that holds the bytes of the savegame at
// `savegame`: under `archiveName` or a case twin of it, exactly, else under another number of
// its scene, the save number alone other.
Holding ArchiveHolding(const std::string& savegame, const std::string& archiveFolder,
                       std::string_view archiveName, const ArchiveNames& listed,
                       ComparedFiles& compared);

} // namespace core
