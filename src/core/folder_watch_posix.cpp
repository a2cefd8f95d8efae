// SPDX-License-Identifier: GPL-3.0-or-later
// The watch as an inotify instance of its own, on the folder's bytes: one descriptor per folder,
// which the window layer's loop polls.
#include "folder_watch.h"

#include "text.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace core {
namespace {

// Names made, renamed or deleted; files written (the game saves over a slot in place) or given
// other attributes; and the folder's own going.
constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                   IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// The folder is no longer at its path, or no longer watched.
constexpr std::uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

} // namespace

FolderWatch::~FolderWatch() {
    Stop();
}

void FolderWatch::Stop() {
    if (handle_ != kNoWaitable) {
        ::close(static_cast<int>(handle_));
        handle_ = kNoWaitable;
    }
    watching_ = false;
}

int FolderWatch::Watch(const std::string& path) {
    Stop();
    const auto disk = DiskNameOf(path);
    if (!disk) {
        return EINVAL;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return errno; // EMFILE: the user's limit of instances reached
    }
    if (::inotify_add_watch(fd, disk->c_str(), kChanges | IN_ONLYDIR) < 0) {
        const int error = errno; // ENOSPC: the user's limit of watches reached
        ::close(fd);
        return error;
    }
    handle_ = fd;
    watching_ = true;
    return 0;
}

bool FolderWatch::Take() {
    if (handle_ == kNoWaitable) {
        return false;
    }
    const int fd = static_cast<int>(handle_);
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            break; // EAGAIN: all taken
        }
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            at += sizeof event + event.len;
            changed = true; // an overflow too: the folder is looked at anew all the same
            if ((event.mask & kGone) != 0 && watching_) {
                watching_ = false;
                // A folder renamed is still the one watched: it is not followed elsewhere.
                ::inotify_rm_watch(fd, event.wd);
            }
        }
    }
    return changed;
}

} // namespace core
