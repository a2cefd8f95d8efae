#pragma once
class QWidget;

namespace toolkit {

// Handles every pending window event, then returns.
void Yield();
// Blocks the event thread for `milliseconds`.
void Pause(int milliseconds);
// Paints `widget` now rather than at the next turn of the event loop.
void RepaintNow(QWidget* widget);

} // namespace toolkit
