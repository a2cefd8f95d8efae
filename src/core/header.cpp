// SPDX-License-Identifier: GPL-3.0-or-later
#include "header.h"

#include "copier.h"
#include "fs.h"
#include "hooks.h"
#include "names.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace core {
namespace {

std::uint16_t NumberOf(const SaveNumberBytes& bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

Renumbered Failed(Renumbered::Problem problem, int error = 0) {
    Renumbered renumbered;
    renumbered.problem = problem;
    renumbered.error = error;
    return renumbered;
}

Renumbered NameTaken(const std::string& newPath) {
    Renumbered renumbered = Failed(Renumbered::Problem::NameTaken);
    renumbered.newPath = newPath;
    return renumbered;
}

// The archive keeps its name while its header holds another number than the one it had.
Renumbered HeaderLeftBehind(const SaveNumberBytes& onDisk) {
    Renumbered renumbered = Failed(Renumbered::Problem::HeaderLeftBehind);
    renumbered.headerNumber = NumberOf(onDisk);
    return renumbered;
}

// Both bytes in one write, then on the disk itself; 0 or the error number. `onDisk` follows
// every byte that reached the file, also when the write stopped halfway.
int WriteSaveNumberInto(FileSystem& fs, FileHandle file, const SaveNumberBytes& bytes,
                        SaveNumberBytes& onDisk) {
    if (const int error = fs.Seek(file, kSaveNumberOffset); error != 0) {
        return error;
    }
    const Transfer written = fs.Write(file, bytes.data(), bytes.size());
    std::copy_n(bytes.begin(), std::min(written.bytes, bytes.size()), onDisk.begin());
    return written.error != 0             ? written.error
           : written.bytes < bytes.size() ? kDiskFullError
                                          : fs.Flush(file);
}

// One fault may strike the way back too; a second attempt then still brings the old number
// back, so two faults never leave a header that disagrees with the name.
constexpr int kRestoreAttempts = 2;

// Puts the old save number back into the archive: `file` while it is still open, kNoFile to
// open it again at `path`.
bool RestoreSaveNumber(FileSystem& fs, const std::string& path, FileHandle file,
                       const SaveNumberBytes& old, SaveNumberBytes& onDisk) {
    for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
        FileHandle reopened = kNoFile;
        if (file == kNoFile && fs.Open(path, OpenMode::ReadWrite, reopened) != 0) {
            continue;
        }
        FileGuard guard(fs, reopened); // closes only what this attempt opened
        if (WriteSaveNumberInto(fs, file == kNoFile ? reopened : file, old, onDisk) == 0) {
            return true;
        }
    }
    return false;
}

// Renumbers an archive by a copy made beside it with the new save number bytes, put in place
// under its new name whole: name and header move together, and the file's other names are not
// touched. The old name goes once the new one is on the disk.
Renumbered RenumberBeside(const std::string& path, const std::string& newPath,
                          const SaveNumberBytes& wanted, const std::string& numberText,
                          const CopyState& copying) {
    const bool renamed = newPath != path;
    const int error = CopyWholeFileWith(
        path, newPath, kSaveNumberOffset, wanted,
        renamed ? CopyPlacement::NewName : CopyPlacement::ReplaceExactName, copying);
    if (error == kFileExistsError) {
        return NameTaken(newPath);
    }
    if (error != 0) {
        return Failed(Renumbered::Problem::NotModified);
    }
    Renumbered renumbered{numberText};
    if (renamed && DeleteWhileYielding(path, copying) == 0) {
        Fs().SyncFolder(std::string(FolderPart(path)));
    } else if (renamed) {
        renumbered.problem = Renumbered::Problem::NotModified; // its old name stays beside
    }
    return renumbered;
}

} // namespace

