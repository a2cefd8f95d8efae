// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ways the core reaches the desktop: the yield of long copies and the desktop's trash. The
// window layer installs them at start-up; tests may install their own. The core tells the user
// nothing itself: it returns what happened, and the windows say it.
#include <functional>
#include <optional>
#include <string>

namespace core {

using YieldHook = std::function<void()>;
// Moves the file `path` to the desktop's trash as if `original` (a full path) had been deleted,
// and answers the path it has there; nothing when there is no trash for it (the file is then
// where it was).
using TrashHook =
    std::function<std::optional<std::string>(const std::string& path, const std::string& original)>;

void SetYieldHook(YieldHook hook);
void SetTrashHook(TrashHook hook);

void Yield();
// Runs `work`, a file operation that waits on the disk, on a thread of its own while this one
// keeps yielding, and gives its result; without a thread to be had, runs it here.
int WhileYielding(const std::function<int()>& work);
// Whether a trash hook is installed, and the move through it (nothing without one).
bool HasTrash();
std::optional<std::string> MoveToTrash(const std::string& path, const std::string& original);
// The file trashed as itself: MoveToTrash(path, path).
std::optional<std::string> MoveToTrash(const std::string& path);

} // namespace core
