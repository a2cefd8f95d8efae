// SPDX-License-Identifier: GPL-3.0-or-later
// The lock as an flock() on the file: held by the open file, dropped by the kernel with it.
#include "folder_lock.h"

#include "text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace core {

FolderLock::~FolderLock() {
    if (handle_ < 0) {
        return;
    }
    // Only the file this program holds goes: one made anew by another stays.
    if (StillHeld()) {
        if (const auto disk = DiskNameOf(path_)) {
            ::unlink(disk->c_str());
        }
    }
    Release();
}

void FolderLock::Release() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

FolderLock::State FolderLock::Take(const std::string& path) {
    Release();
    path_ = path;
    const auto disk = DiskNameOf(path);
    if (!disk) {
        return State::CannotHold;
    }
    const int fd = ::open(disk->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return State::CannotHold;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? State::HeldElsewhere : State::CannotHold;
    }
    // The owner, for whoever looks.
    const std::string owner = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, owner.data(), owner.size());
    }
    handle_ = fd;
    return State::Held;
}

bool FolderLock::StillHeld() const {
    struct stat held {
    }, there{};
    const auto disk = DiskNameOf(path_);
    return handle_ >= 0 && disk && ::fstat(static_cast<int>(handle_), &held) == 0 &&
           ::lstat(disk->c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

FolderLock::State FolderLock::Keep() {
    if (path_.empty()) {
        return State::CannotHold;
    }
    return StillHeld() ? State::Held : Take(path_);
}

} // namespace core