char FoldDosAccent(char byte) {
    switch (static_cast<unsigned char>(byte)) {
    case 0x82:
    case 0x88:
    case 0x89:
    case 0x8A:
        return 'e';
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0xA0:
        return 'a';
    case 0x87:
        return 'c';
    case 0x81:
    case 0x96:
    case 0x97:
    case 0xA3:
        return 'u';
    case 0x93:
    case 0x94:
    case 0x95:
    case 0xA2:
        return 'o';
    case 0x8B:
    case 0x8C:
    case 0x8D:
    case 0xA1:
        return 'i';
    default:
        return byte;
    }
}

std::string SceneDescriptionOf(std::span<const unsigned char, kHeaderSize> header) {
    std::string description;
    for (std::size_t i = 0; i < kSceneNameLimit && header[i] != 0; ++i) {
        description += FoldDosAccent(static_cast<char>(header[i]));
    }
    return description;
}

SaveNumberBytes SaveNumberBytesOf(std::span<const unsigned char, kHeaderSize> header) {
    return {header[kSaveNumberOffset], header[kSaveNumberOffset + 1]};
}

std::uint16_t SaveNumberOf(std::span<const unsigned char, kHeaderSize> header) {
    return NumberOf(SaveNumberBytesOf(header));
}

HeaderRead HeaderReadOf(const FileStart& start,
                        std::span<const unsigned char, kHeaderSize> buffer) {
    HeaderRead read;
    read.opened = start.opened;
    read.error = start.error;
    read.bytes = std::min(start.bytes, kHeaderSize);
    read.size = start.size;
    std::copy_n(buffer.begin(), read.bytes, read.header.begin());
    return read;
}

HeaderRead ReadHeader(const std::string& path) {
    HeaderBytes buffer{};
    return HeaderReadOf(Fs().ReadStart(path, buffer), buffer);
}

int WriteSaveNumber(const std::string& path, const SaveNumberBytes& bytes) {
    FileSystem& fs = Fs();
    FileHandle file = kNoFile;
    if (const int error = fs.Open(path, OpenMode::ReadWrite, file); error != 0) {
        return error;
    }
    FileGuard guard(fs, file);
    SaveNumberBytes onDisk{};
    const int error = WriteSaveNumberInto(fs, file, bytes, onDisk);
    const int closed = guard.Close();
    return error != 0 ? error : closed;
}

int ReadSaveHeader(const std::string& path, std::string& description, std::string& number) {
    description.clear();
    const HeaderRead read = ReadHeader(path);
    if (!read.opened) {
        return read.error;
    }
    if (read.Complete()) {
        number = SaveNumberText(SaveNumberOf(read.header));
        description = SceneDescriptionOf(read.header);
    }
    return 0;
}

Renumbered RenumberArchive(const std::string& path, std::uint16_t saveNumber,
                           const CopyState& copying) {
    const std::string numberText = SaveNumberText(saveNumber);
    const SaveNumberBytes wanted = {static_cast<unsigned char>(saveNumber & 0xFF),
                                    static_cast<unsigned char>(saveNumber >> 8)};
    Renumbered renumbered =
        RenumberArchiveTo(path, WithExtension(path, numberText), wanted, copying);
    if (!renumbered.number.empty()) {
        renumbered.number = numberText;
    }
    return renumbered;
}

