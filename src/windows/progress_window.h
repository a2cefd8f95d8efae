// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How far a long command that changes files has gone: a label naming it and a bar with the
// count. It offers no button and ignores Escape and its close box: such a command is never
// left half-done. Input to the other windows waits meanwhile.
#include <QDialog>

#include <chrono>
#include <cstddef>

class QLabel;
class QProgressBar;

namespace keldrun {

// A count as a progress bar takes it.
int Clamped(std::size_t count);

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    // Shows the window for `total` steps of what `step` names, and lets the screen catch up
    // before the first step: a question just answered is gone from it.
    void Start(const QString& step, std::size_t total);
    // `done` steps so far; the windows repaint now and then.
    void Advance(std::size_t done);
    void Finish();

    QLabel* Label1;
    QProgressBar* ProgressBar1;

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
};

} // namespace keldrun
