// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_box.h"

#include "core/hooks.h"
#include "event_loop.h"
#include "qtext.h"
#include "trash.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace toolkit {
using namespace Qt::Literals::StringLiterals;
namespace {

// Asks the user a question in a modal box, or lets an installed responder answer instead. The
// ShowMessage overloads pack their arguments into a MessageRequest and pass it to Show, which
// calls the responder if there is one and otherwise runs a MessageDialog. The dialog builds its
// buttons from one table, and clicks, keys and the close box all end in finish, which records the
// result that Show returns. The responder is shared state that stays in force until replaced.
MessageResponder& Responder() {
    static MessageResponder responder;
    return responder;
}

// One row ties a button to its usual label and to the result a click gives; the dialog walks the
// rows, so their order, not the caller's, sets the layout.
struct ButtonInfo {
    MessageButton button;
    const char16_t* text;
    MessageResult result;
};

// In the order the boxes show them.
constexpr ButtonInfo kButtons[] = {
    {MessageButton::Yes, u"&Oui", MessageResult::Yes},
    {MessageButton::No, u"&Non", MessageResult::No},
    {MessageButton::Ok, u"OK", MessageResult::Ok},
    {MessageButton::Cancel, u"Annuler", MessageResult::Cancel},
    {MessageButton::Abort, u"&Abandon", MessageResult::Abort},
};

QStyle::StandardPixmap IconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case MessageKind::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    }
    // Reached only by a value outside the enumerators.
    return QStyle::SP_MessageBoxInformation;
}

// "\r\n" and "\n\r" are one line break on screen.
QString DisplayText(QString text) {
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u"\n\r"_s, u"\n"_s);
    // A lone carriage return is dropped, not made a line break: "a\rb" shows as "ab".
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

void SetMessageResponder(MessageResponder responder) {
    Responder() = std::move(responder);
}

QString CaptionOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return u"Avertissement"_s;
    case MessageKind::Error:
        return u"Erreur"_s;
    case MessageKind::Information:
        return u"Information"_s;
    case MessageKind::Confirmation:
        return u"Confirmation"_s;
    }
    return {};
}

MessageResult ShowMessage(MessageKind kind, const QString& text, MessageButtons buttons) {
    return ShowMessage(kind, CaptionOf(kind), text, buttons);
}

namespace {

MessageResult Show(const MessageRequest& request) {
    // With a responder set no dialog is created, and its answer is returned as it is, even for a
    // button that was not requested.
    if (Responder()) {
        return Responder()(request);
    }
    MessageDialog dialog(request, QApplication::activeWindow());
    dialog.exec();
    return dialog.result();
}

} // namespace

MessageResult ShowMessage(MessageKind kind, const QString& caption, const QString& text,
                          MessageButtons buttons) {
    return Show({kind, caption, text, buttons});
}

MessageResult ShowMessage(MessageKind kind, const QString& text, MessageButtons buttons,
                          const ButtonTexts& buttonTexts) {
    return Show({kind, CaptionOf(kind), text, buttons, buttonTexts});
}

QString MessageRequest::textOf(MessageButton button) const {
    // The caller's own text wins over the table's. With a text for Yes only, No still reads
    // "&Non"; a value that is no single button gives an empty string.
    if (const auto own = buttonTexts.find(button); own != buttonTexts.end()) {
        return own->second;
    }
    for (const auto& info : kButtons) {
        if (info.button == button) {
            return QString::fromUtf16(info.text);
        }
    }
    return {};
}

void InstallCoreHooks() {
    // The core may call this hook at every step: YieldWhenDue turns the event loop only once 1000
    // microseconds have passed since the last yield.
    core::SetYieldHook([] { YieldWhenDue(kCopyYieldInterval); });
    core::SetTrashHook(MoveToTrash);
}

MessageDialog::MessageDialog(const MessageRequest& request, QWidget* parent)
    : QDialog(parent), buttons_(request.buttons) {
    setWindowTitle(request.caption);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(IconOf(request.kind), nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(DisplayText(request.text), this);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(u"text"_s);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const auto& info : kButtons) {
        if (!Has(request.buttons, info.button)) {
            continue;
        }
        auto* b = new QPushButton(request.textOf(info.button), this);
        // In a dialog, push buttons are auto-default unless told otherwise, and the one with the
        // focus would then take over as the default from the button chosen below.
        b->setAutoDefault(false);
        buttonOf_[info.button] = b;
        const MessageResult result = info.result;
        connect(b, &QPushButton::clicked, this, [this, result] { finish(result); });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Keeps the dialog at the size its content asks for, so a longer text enlarges the box and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter presses OK when there is one, else Yes.
    const MessageButton enter =
        Has(buttons_, MessageButton::Ok) ? MessageButton::Ok : MessageButton::Yes;
    // Null when the box has neither OK nor Yes; no button is made the default then.
    if (auto* b = button(enter)) {
        static_cast<QPushButton*>(b)->setDefault(true);
        b->setFocus();
    }
}

QAbstractButton* MessageDialog::button(MessageButton which) const {
    const auto it = buttonOf_.find(which);
    return it == buttonOf_.end() ? nullptr : it->second;
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Both keys return without reaching QDialog, whose own handling would click the default
        // button or call reject. With neither OK nor Yes, Enter does nothing.
        if (Has(buttons_, MessageButton::Ok)) {
            finish(MessageResult::Ok);
        } else if (Has(buttons_, MessageButton::Yes)) {
            finish(MessageResult::Yes);
        }
        return;
    case Qt::Key_Escape:
        // Escape takes the mildest answer on offer: Yes, No and Cancel (1 | 2 | 8 = 11) give
        // Cancel, Yes and No give No, and OK alone gives OK. A box with only Yes or Abort stays
        // open.
        if (Has(buttons_, MessageButton::Cancel)) {
            finish(MessageResult::Cancel);
        } else if (Has(buttons_, MessageButton::No)) {
            finish(MessageResult::No);
        } else if (Has(buttons_, MessageButton::Ok)) {
            finish(MessageResult::Ok);
        }
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The close box: the cancel result, whatever the buttons.
void MessageDialog::reject() {
    finish(MessageResult::Cancel);
}

void MessageDialog::finish(MessageResult result) {
    // Stored before done, which closes the box and lets exec return. The dialog code cannot stand
    // in for it: No and Abort also end as Accepted. Calling reject here instead of done would
    // recurse, as reject calls finish.
    result_ = result;
    done(result == MessageResult::Cancel ? QDialog::Rejected : QDialog::Accepted);
}

} // namespace toolkit
