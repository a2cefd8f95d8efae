// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's folder watch seen from a test: a change made outside, then the watch told
// of it and its look at the folders since. The look waits for the end of a command, so a test
// that waits here outside of one knows the panels have followed.
#include "mainwindow/tform1.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include <poll.h>

// Long enough for a loaded machine, under the sanitizers too: how fast a change shows is for
// the benchmarks to say.
inline constexpr int kWatchWaitLimit = 20000;

// Whether a notifier of the watch has something the watch has not taken yet.
// A notifier the watch has let go may be gone by then.
inline bool UntoldChanges(const std::vector<QPointer<QSocketNotifier>>& notifiers) {
    return std::any_of(notifiers.begin(), notifiers.end(), [](const auto& notifier) {
        if (notifier.isNull() || !notifier->isEnabled()) {
            return false;
        }
        pollfd waiting{static_cast<int>(notifier->socket()), POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0;
    });
}

// Makes a change and waits until the watch has been told all of it and has looked at the
// folders since (or put the look off, in the middle of a command); false when that never came.
// Followed from before the change, in the order the loop passes them on: the look may come in
// the very pass that tells.
inline bool SeenByTheWatch(keldrun::TForm1& form, const std::function<void()>& change) {
    const QObject following; // the connections below end with it
    std::vector<QPointer<QSocketNotifier>> notifiers;
    bool told = false;
    bool looked = false;
    for (auto* notifier : form.findChildren<QSocketNotifier*>()) {
        notifiers.emplace_back(notifier);
        QObject::connect(notifier, &QSocketNotifier::activated, &following, [&] { told = true; });
    }
    QObject::connect(form.findChild<QTimer*>(QStringLiteral("FolderWatchDelay")), &QTimer::timeout,
                     &following, [&] { looked = looked || (told && !UntoldChanges(notifiers)); });
    change();
    return QTest::qWaitFor([&] { return looked; }, kWatchWaitLimit);
}
