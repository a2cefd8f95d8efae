// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>
#include <string>

class QWidget;

namespace toolkit {

// Handles every pending window event, then returns.
void Yield();
// Yields when `interval` has passed since the end of the last yield. A loop that calls this
// before every step stays as responsive as the eye can tell without paying for thousands of
// turns of the event loop a second.
void YieldWhenDue(std::chrono::microseconds interval);
inline constexpr std::chrono::microseconds kCopyYieldInterval{1000};
// Starts the executable `name` of `folder` there and waits for its end, without a time limit.
// Meanwhile the windows keep repainting but take no input: what the user types or clicks, a
// menu shortcut or the close box, is thrown away, never handled once the program has ended.
// 0, or the error that kept it from starting.
int RunAndWait(const std::string& folder, const std::string& name);
// Blocks the event thread for `milliseconds`.
void Pause(int milliseconds);
// Paints `widget` now rather than at the next turn of the event loop.
void RepaintNow(QWidget* widget);

} // namespace toolkit
