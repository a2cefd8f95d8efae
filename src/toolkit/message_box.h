// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one modal message box: French captions and buttons, Enter and Escape as the
// user of the original platform expects them, and a responder that tests can put in its place.
#include <QDialog>
#include <QString>
#include <functional>
#include <map>

class QAbstractButton;

namespace toolkit {

enum class MessageKind { Warning, Error, Information, Confirmation };

enum class MessageButton : unsigned { Yes = 1, No = 2, Ok = 4, Cancel = 8, Abort = 16 };

// A set of MessageButton values.
using MessageButtons = unsigned;
constexpr MessageButtons operator|(MessageButton a, MessageButton b) {
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr MessageButtons operator|(MessageButtons a, MessageButton b) {
    return a | static_cast<unsigned>(b);
}
constexpr bool Has(MessageButtons set, MessageButton b) {
    return (set & static_cast<unsigned>(b)) != 0;
}

// What a box gives back: the button pressed, or Cancel when it was closed by its frame.
enum class MessageResult { Yes, No, Ok, Cancel, Abort };

// Texts of their own for some of a box's buttons, in place of the usual ones; each button keeps
// its place, its result and its keys (Enter, Escape).
using ButtonTexts = std::map<MessageButton, QString>;

struct MessageRequest {
    MessageKind kind;
    QString caption;
    QString text;
    MessageButtons buttons;
    ButtonTexts buttonTexts = {};

    // The text a button shows.
    QString textOf(MessageButton button) const;
};

using MessageResponder = std::function<MessageResult(const MessageRequest&)>;

// Replaces the real dialog (an empty responder puts it back).
void SetMessageResponder(MessageResponder responder);

QString CaptionOf(MessageKind kind);

// Shows the box and returns the button pressed, or Cancel when it was closed by its frame.
MessageResult ShowMessage(MessageKind kind, const QString& text, MessageButtons buttons);
// The same with a caption of its own (the error report uses the application's title).
MessageResult ShowMessage(MessageKind kind, const QString& caption, const QString& text,
                          MessageButtons buttons);
// The same with buttons that say what they do.
MessageResult ShowMessage(MessageKind kind, const QString& text, MessageButtons buttons,
                          const ButtonTexts& buttonTexts);

// Hands the yield and the desktop's trash to the core.
void InstallCoreHooks();

// The real dialog.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(const MessageRequest& request, QWidget* parent = nullptr);
    MessageResult result() const { return result_; }
    QAbstractButton* button(MessageButton which) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

public Q_SLOTS:
    void reject() override;

private:
    void finish(MessageResult result);

    MessageButtons buttons_;
    MessageResult result_ = MessageResult::Cancel;
    std::map<MessageButton, QAbstractButton*> buttonOf_;
};

} // namespace toolkit
