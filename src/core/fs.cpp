// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs.h"

namespace core {
namespace {
FileSystem*& Installed() {
    static FileSystem* fs = nullptr;
    return fs;
}
} // namespace

FileSystem& PlatformFileSystem() {
    static const std::unique_ptr<FileSystem> platform = MakePlatformFileSystem();
    return *platform;
}

FileSystem& Fs() {
    return Installed() == nullptr ? PlatformFileSystem() : *Installed();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(Installed()) {
    Installed() = &fs;
}

ScopedFileSystem::~ScopedFileSystem() {
    Installed() = previous_;
}

} // namespace core
