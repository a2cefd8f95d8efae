// SPDX-License-Identifier: GPL-3.0-or-later
// The watch as a change notification of the system on the folder's wide name: a handle that is
// signalled at a change, and armed again once the change is taken.
#include "folder_watch.h"

#include "wide_names.h"

#include <windows.h>

namespace core {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE;

HANDLE Native(FolderWatch::Waitable handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool IsFolderAt(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

FolderWatch::~FolderWatch() {
    Stop();
}

void FolderWatch::Stop() {
    if (handle_ != kNoWaitable) {
        // Closed at once: a folder deleted while watched keeps its name taken until then.
        ::FindCloseChangeNotification(Native(handle_));
        handle_ = kNoWaitable;
    }
    watching_ = false;
}

int FolderWatch::Watch(const std::string& path) {
    Stop();
    auto wide = WideNameOf(path);
    if (!wide) {
        return ERROR_INVALID_NAME;
    }
    const HANDLE handle = ::FindFirstChangeNotificationW(wide->c_str(), FALSE, kChanges);
    if (handle == INVALID_HANDLE_VALUE) {
        return static_cast<int>(::GetLastError());
    }
    handle_ = reinterpret_cast<Waitable>(handle);
    path_ = std::move(*wide);
    watching_ = true;
    return 0;
}

bool FolderWatch::Take() {
    if (handle_ == kNoWaitable || !watching_) {
        return false;
    }
    if (::WaitForSingleObject(Native(handle_), 0) != WAIT_OBJECT_0) {
        return false;
    }
    // The system tells no going of the folder itself: the handle would just fall silent.
    if (!::FindNextChangeNotification(Native(handle_)) || !IsFolderAt(path_)) {
        watching_ = false;
    }
    return true;
}

} // namespace core
