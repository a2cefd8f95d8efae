// SPDX-License-Identifier: GPL-3.0-or-later
// The lock as a file opened without sharing its writes: a second open for writing fails, and a
// folder holding an open file cannot be deleted, so the lock stays where it was taken.
#include "folder_lock.h"

#include "wide_names.h"

#include <windows.h>

namespace core {

FolderLock::~FolderLock() {
    if (handle_ >= 0) {
        Release();
        if (const auto wide = WideNameOf(path_)) {
            ::DeleteFileW(wide->c_str());
        }
    }
}

void FolderLock::Release() {
    if (handle_ >= 0) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = -1;
    }
}

FolderLock::State FolderLock::Take(const std::string& path) {
    Release();
    path_ = path;
    const auto wide = WideNameOf(path);
    if (!wide) {
        return State::CannotHold; // a name no file can have
    }
    const HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? State::HeldElsewhere
                                                           : State::CannotHold;
    }
    handle_ = reinterpret_cast<long long>(file);
    return State::Held;
}

bool FolderLock::StillHeld() const {
    return handle_ >= 0;
}

FolderLock::State FolderLock::Keep() {
    return handle_ >= 0 ? State::Held : (path_.empty() ? State::CannotHold : Take(path_));
}

} // namespace core
