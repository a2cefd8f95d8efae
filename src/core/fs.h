#pragma once
// All access to the disk goes through FileSystem. Paths are Windows-1252 text, as everywhere in
// the program; the implementation converts them to the platform's file names. Failures are the
// operating system's error numbers (errno on POSIX).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core {

struct FolderListing {
    int error = 0;                  // 0 when the folder was read
    std::vector<std::string> names; // ordinary files only, in no particular order
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool IsFolder(const std::string& path) = 0;
    virtual bool IsFile(const std::string& path) = 0;
    // 0, or the error number.
    virtual int CreateFolder(const std::string& path) = 0;
    virtual FolderListing ListFiles(const std::string& folder) = 0;
    // Bytes available to the user on the volume holding `path`; -1 when it cannot be queried.
    virtual std::int64_t FreeBytes(const std::string& path) = 0;
};

// The file system of this platform.
std::unique_ptr<FileSystem> MakePlatformFileSystem();

// The file system that the program uses; the platform's unless a test installed another.
FileSystem& Fs();

// Installs `fs` for the lifetime of this object (tests).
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
