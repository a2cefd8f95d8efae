// SPDX-License-Identifier: GPL-3.0-or-later
#include "activation.h"

#include "error_report.h"

#include <QGuiApplication>
#include <QWidget>

namespace toolkit {
namespace {
int& Holds() {
    static int holds = 0;
    return holds;
}
} // namespace

ActivationHold::ActivationHold() {
    ++Holds();
}

ActivationHold::~ActivationHold() {
    --Holds();
}

ActivationNotifier::ActivationNotifier(QWidget* window, std::function<void()> onActivate)
    : QObject(window), window_(window), onActivate_(std::move(onActivate)) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ActivationNotifier::focusChanged);
}

void ActivationNotifier::addModelessWindow(QWidget* window) {
    modeless_.emplace_back(window);
}

bool ActivationNotifier::isModelessSource(const QWindow* window) const {
    return window != nullptr &&
           std::any_of(modeless_.begin(), modeless_.end(), [window](const QPointer<QWidget>& w) {
               return w && w->windowHandle() == window;
           });
}

void ActivationNotifier::focusChanged(QWindow* now) {
    // Losing focus to another program, or to a pop-up menu, leaves the last window in place.
    if (now == nullptr || now->type() == Qt::Popup || now->type() == Qt::ToolTip) {
        return;
    }
    const QPointer<QWindow> previous = lastFocus_;
    lastFocus_ = now;
    // The focus is followed while held, so a change that came meanwhile is not one later.
    if (now != window_->windowHandle() || Holds() > 0) {
        return;
    }
    if (!activatedOnce_ || isModelessSource(previous)) {
        activatedOnce_ = true;
        RunGuarded(onActivate_);
    }
}

} // namespace toolkit
