// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A look over the archive folder that changes nothing: the header of every file, and what does
// not fit the way archives are named and numbered. Only the headers are read, but where two
// archives have the same size and header: then their contents tell whether one is a copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace core {

struct ArchiveCheck {
    struct ShortFile {
        std::string name;
        std::int64_t size = 0;
        bool operator==(const ShortFile&) const = default;
    };
    // An archive whose name's number is not the save number in its header.
    struct Misnumbered {
        std::string name;
        std::uint16_t headerNumber = 0;
        bool operator==(const Misnumbered&) const = default;
    };
    struct SharedNumber {
        std::uint16_t saveNumber = 0;
        std::vector<std::string> names;
        bool operator==(const SharedNumber&) const = default;
    };
    struct Unreadable {
        std::string name;
        int error = 0;
        bool operator==(const Unreadable&) const = default;
    };

    // 0 when the folder was read; nothing below is known otherwise.
    int folderError = 0;
    // The files looked at: every ordinary file but the program's own.
    std::size_t fileCount = 0;
    // Names in the order of the listing (A-Z case aside); numbers in ascending order.
    std::vector<ShortFile> tooShort;
    std::vector<Misnumbered> misnumbered;
    std::vector<SharedNumber> sharedNumbers;
    // Each set holds the names of files of one content (size and hash), at least two.
    std::vector<std::vector<std::string>> sameContent;
    std::vector<std::string> notArchives;
    std::vector<Unreadable> unreadable;

    bool NothingToReport() const;
};

// The two rounds of a check: every file's header, then the whole of the files that another has
// the same size and header as.
enum class ArchiveCheckRound { Headers, Contents };

// Called before each file of a round with the files done and the round's total; false stops
// the check.
using ArchiveCheckProgress =
    std::function<bool(ArchiveCheckRound round, std::size_t done, std::size_t total)>;

// Checks the archive folder `folder` (ending in the separator). Nothing when the progress asked
// to stop.
std::optional<ArchiveCheck> CheckArchives(const std::string& folder,
                                          const ArchiveCheckProgress& progress);

} // namespace core
