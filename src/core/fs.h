// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// All access to the disk goes through FileSystem. Paths are Windows-1252 text, as everywhere in
// the program; the implementation converts them to the platform's file names. Failures are the
// operating system's error numbers (errno on POSIX, GetLastError on Windows). Names are matched
// without regard to A-Z case, as on the platform the game runs on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#endif

namespace core {

struct FolderListing {
    int error = 0;                  // 0 when the folder was read
    std::vector<std::string> names; // ordinary files only, in no particular order
    std::size_t others = 0;         // the entries that are not listed: folders, links, pipes …
};

// An open file of a FileSystem.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class OpenMode { Read, ReadWrite };

// What a block read or write did: the bytes it moved, and 0 or the error that stopped it.
struct Transfer {
    std::size_t bytes = 0;
    int error = 0;
};

// What tells one state of a file from another without reading it: a file written or replaced
// since has another size, time or identity.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified = 0; // in the platform's own unit
    std::uint64_t volume = 0;
    std::uint64_t identity = 0;
    // The last change of the file or of its entry (POSIX ctime), in nanoseconds since 1970: no
    // call sets it back. 0 where the platform does not give it. Not part of the equality: it
    // moves on with a second name, a rename or new attributes too, which are no new contents.
    std::int64_t changed = 0;
    // How many names the file has (a hard link outside the game folder is one). Not part of
    // the equality either.
    std::uint32_t links = 1;
    bool operator==(const FileStamp& other) const {
        return size == other.size && modified == other.modified && volume == other.volume &&
               identity == other.identity;
    }
};

// What reading the start of a file gave: 0 or the error, the bytes read (all of a file shorter
// than asked) and the file's size. `opened` tells an error of the opening from a later one.
struct FileStart {
    bool opened = false;
    int error = 0;
    std::size_t bytes = 0;
    std::int64_t size = 0;
};

// File attribute bits as the game's platform numbers them. Linux knows only read-only (no
// write permission); the others are ignored there.
inline constexpr unsigned kAttributeReadOnly = 0x01;
inline constexpr unsigned kAttributeHidden = 0x02;
inline constexpr unsigned kAttributeSystem = 0x04;
inline constexpr unsigned kAttributeArchive = 0x20;

// Error numbers that the program itself reports.
#ifdef _WIN32
inline constexpr int kDiskFullError = 112;    // ERROR_DISK_FULL
inline constexpr int kFileExistsError = 80;   // ERROR_FILE_EXISTS
inline constexpr int kInvalidNameError = 123; // ERROR_INVALID_NAME
inline constexpr int kOtherDiskError = 17;    // ERROR_NOT_SAME_DEVICE
inline constexpr int kNotFoundError = 2;      // ERROR_FILE_NOT_FOUND
inline constexpr int kNotALinkError = 4390;   // ERROR_NOT_A_REPARSE_POINT
#else
inline constexpr int kDiskFullError = ENOSPC;
inline constexpr int kFileExistsError = EEXIST;
inline constexpr int kInvalidNameError = EINVAL;
inline constexpr int kOtherDiskError = EXDEV;
inline constexpr int kNotFoundError = ENOENT;
inline constexpr int kNotALinkError = EINVAL;
#endif

// What an entry is, seen without following a link.
enum class EntryKind { None, File, Folder, Link, Other };

