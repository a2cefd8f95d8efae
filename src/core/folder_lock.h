// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One program per game folder: a file of the archive folder that the program holds locked for
// its whole life. The system lets the lock go when the program ends, however it ends, so a file
// left by a crash stops nobody. The file is named by its bytes on disk, whatever the game
// folder's name, and is looked at again before every command: an archive folder deleted and
// made anew meanwhile is locked again, or the command is refused when another program holds it.
#include <string>

namespace core {

class FolderLock {
public:
    enum class State {
        Held,          // this program holds it
        HeldElsewhere, // another program holds it
        CannotHold,    // no lock can be made there (a read-only disk): nothing to guard either
    };

    FolderLock() = default;
    // Gives the lock up and removes its file.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of the file `path` (program text).
    State Take(const std::string& path);
    // Whether the file at the lock's path is still the one held; if not, takes it again.
    State Keep();

private:
    // Whether the file at the lock's path is the one this program holds.
    bool StillHeld() const;
    void Release();

    std::string path_;
    long long handle_ = -1;
};

} // namespace core

namespace core {

// Whether this program may change files of the game folder now: it holds `lock` (taken again
// if the archive folder was made anew), or none can be held there (no lock).
// When another program holds it, the command changes nothing, and its caller says why.
bool GameFolderIsOurs(FolderLock* lock);

} // namespace core