Renumbered RenumberArchiveTo(const std::string& path, const std::string& newPath,
                             const SaveNumberBytes& wanted, const CopyState& copying) {
    FileSystem& fs = Fs();
    FileHandle file = kNoFile;
    if (const int error = fs.Open(path, OpenMode::ReadWrite, file); error != 0) {
        return Failed(Renumbered::Problem::OpenFailed, error);
    }
    FileGuard guard(fs, file);
    // Read through the handle that writes it: the bytes written back are of this very file.
    HeaderBytes header{};
    const Transfer read = fs.Read(file, header.data(), header.size());
    if (read.error != 0) {
        return Failed(Renumbered::Problem::ReadFailed, read.error);
    }
    if (read.bytes != header.size()) {
        return {}; // no header to renumber
    }

    const std::string_view leaf = FileNamePart(newPath);
    const std::string numberText(leaf.substr(std::min(leaf.size(), leaf.rfind('.') + 1)));
    const bool renamed = newPath != path;
    // Another file of the new name is never replaced: nothing changes then.
    // Asked of the held listing: one look, whatever stands there.
    if (renamed && !fs.CaseVariants(newPath).empty()) {
        return NameTaken(newPath);
    }

    const SaveNumberBytes old = SaveNumberBytesOf(header);
    // An archive with other names (a backup made with hard links, a snapshot) is never written
    // into: they would change with it. A renumbered copy takes its place, and they keep the old
    // bytes.
    if (FileStamp stamp; fs.Stamp(path, stamp) == 0 && stamp.links > 1) {
        guard.Close();
        return RenumberBeside(path, newPath, wanted, numberText, copying);
    }
    // The new number is on the disk before the name changes, and is taken back when the name
    // cannot change: name and header move together.
    SaveNumberBytes onDisk = old;
    if (WriteSaveNumberInto(fs, file, wanted, onDisk) != 0) {
        return onDisk == old || RestoreSaveNumber(fs, path, file, old, onDisk)
                   ? Failed(Renumbered::Problem::NotModified)
                   : HeaderLeftBehind(onDisk);
    }
    // The number is already on the disk: a close that reports a failure loses nothing.
    guard.Close();
    if (!renamed) {
        return {numberText};
    }
    if (const int error = fs.RenameNoReplace(path, newPath); error != 0) {
        if (!RestoreSaveNumber(fs, path, kNoFile, old, onDisk)) {
            return HeaderLeftBehind(onDisk);
        }
        return error == kFileExistsError ? NameTaken(newPath)
                                         : Failed(Renumbered::Problem::NotModified);
    }
    return {numberText};
}

std::vector<RenumberingObstacle> CheckRenumbering(const std::string& folder,
                                                  const std::vector<ArchiveRenumbering>& run) {
    FileSystem& fs = Fs();
    const auto folded = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(), FoldAsciiCase);
        return name;
    };
    // The names that the archives renamed before the current one gave up (exactly as on the
    // disk) and took (in any A-Z case).
    std::unordered_set<std::string> givenUp;
    std::unordered_set<std::string> taken;
    std::vector<RenumberingObstacle> obstacles;
    for (const auto& archive : run) {
        Yield();
        RenumberingObstacle obstacle;
        obstacle.fileName = archive.fileName;
        obstacle.newName = WithExtension(archive.fileName, SaveNumberText(archive.saveNumber));
        FileHandle file = kNoFile;
        obstacle.openError = fs.Open(folder + archive.fileName, OpenMode::ReadWrite, file);
        if (obstacle.openError == 0) {
            fs.Close(file);
        }
        if (obstacle.newName != archive.fileName) {
            if (taken.count(folded(obstacle.newName)) != 0) {
                obstacle.takenBy = obstacle.newName;
            }
            for (const auto& variant : fs.CaseVariants(folder + obstacle.newName)) {
                const std::string name(FileNamePart(variant));
                if (obstacle.takenBy.empty() && givenUp.count(name) == 0) {
                    obstacle.takenBy = name;
                }
            }
            // The run goes on as if this archive got its new number: what stops it is said
            // of it alone.
            givenUp.insert(archive.fileName);
            taken.insert(folded(obstacle.newName));
        }
        if (obstacle.openError != 0 || !obstacle.takenBy.empty()) {
            obstacles.push_back(std::move(obstacle));
        }
    }
    return obstacles;
}

bool LacksSaveHeader(const std::string& path) {
    // Told by its size: thousands of archives are asked about before a renumbering, which
    // opens none but those it changes.
    FileStamp stamp;
    return Fs().Stamp(path, stamp) == 0 && stamp.size < static_cast<std::int64_t>(kHeaderSize);
}

} // namespace core