// What a command may replace or delete with its old state kept, and the undo put back: an
// ordinary file, or a link as the link itself (whatever it reaches, even nothing).
inline bool IsFileOrLink(EntryKind kind) {
    return kind == EntryKind::File || kind == EntryKind::Link;
}

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool IsFolder(const std::string& path) = 0;
    virtual bool IsFile(const std::string& path) = 0;
    // 0, or the error number.
    virtual int CreateFolder(const std::string& path) = 0;
    // The same, for a folder only its owner may list or enter (on POSIX, mode 0700 from the
    // start): the desktop's trash.
    virtual int CreatePrivateFolder(const std::string& path) = 0;
    virtual FolderListing ListFiles(const std::string& folder) = 0;
    // Every existing entry (file or folder) whose path equals `path` without regard to A-Z
    // case, in the case it has on disk; empty when there is none. A folder copied from another
    // system may hold "archives" for "Archives", or "SAVEGAME.0" beside "savegame.0".
    virtual std::vector<std::string> CaseVariants(const std::string& path) = 0;
    // 0 with the stamp of an ordinary file, or the error number.
    virtual int Stamp(const std::string& path, FileStamp& stamp) = 0;
    // Gives an existing file a second name, a new one, on the same volume; both names then
    // show one file.
    virtual int HardLink(const std::string& existing, const std::string& link) = 0;
    // Removes an empty folder.
    virtual int DeleteFolder(const std::string& path) = 0;
    // The entry of exactly this name (a case twin is another entry), a link not followed.
    virtual EntryKind KindOf(const std::string& path) = 0;
    // The path a symbolic link holds, in its bytes; 0, or the error number: kNotALinkError for
    // an entry that is no link the program reads (any, on Windows, where a cloud placeholder
    // is a link too and reads as the file it stands for).
    virtual int ReadLink(const std::string& path, std::string& target) = 0;
    // Puts the names of a folder (files created, renamed or deleted in it) on the disk itself.
    virtual int SyncFolder(const std::string& folder) = 0;
    // Bytes available to the user on the volume holding `path`; -1 when it cannot be queried.
    virtual std::int64_t FreeBytes(const std::string& path) = 0;

    // Opens an existing ordinary file; never creates one. 0, or the error number.
    virtual int Open(const std::string& path, OpenMode mode, FileHandle& file) = 0;
    // Creates a file for writing that must not exist yet, in any A-Z case.
    virtual int CreateNew(const std::string& path, FileHandle& file) = 0;
    // Up to `count` bytes from the current position; fewer only at the end of the file.
    virtual Transfer Read(FileHandle file, void* buffer, std::size_t count) = 0;
    virtual Transfer Write(FileHandle file, const void* buffer, std::size_t count) = 0;
    virtual int Seek(FileHandle file, std::int64_t offset) = 0;
    virtual int Size(FileHandle file, std::int64_t& size) = 0;
    // Puts everything written so far on the disk itself.
    virtual int Flush(FileHandle file) = 0;
    virtual int Close(FileHandle file) = 0;
    // The start of an existing ordinary file: up to `buffer.size()` bytes of it, read into
    // `buffer`, and its size.
    FileStart ReadStart(const std::string& path, std::span<unsigned char> buffer);
    // The same for each of `names` in `folder` (ending in the separator), handed to `each` with
    // its index in turn until `each` answers false; `buffer` holds the start meanwhile. Through
    // one handle on the folder where the platform has one: a look over the headers of a whole
    // folder makes thousands of such reads.
    virtual void ReadStarts(const std::string& folder, const std::vector<std::string>& names,
                            std::span<unsigned char> buffer,
                            const std::function<bool(std::size_t, const FileStart&)>& each);

    virtual int Delete(const std::string& path) = 0;
    // Gives a file a new name that no file has yet, in any A-Z case; never replaces a file,
    // even one that appears meanwhile.
    virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
    // Moves a complete file over `to`, the one intended replacement; it takes the place of
    // every A-Z case variant of that name. A read-only file there is not replaced.
    virtual int Replace(const std::string& from, const std::string& to) = 0;
    // Moves a complete file over exactly the name `to`: a file there in another A-Z case stays
    // as it is. A read-only file there is not replaced.
    virtual int ReplaceExact(const std::string& from, const std::string& to) = 0;
    // For a run of many changes among the names of one folder (`folder` ending in the
    // separator): until released, a disk that tells A-Z case apart answers which spellings of
    // a name stand there from one listing, kept up to date with this program's own changes and
    // read again whenever the folder changes otherwise. One folder is held at a time; holding
    // it again (a run within a command) keeps it until as many releases.
    virtual void HoldListing(const std::string& folder) { (void)folder; }
    virtual void ReleaseListing() {}
    // Sets a file's modification time, in the unit of FileStamp::modified.
    virtual int SetModified(const std::string& path, std::int64_t modified) = 0;
    virtual int GetAttributes(const std::string& path, unsigned& attributes) = 0;
    virtual int SetAttributes(const std::string& path, unsigned attributes) = 0;
};

// Closes a file on every way out of a scope; Close() closes it earlier and tells how it went.
class FileGuard {
public:
    FileGuard(FileSystem& fs, FileHandle file) : fs_(fs), file_(file) {}
    ~FileGuard() { Close(); }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;

    int Close() {
        const FileHandle file = std::exchange(file_, kNoFile);
        return file == kNoFile ? 0 : fs_.Close(file);
    }

private:
    FileSystem& fs_;
    FileHandle file_;
};

// The file system of this platform: a new one, or the one the program shares.
std::unique_ptr<FileSystem> MakePlatformFileSystem();
FileSystem& PlatformFileSystem();

// The file system that the program uses; the platform's unless a test installed another.
FileSystem& Fs();

// Installs `fs` for the lifetime of this object (tests).
// Holds the listing of a folder for as long as it lives.
class HeldListing {
public:
    HeldListing(FileSystem& fs, const std::string& folder) : fs_(fs) { fs_.HoldListing(folder); }
    ~HeldListing() { fs_.ReleaseListing(); }
    HeldListing(const HeldListing&) = delete;
    HeldListing& operator=(const HeldListing&) = delete;

private:
    FileSystem& fs_;
};

class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

// The full path of the running executable, Windows-1252; empty when unknown.
std::string ExecutablePath();

} // namespace core
