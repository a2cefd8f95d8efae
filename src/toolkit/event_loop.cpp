// SPDX-License-Identifier: GPL-3.0-or-later
#include "event_loop.h"

#include "activation.h"
#include "core/process.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

namespace toolkit {
namespace {
std::chrono::steady_clock::time_point& LastYield() {
    static std::chrono::steady_clock::time_point last;
    return last;
}
} // namespace

void Yield() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    LastYield() = std::chrono::steady_clock::now();
}

void YieldWhenDue(std::chrono::microseconds interval) {
    if (std::chrono::steady_clock::now() - LastYield() >= interval) {
        Yield();
    }
}

int RunAndWait(const std::string& folder, const std::string& name) {
    // The loop turns only to repaint: the main window must not take the focus coming back as
    // its activation and re-read the folders while the game writes them.
    const ActivationHold hold;
    core::GameProcess process = core::StartProcess(folder, name);
    while (process.error == 0 && !core::HasEnded(process)) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(20);
    }
    // What the window system said before the end is still part of the wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return process.error;
}

void Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void RepaintNow(QWidget* widget) {
    widget->repaint();
}

} // namespace toolkit
