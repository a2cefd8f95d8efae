// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting the game and watching for its end. The window layer waits in a loop of its own so
// that its windows keep repainting while the game runs.
#include <cstdint>
#include <string>

namespace core {

struct GameProcess {
    std::intptr_t handle = -1; // the process while it runs
    int error = 0;             // 0, or why it could not be started
};

// Starts the executable `name` of `folder` (that file, never one of the same name found
// elsewhere), with `folder` as working folder and this program's environment.
GameProcess StartProcess(const std::string& folder, const std::string& name);

// True once the process has ended; it is then released.
bool HasEnded(GameProcess& process);

} // namespace core
