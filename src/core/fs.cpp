// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs.h"

namespace core {
namespace {
// Returned by reference so that ScopedFileSystem can assign the slot; null makes Fs() fall back to
// the platform's file system.
FileSystem*& Installed() {
    static FileSystem* fs = nullptr;
    return fs;
}
} // namespace

FileStart FileSystem::ReadStart(const std::string& path, std::span<unsigned char> buffer) {
    FileStart start;
    FileHandle file = kNoFile;
    if ((start.error = Open(path, OpenMode::Read, file)) != 0) {
        return start;
    }
    start.opened = true;
    FileGuard guard(*this, file);
    const Transfer read = Read(file, buffer.data(), buffer.size());
    start.bytes = read.bytes;
    // After a failed read the size is not asked for and stays 0.
    start.error = read.error != 0 ? read.error : Size(file, start.size);
    const int closed = guard.Close();
    // The first error wins: a failing close is told only when reading and sizing both worked.
    if (start.error == 0) {
        start.error = closed;
    }
    return start;
}

void FileSystem::ReadStarts(const std::string& folder, const std::vector<std::string>& names,
                            std::span<unsigned char> buffer,
                            const std::function<bool(std::size_t, const FileStart&)>& each) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Every start lands in the same buffer, so `each` must use the bytes before it returns.
        if (!each(i, ReadStart(folder + names[i], buffer))) {
            return;
        }
    }
}

FileSystem& PlatformFileSystem() {
    static const std::unique_ptr<FileSystem> platform = MakePlatformFileSystem();
    return *platform;
}

FileSystem& Fs() {
    return Installed() == nullptr ? PlatformFileSystem() : *Installed();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(Installed()) {
    // The initializer has already saved the old pointer, so nested scopes restore it innermost
    // first.
    Installed() = &fs;
}

ScopedFileSystem::~ScopedFileSystem() {
    Installed() = previous_;
}

} // namespace core
