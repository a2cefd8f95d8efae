// SPDX-License-Identifier: GPL-3.0-or-later
// Processes on Windows: CreateProcessW with the bare executable name, which the system looks
// for first in the folder of this program, the game folder.
#include "process.h"

#include "fs.h"
#include "wide_names.h"

#include <windows.h>

namespace core {

GameProcess StartProcess(const std::string& folder, const std::string& name) {
    GameProcess process;
    const auto wideFolder = WideNameOf(folder);
    auto commandLine = WideNameOf(name); // CreateProcessW may write into it
    if (!wideFolder || !commandLine) {
        process.error = kInvalidNameError; // a lost character: it could name another file
        return process;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, commandLine->data(), nullptr, nullptr, TRUE, 0, nullptr,
                          wideFolder->c_str(), &startup, &info)) {
        process.error = static_cast<int>(::GetLastError());
        return process;
    }
    ::CloseHandle(info.hThread);
    process.handle = reinterpret_cast<std::intptr_t>(info.hProcess);
    return process;
}

bool HasEnded(GameProcess& process) {
    if (process.handle == -1) {
        return true;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(process.handle);
    if (::WaitForSingleObject(handle, 0) == WAIT_TIMEOUT) {
        return false;
    }
    ::CloseHandle(handle);
    process.handle = -1;
    return true;
}

} // namespace core
