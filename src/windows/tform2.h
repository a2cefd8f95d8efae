// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help window: the usage text, modeless. A main-window frame, so that assistive tools meet
// it as a window named by its caption; closing it only hides it.
#include <QMainWindow>

class QTextEdit;

namespace keldrun {

class TForm2 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QTextEdit* RichEdit1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool centred_ = false; // centred on the screen, and given its text, when first shown
};

} // namespace keldrun
