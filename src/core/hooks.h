// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two ways the core reaches the user: message boxes and the yield of long copies. The
// window layer installs both at start-up; tests may install their own.
#include <functional>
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

void SetMessageHook(MessageHook hook);
void SetYieldHook(YieldHook hook);

// Shows a message through the installed hook; without one, answers as if closed by its frame.
MessageResult ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons);
void Yield();

} // namespace core
