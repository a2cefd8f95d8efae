// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's activation notification as the program defines it: when the window first becomes
// the program's focused window, and when focus comes back to it from one of the program's
// modeless windows. Focus handed back by a closing modal window or message box, or by the
// desktop when the user returns from another program, does not count.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <vector>

class QWidget;

namespace toolkit {

// While one lives the program is busy waiting (for the game): no activation notification is
// delivered, and none is owed afterwards for the focus changes that came meanwhile.
class ActivationHold {
public:
    ActivationHold();
    ~ActivationHold();
    ActivationHold(const ActivationHold&) = delete;
    ActivationHold& operator=(const ActivationHold&) = delete;
};

class ActivationNotifier : public QObject {
    Q_OBJECT
public:
    ActivationNotifier(QWidget* window, std::function<void()> onActivate);
    // A modeless window from which coming back counts as an activation.
    void addModelessWindow(QWidget* window);

private:
    void focusChanged(QWindow* now);
    bool isModelessSource(const QWindow* window) const;

    QWidget* window_;
    std::function<void()> onActivate_;
    std::vector<QPointer<QWidget>> modeless_;
    QPointer<QWindow> lastFocus_;
    bool activatedOnce_ = false;
};

} // namespace toolkit
