#include "screen.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace toolkit {
namespace {

// Sizes its window once the frame is known, then goes.
class OuterSize : public QObject {
public:
    OuterSize(QWidget& window, QSize outer) : QObject(&window), window_(window), outer_(outer) {
        window.resize(outer); // no frame is known before the window shows
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            apply();
            if (QWindow* handle = window_.windowHandle()) {
                handle->installEventFilter(this);
            }
        } else if (watched == window_.windowHandle() && event->type() == QEvent::Expose &&
                   window_.windowHandle()->isExposed()) {
            apply();
            deleteLater();
        }
        return false;
    }

private:
    void apply() {
        const QSize frame = window_.frameGeometry().size() - window_.size();
        const QSize inner = outer_ - frame;
        if (window_.size() == inner) {
            return;
        }
        const QPoint centre = window_.frameGeometry().center();
        window_.resize(inner);
        QRect moved = window_.frameGeometry();
        moved.moveCenter(centre);
        window_.move(moved.topLeft());
    }

    QWidget& window_;
    QSize outer_;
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
