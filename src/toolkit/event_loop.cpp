#include "event_loop.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

namespace toolkit {

void Yield() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void RepaintNow(QWidget* widget) {
    widget->repaint();
}

} // namespace toolkit
