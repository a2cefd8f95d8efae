// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ways the core reaches the user and the desktop: message boxes, the yield of long copies
// and the desktop's trash. The window layer installs them at start-up; tests may install their
// own.
#include <functional>
#include <optional>
#include <string>

namespace core {

enum class MessageKind { Warning, Error, Information, Confirmation };

enum class MessageButton : unsigned { Yes = 1, No = 2, Ok = 4, Cancel = 8, Abort = 16 };

// A set of MessageButton values.
using MessageButtons = unsigned;
constexpr MessageButtons operator|(MessageButton a, MessageButton b) {
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr MessageButtons operator|(MessageButtons a, MessageButton b) {
    return a | static_cast<unsigned>(b);
}
constexpr bool Has(MessageButtons set, MessageButton b) {
    return (set & static_cast<unsigned>(b)) != 0;
}

// What a box gives back: the button pressed, or Cancel when it was closed by its frame.
enum class MessageResult { Yes, No, Ok, Cancel, Abort };

// Text is Windows-1252.
using MessageHook =
    std::function<MessageResult(MessageKind, const std::string& text, MessageButtons)>;
using YieldHook = std::function<void()>;
// Moves the file `path` to the desktop's trash as if `original` (a full path) had been deleted,
// and answers the path it has there; nothing when there is no trash for it (the file is then
// where it was).
using TrashHook =
    std::function<std::optional<std::string>(const std::string& path, const std::string& original)>;

void SetMessageHook(MessageHook hook);
void SetYieldHook(YieldHook hook);
void SetTrashHook(TrashHook hook);

// Shows a message through the installed hook; without one, answers as if closed by its frame.
MessageResult ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons);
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
