#include "activation.h"

#include "error_report.h"

#include <QGuiApplication>
#include <QWidget>

namespace toolkit {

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
    if (now != window_->windowHandle()) {
        return;
    }
    if (!activatedOnce_ || isModelessSource(previous)) {
        activatedOnce_ = true;
        RunGuarded(onActivate_);
    }
}

} // namespace toolkit
