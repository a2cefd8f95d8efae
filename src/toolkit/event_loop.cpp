#include "event_loop.h"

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

void Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void RepaintNow(QWidget* widget) {
    widget->repaint();
}

} // namespace toolkit
