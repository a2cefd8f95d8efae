// SPDX-License-Identifier: GPL-3.0-or-later
#include "event_loop.h"

#include "activation.h"
#include "core/process.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <set>

namespace toolkit {
namespace {
std::chrono::steady_clock::time_point& LastYield() {
    static std::chrono::steady_clock::time_point last;
    return last;
}

bool IsKey(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
           type == QEvent::ShortcutOverride;
}

bool IsMouse(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
        return true;
    default:
        return false;
    }
}

bool IsOtherInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The close box and the desktop's close key; a window the program closes itself is not
        // the user's doing.
        return event->spontaneous();
    default:
        return false;
    }
}

// Throws away the user's input while the game runs, so that nothing the user does meanwhile
// reaches the program afterwards. A key or button still held when the game ends belongs to
// that time too: its repeats and its release are thrown away as well, then the filter goes.
class InputDrop : public QObject {
public:
    InputDrop() : QObject(QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // From now on only what is left of the keys and buttons held is dropped.
    void finish() {
        finishing_ = true;
        goWhenDone();
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (IsKey(type)) {
            return dropKey(static_cast<QKeyEvent*>(event));
        }
        if (IsMouse(type)) {
            return dropMouse(static_cast<QMouseEvent*>(event));
        }
        if (!finishing_ && IsOtherInput(event)) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    bool dropKey(QKeyEvent* key) {
        const bool release = key->type() == QEvent::KeyRelease;
        const bool held = heldKeys_.count(key->key()) > 0;
        if (finishing_ && (!held || (!release && !key->isAutoRepeat()))) {
            // A new press: the release of the old one went elsewhere.
            heldKeys_.erase(key->key());
            goWhenDone();
            return false;
        }
        if (!release) {
            heldKeys_.insert(key->key());
        } else if (!key->isAutoRepeat()) {
            heldKeys_.erase(key->key());
        }
        // An accepted override keeps the key from being looked up as a menu shortcut.
        key->setAccepted(key->type() == QEvent::ShortcutOverride);
        goWhenDone();
        return true;
    }

    bool dropMouse(QMouseEvent* mouse) {
        if (finishing_ &&
            (heldButtons_ == Qt::NoButton || (mouse->type() == QEvent::MouseButtonPress &&
                                              (heldButtons_ & mouse->button()) != 0))) {
            heldButtons_ = Qt::NoButton;
            goWhenDone();
            return false;
        }
        heldButtons_ = finishing_ ? heldButtons_ & mouse->buttons() : mouse->buttons();
        mouse->ignore();
        goWhenDone();
        return true;
    }

    void goWhenDone() {
        if (finishing_ && heldKeys_.empty() && heldButtons_ == Qt::NoButton) {
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
    }

    std::set<int> heldKeys_;
    Qt::MouseButtons heldButtons_;
    bool finishing_ = false;
};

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
    constexpr int kTurnsAfterTheEnd = 5;
    // The loop turns only to repaint: the main window must not take the focus coming back as
    // its activation and re-read the folders while the game writes them.
    const ActivationHold hold;
    auto* drop = new InputDrop;
    core::GameProcess process = core::StartProcess(folder, name);
    while (process.error == 0 && !core::HasEnded(process)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(20);
    }
    // What the window system holds from before the end is still part of the wait: fetch it
    // all from the display and drop it here, or it would be handled afterwards. What the sync
    // fetched reaches the program through the window system's reader thread, which a loaded
    // machine may not have run yet: a few more turns let it in.
    QGuiApplication::sync();
    for (int turn = 0; turn < kTurnsAfterTheEnd; ++turn) {
        QThread::msleep(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    drop->finish();
    return process.error;
}

void Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void RepaintNow(QWidget* widget) {
    widget->repaint();
}

} // namespace toolkit
