// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check of the archive folder: what does not fit, in groups, to read or to copy. Modal; it
// changes no file.
#include "core/archive_check.h"

#include <QDialog>

#include <chrono>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace keldrun {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    // Shows the window and checks the archive folder `folder` (ending in the separator) while
    // the windows keep repainting and taking input; then shows what was found, or that the
    // check was stopped. Closing the window stops the check and shows nothing.
    void Check(const std::string& folder);

    // Handlers.
    void BtCopierClick();
    void BtArreterClick();

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* Memo1;
    QPushButton* BtCopier;
    QPushButton* BtArreter;
    QPushButton* BtFermer;

protected:
    void done(int result) override;

private:
    // Shows how far the check is, now and then, and lets the windows handle their events;
    // false once the user asked to stop.
    bool showProgress(core::ArchiveCheckRound round, std::size_t done, std::size_t total);
    void showResult(const QString& status, const QString& text);

    bool running_ = false;
    bool stopAsked_ = false;
    core::ArchiveCheckRound round_ = core::ArchiveCheckRound::Headers;
    std::chrono::steady_clock::time_point lastShown_;
};

} // namespace keldrun
