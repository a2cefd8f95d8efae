// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_lock.h"

namespace core {

// Keep() may take the lock again here; CannotHold passes, only HeldElsewhere refuses.
bool GameFolderIsOurs(FolderLock* lock) {
    return lock == nullptr || lock->Keep() != FolderLock::State::HeldElsewhere;
}

} // namespace core
