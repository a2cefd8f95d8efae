// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application-wide error report: an error raised inside an event handler ends that handler
// and is shown in an error box captioned with the application's title; the event loop goes on.
#include <exception>
#include <utility>

class QString;

namespace toolkit {

// The caption of the error report (the application's title).
void SetApplicationTitle(const QString& title);

void ReportError(const std::exception& error);

// True while a handler runs through RunGuarded: an event handled now is handled in the middle
// of it (in a message box, a copy's yield, the wait for the game).
bool HandlerRunning();

// Counts a handler as running for as long as it lives.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// Runs a handler so that no exception crosses the event loop.
template <typename Handler> void RunGuarded(Handler&& handler) {
    const HandlerScope running;
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

// Wraps a handler for connecting to a signal.
template <typename Handler> auto Guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&...) { RunGuarded(handler); };
}

} // namespace toolkit
