// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder watched for changes made in it by anyone: names made, renamed or deleted, files
// written, attributes set. The folder is named by the disk's own bytes on Linux and by its wide
// name on Windows, so that every folder the program lists can be watched, whatever its name.
// The window layer waits on Waitable() in its own event loop and calls Take() once it is
// signalled.
#include <cstdint>
#include <string>

namespace core {

class FolderWatch {
public:
    // A waitable of the system: a file descriptor that turns readable (POSIX) or a handle that
    // is signalled (Windows).
    using Waitable = std::intptr_t;
    static constexpr Waitable kNoWaitable = -1;

    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folder `path` (program text), in place of what was watched before. 0, or the
    // error number (the system's limit of watches reached, a folder that is not there).
    int Watch(const std::string& path);
    // Gives the watch up, and its waitable with it.
    void Stop();
    // Whether the folder is watched: false before a Watch that worked, and once the folder
    // itself is seen gone, whatever is made at its path since: deleted, and on Linux also
    // renamed or its disk taken away (Windows tells nothing of these). The waitable stays open
    // until Stop, quiet.
    bool Watching() const { return watching_; }
    // What to wait on while watching; kNoWaitable when stopped.
    Waitable Handle() const { return handle_; }
    // Takes every change told since the last call, without waiting, so that the waitable is
    // quiet until the next one: true when there was any. The folder's own going counts as one.
    bool Take();

private:
    Waitable handle_ = kNoWaitable;
    bool watching_ = false;
#ifdef _WIN32
    std::wstring path_; // looked at again after each change: the handle outlives the folder
#endif
};

} // namespace core
