// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_lock.h"

#include "program_state.h"

namespace core {

bool GameFolderIsOurs() {
    return Program.Lock == nullptr || Program.Lock->Keep() != FolderLock::State::HeldElsewhere;
}

} // namespace core
