// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress_window.h"

#include "toolkit/event_loop.h"
#include "toolkit/fonts.h"
#include "toolkit/screen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

// Shows the progress of a command in a modal window that the user cannot close. Start sets the
// title and range, Advance moves the bar and lets events run when due, and Finish hides the
// window, so it can be started again. Counts beyond INT_MAX are held at INT_MAX.
int Clamped(std::size_t count) {
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(u"ProgressWindow"_s);
    setFont(toolkit::DesktopFont(11));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    toolkit::SetOuterSize(*this, {480, 80});
    Label1 = new QLabel(this);
    Label1->setGeometry(8, 8, 456, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 32, 456, 17);
    ProgressBar1->setFormat(u"%v / %m"_s);
}

void ProgressWindow::Start(const QString& step, std::size_t total) {
    setWindowTitle(step);
    Label1->setText(step);
    // A range of 0 to 0 would turn the bar into Qt's busy indicator, so a total of 0 becomes 1.
    ProgressBar1->setRange(0, Clamped(std::max<std::size_t>(total, 1)));
    ProgressBar1->setValue(0);
    // Qt applies a change of modality only when the window is next shown, so this precedes show().
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    toolkit::Yield();
}

void ProgressWindow::Advance(std::size_t done) {
    ProgressBar1->setValue(Clamped(done));
    toolkit::YieldWhenDue(toolkit::kCopyYieldInterval);
}

void ProgressWindow::Finish() {
    ProgressBar1->setValue(ProgressBar1->maximum());
    hide();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace keldrun
