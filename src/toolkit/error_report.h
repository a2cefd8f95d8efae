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

// Runs a handler so that no exception crosses the event loop.
template <typename Handler> void RunGuarded(Handler&& handler) {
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
