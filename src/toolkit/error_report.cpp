// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_report.h"

#include "core/errors.h"
#include "message_box.h"
#include "qtext.h"

#include <QString>

namespace toolkit {
namespace {
// Shows an exception as an error box under the stored title and counts the running handlers. Title
// and count are function-local statics, built on first use. Each HandlerScope raises the count and
// its destructor lowers it, exceptions included, so HandlerRunning stays true until the outermost
// nested handler ends.
QString& Title() {
    static QString title;
    return title;
}
int& HandlersRunning() {
    static int running = 0;
    return running;
}
} // namespace

bool HandlerRunning() {
    return HandlersRunning() > 0;
}

HandlerScope::HandlerScope() {
    ++HandlersRunning();
}

HandlerScope::~HandlerScope() {
    --HandlersRunning();
}

void SetApplicationTitle(const QString& title) {
    Title() = title;
}

void ReportError(const std::exception& error) {
    // The program's own errors carry single-byte text; the library's are plain ASCII.
    QString text = dynamic_cast<const core::AppError*>(&error) != nullptr
                       ? ToQ(error.what())
                       : QString::fromLocal8Bit(error.what());
    // Adds the closing full stop only when missing, so an empty text becomes ".".
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    ShowMessage(MessageKind::Error, Title(), text, static_cast<MessageButtons>(MessageButton::Ok));
}

} // namespace toolkit
