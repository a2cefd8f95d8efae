// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 77-byte header at the start of every savegame and archive: the scene name (DOS code
// page, up to its first NUL, only bytes 0-49 used) and the save number (bytes 75-76, low byte
// first). Nothing behind the header is ever read or written here.
#include "fs.h"
#include "program_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

inline constexpr std::size_t kHeaderSize = 77;
inline constexpr std::size_t kSceneNameLimit = 50;
inline constexpr std::size_t kSaveNumberOffset = 75;

// The DOS code page's small accented letters folded to plain ASCII; every other byte unchanged.
char FoldDosAccent(char byte);

using HeaderBytes = std::array<unsigned char, kHeaderSize>;
using SaveNumberBytes = std::array<unsigned char, 2>;

// The values of a complete header.
std::string SceneDescriptionOf(std::span<const unsigned char, kHeaderSize> header);
std::uint16_t SaveNumberOf(std::span<const unsigned char, kHeaderSize> header);
SaveNumberBytes SaveNumberBytesOf(std::span<const unsigned char, kHeaderSize> header);

// What reading the header of a file gave.
struct HeaderRead {
    bool opened = false; // false: `error` says why the file did not open
    int error = 0;       // 0, or the error number of the step that failed
    std::size_t bytes = 0;
    std::int64_t size = 0; // the file's size, when it was read without error
    HeaderBytes header{};

    // The whole header was read.
    bool Complete() const { return error == 0 && bytes == kHeaderSize; }
};

// The header in the start of a file read into `buffer` (a folder's look over every header
// reads them in one go).
HeaderRead HeaderReadOf(const FileStart& start, std::span<const unsigned char, kHeaderSize> buffer);
// Reads the header of the file at `path`.
HeaderRead ReadHeader(const std::string& path);

// Writes the save number bytes into the file at `path`, then on the disk itself; 0 or the error
// number.
int WriteSaveNumber(const std::string& path, const SaveNumberBytes& bytes);

// Reads the header of a savegame. `description` is emptied, then set with `number` (the save
// number text) when the whole header could be read; a file shorter than the header changes
// neither. 0, or the error number of a file that does not open, for the window to say.
int ReadSaveHeader(const std::string& path, std::string& description, std::string& number);

// What a renumbering did, and what went wrong on the way, for the window to say.
struct Renumbered {
    // The new save number text; empty when the archive was left as it was.
    std::string number{};
    enum class Problem {
        None,
        OpenFailed,       // `error`: it does not open for reading and writing
        ReadFailed,       // `error`: its header cannot be read
        NotModified,      // it cannot be changed; renumbered, its old name stayed beside
        NameTaken,        // another file holds `newPath`: nothing changed
        HeaderLeftBehind, // it keeps its name, but its header holds `headerNumber`
    };
    Problem problem = Problem::None;
    int error = 0;
    std::string newPath{};
    std::uint16_t headerNumber = 0;
};

// Gives an archive a new save number, in its header and in its file name's extension. A
// header that is too short leaves it as it was, and is no problem. `copying` is the run of
// copies it belongs to, as the copier takes it.
Renumbered RenumberArchive(const std::string& path, std::uint16_t saveNumber,
                           const CopyState& copying);
// The same, to the name `newPath` (of the same folder) with the save number bytes `wanted`,
// which the name need not show: the undo puts an archive back as it was. The number of what is
// returned is the new name's extension.
Renumbered RenumberArchiveTo(const std::string& path, const std::string& newPath,
                             const SaveNumberBytes& wanted, const CopyState& copying);

// An archive of a renumbering and the save number it is to get.
struct ArchiveRenumbering {
    std::string fileName;
    std::uint16_t saveNumber = 0;
};

// Why an archive of a renumbering cannot get its new number: it does not open for reading and
// writing, or another file holds its new name when its turn comes.
struct RenumberingObstacle {
    std::string fileName;
    int openError = 0;
    std::string newName;
    std::string takenBy; // the name on the disk, in its own A-Z case; empty when free
};

// Checks, changing nothing, a renumbering of archives of `folder` (ending in the separator)
// made in the order given. Each archive renamed before another's turn has given up its old name
// and taken its new one by then. One obstacle per archive that cannot be renumbered.
std::vector<RenumberingObstacle> CheckRenumbering(const std::string& folder,
                                                  const std::vector<ArchiveRenumbering>& run);

// True when the file at `path` is shorter than a header, so it is no savegame and no archive.
// A file that cannot be looked at is not judged here: its users say why.
bool LacksSaveHeader(const std::string& path);

} // namespace core
