// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace toolkit {
namespace {

// Sizes its window again each time its frame comes to be known or changes, until the window
// manager has framed it.
class OuterSize : public QObject {
public:
    OuterSize(QWidget& window, QSize outer) : QObject(&window), window_(window), outer_(outer) {
        window.resize(outer); // no frame is known before the window shows
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (watched == &window_ && type == QEvent::Show) {
            if (QWindow* handle = window_.windowHandle(); handle != watching_) {
                handle->installEventFilter(this);
                watching_ = handle;
            }
            apply();
        } else if ((watched == &window_ && type == QEvent::Move) ||
                   (watched == watching_ && type == QEvent::Expose)) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        if (!watching_) {
            return;
        }
        const QMargins margins = watching_->frameMargins();
        const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
        // A frame is a few pixels wide; anything larger is the window manager half-way through
        // framing the window.
        const bool settled =
            frame.width() < outer_.width() / 4 && frame.height() < outer_.height() / 4;
        if (!settled || frame == applied_ || window_.isMaximized() || window_.isFullScreen()) {
            return;
        }
        applied_ = frame;
        const QPoint centre = window_.geometry().marginsAdded(margins).center();
        window_.resize(outer_ - frame);
        QRect moved = window_.geometry().marginsAdded(margins);
        moved.moveCenter(centre);
        window_.move(moved.topLeft());
        if (!frame.isNull()) {
            deleteLater(); // framed: from now on the size is the user's
        }
    }

    QWidget& window_;
    QSize outer_;
    QSize applied_{0, 0};
    QPointer<QWindow> watching_;
};

} // namespace

void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

void SetOuterSize(QWidget& window, QSize outer) {
    new OuterSize(window, outer);
}

} // namespace toolkit
