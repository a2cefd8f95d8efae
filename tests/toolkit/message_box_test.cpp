// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/errors.h"
#include "core/hooks.h"
#include "toolkit/error_report.h"
#include "toolkit/event_loop.h"
#include "toolkit/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <thread>

using namespace toolkit;
using namespace Qt::Literals::StringLiterals;

namespace {
// A lone enumerator needs the cast to become a button set; the sets below are built with the |
// operator and need none.
constexpr MessageButtons Ok = static_cast<MessageButtons>(MessageButton::Ok);
constexpr MessageButtons YesNo = MessageButton::Yes | MessageButton::No;
constexpr MessageButtons YesNoAbort = MessageButton::Yes | MessageButton::No | MessageButton::Abort;
constexpr MessageButtons OkCancel = MessageButton::Ok | MessageButton::Cancel;
} // namespace

// The dialogs are driven in two ways: built directly and given synthetic keys or clicks, or
// replaced by a responder that records the request and answers it. The responder is set through a
// free function and outlives the test that set it, so a test that installs one has to take it out
// with an empty function.
class MessageBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsFollowTheKind() {
        QCOMPARE(CaptionOf(MessageKind::Warning), u"Avertissement"_s);
        QCOMPARE(CaptionOf(MessageKind::Error), u"Erreur"_s);
        QCOMPARE(CaptionOf(MessageKind::Information), u"Information"_s);
        QCOMPARE(CaptionOf(MessageKind::Confirmation), u"Confirmation"_s);
        MessageDialog dialog({MessageKind::Confirmation, CaptionOf(MessageKind::Confirmation),
                              u"Etes vous sur ?\r\n  oui"_s, YesNo});
        QCOMPARE(dialog.windowTitle(), u"Confirmation"_s);
        // The label shows the text with its CR LF turned into a single LF; the two blanks that
        // open the second line stay.
        QCOMPARE(dialog.findChild<QLabel*>(u"text"_s)->text(), u"Etes vous sur ?\n  oui"_s);
    }

    void buttonTexts() {
        // The set holds all five buttons at once so that each caption can be read from one dialog.
        MessageDialog dialog({MessageKind::Information, u"x"_s, u"t"_s,
                              YesNoAbort | MessageButton::Ok | MessageButton::Cancel});
        QCOMPARE(dialog.button(MessageButton::Yes)->text(), u"&Oui"_s);
        QCOMPARE(dialog.button(MessageButton::No)->text(), u"&Non"_s);
        QCOMPARE(dialog.button(MessageButton::Ok)->text(), u"OK"_s);
        QCOMPARE(dialog.button(MessageButton::Cancel)->text(), u"Annuler"_s);
        QCOMPARE(dialog.button(MessageButton::Abort)->text(), u"&Abandon"_s);
        MessageDialog okOnly({MessageKind::Error, u"x"_s, u"t"_s, Ok});
        // A button that was not asked for gives a null pointer, so callers must know their set
        // before they dereference the result.
        QVERIFY(okOnly.button(MessageButton::Yes) == nullptr);
    }

    // Buttons with texts of their own keep their results, their order and their keys.
    void buttonsOfTheirOwnTextKeepTheirPlaceAndKeys() {
        // Cancel is left out of the texts on purpose of the check below: textOf() falls back to
        // the usual caption, "Annuler", for a button without a text of its own.
        const ButtonTexts texts{{MessageButton::Yes, u"&Archiver d'abord"_s},
                                {MessageButton::No, u"&Remplacer"_s}};
        const MessageRequest request{MessageKind::Confirmation, u"x"_s, u"t"_s,
                                     YesNo | MessageButton::Cancel, texts};
        QCOMPARE(request.textOf(MessageButton::No), u"&Remplacer"_s);
        QCOMPARE(request.textOf(MessageButton::Cancel), u"Annuler"_s);
        // The key closes the dialog, so each key gets a fresh one. Return picks Yes, the first
        // button; Escape picks Cancel rather than No, because this set has a Cancel.
        for (const auto& [key, expected] : {std::pair{Qt::Key_Return, MessageResult::Yes},
                                            std::pair{Qt::Key_Escape, MessageResult::Cancel}}) {
            MessageDialog dialog(request);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QStringList shown;
            // findChildren() lists the buttons in the order of the child list, so this comparison
            // fails if the dialog creates them in another order as well as if a text is wrong.
            for (auto* button : dialog.findChildren<QAbstractButton*>()) {
                shown.append(button->text());
            }
            QCOMPARE(shown, (QStringList{u"&Archiver d'abord"_s, u"&Remplacer"_s, u"Annuler"_s}));
            QTest::keyClick(&dialog, key);
            QCOMPARE(dialog.result(), expected);
        }
        MessageDialog dialog(request);
        dialog.show();
        QTest::mouseClick(dialog.button(MessageButton::No), Qt::LeftButton);
        QCOMPARE(dialog.result(), MessageResult::No);
        // The responder sees them.
        QList<MessageRequest> seen;
        // The responder answers in place of a dialog, so ShowMessage() returns without waiting for
        // a user. It holds a reference to the local list and must be removed before that list goes
        // out of scope.
        SetMessageResponder([&](const MessageRequest& r) {
            seen.append(r);
            return MessageResult::No;
        });
        // No caption is passed here; the one recorded is derived from the kind, hence
        // "Confirmation" below.
        QCOMPARE(ShowMessage(MessageKind::Confirmation, u"t"_s, YesNo, texts), MessageResult::No);
        SetMessageResponder({});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].caption, u"Confirmation"_s);
        QCOMPARE(seen[0].textOf(MessageButton::Yes), u"&Archiver d'abord"_s);
    }

    void keysAndCloseBox_data() {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("key"); // 0: the close box
        QTest::addColumn<int>("expected");
        // Zero is no Qt key code, so it can stand for the close box without clashing with a real
        // key.
        const int closeBox = 0;
        QTest::newRow("Enter, OK") << Ok << int(Qt::Key_Return) << int(MessageResult::Ok);
        QTest::newRow("Enter, Yes/No") << YesNo << int(Qt::Key_Return) << int(MessageResult::Yes);
        // Key_Enter is the key of the numeric pad, distinct from the Key_Return of the other rows;
        // both have to press the default button.
        QTest::newRow("Enter, OK/Cancel")
            << OkCancel << int(Qt::Key_Enter) << int(MessageResult::Ok);
        QTest::newRow("Escape, OK/Cancel")
            << OkCancel << int(Qt::Key_Escape) << int(MessageResult::Cancel);
        // Without a Cancel button Escape falls to No, and with OK alone it gives Ok, so Escape
        // gives a result that one of the shown buttons could give.
        QTest::newRow("Escape, Yes/No") << YesNo << int(Qt::Key_Escape) << int(MessageResult::No);
        QTest::newRow("Escape, Yes/No/Abort")
            << YesNoAbort << int(Qt::Key_Escape) << int(MessageResult::No);
        QTest::newRow("Escape, OK") << Ok << int(Qt::Key_Escape) << int(MessageResult::Ok);
        // The close box differs from Escape: it gives Cancel even when the set has no such button.
        // Callers that ask Yes/No must therefore expect a third result.
        QTest::newRow("close box, Yes/No") << YesNo << closeBox << int(MessageResult::Cancel);
        QTest::newRow("close box, OK") << Ok << closeBox << int(MessageResult::Cancel);
    }

    void keysAndCloseBox() {
        QFETCH(unsigned, buttons);
        QFETCH(int, key);
        QFETCH(int, expected);
        MessageDialog dialog({MessageKind::Warning, u"x"_s, u"t"_s, buttons});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (key == 0) {
            dialog.close();
        } else {
            QTest::keyClick(&dialog, static_cast<Qt::Key>(key));
        }
        // Both close() and the synthetic key are handled before they return, so the dialog is
        // already hidden and its result set; no wait is needed.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(int(dialog.result()), expected);
    }

    void clickingAButtonGivesItsResult() {
        MessageDialog dialog({MessageKind::Confirmation, u"x"_s, u"t"_s, YesNoAbort});
        dialog.show();
        // Abort is not what Escape gives for this set, which is No, so this result has to come
        // from the button clicked.
        QTest::mouseClick(dialog.button(MessageButton::Abort), Qt::LeftButton);
        QCOMPARE(dialog.result(), MessageResult::Abort);
    }

    // The core's yield handles pending events once the copy's interval has passed since the
    // last yield; before, a block of the copy goes first. Whether a yield is due is tried with
    // intervals that no machine, however loaded, can miss.
    void theCoreYieldHandlesPendingEventsOnceItIsDue() {
        // The hooks come first: the test relies on core::Yield() reaching the toolkit's event
        // handling.
        InstallCoreHooks();
        int handled = 0;
        // The queued connection matters: a direct call in the same thread would count at once,
        // whereas a queued one counts when pending events are handled. The counter thus tells
        // whether a yield did so.
        const auto post = [&] {
            QMetaObject::invokeMethod(
                qApp, [&] { ++handled; }, Qt::QueuedConnection);
        };
        post();
        // sleep_for() lasts at least the time given, so the interval has passed no matter when the
        // previous yield took place.
        std::this_thread::sleep_for(kCopyYieldInterval);
        core::Yield(); // due: the window takes its events
        QCOMPARE(handled, 1);
        post();
        YieldWhenDue(std::chrono::hours(1)); // the core's yield was just now
        QCOMPARE(handled, 1);
        // With an interval of zero a yield is due at once, and it takes the call that the
        // hour-long interval left pending: the count goes from 1 to 2.
        YieldWhenDue(std::chrono::microseconds(0));
        QCOMPARE(handled, 2);
        post();
        // The yield just above restarted the interval, so it has to pass again before the core's
        // yield is due.
        std::this_thread::sleep_for(kCopyYieldInterval);
        core::Yield();
        QCOMPARE(handled, 3);
    }

    void errorsInHandlersAreReportedWithTheApplicationsTitle() {
        SetApplicationTitle(u"Titre du programme"_s);
        QList<MessageRequest> seen;
        SetMessageResponder([&](const MessageRequest& r) {
            seen.append(r);
            return MessageResult::Ok;
        });
        bool after = false;
        // Guarded() returns a callable to be run later, as a signal handler would be, while
        // RunGuarded() below runs its argument at once. Both turn an exception into a message
        // instead of letting it escape.
        auto handler = Guarded([&] {
            throw core::RangeError();
            after = true;
        });
        handler();
        RunGuarded([] { throw core::ConversionError("70000a"); });
        RunGuarded([] { throw std::out_of_range("Index hors limites"); });
        // The responder is removed before the checks: a failed check returns from the function,
        // and the responder would be left with references to dead locals.
        SetMessageResponder({});
        QVERIFY(!after);
        QCOMPARE(seen.size(), 3);
        // The caption is the application's title, not the "Erreur" that CaptionOf() gives for this
        // kind.
        QCOMPARE(seen[0].caption, u"Titre du programme"_s);
        QCOMPARE(seen[0].kind, MessageKind::Error);
        QCOMPARE(seen[0].buttons, Ok);
        QCOMPARE(seen[0].text, u"Erreur de vérification d'étendue."_s);
        // The exception carries just the text that failed to convert; the sentence around it is
        // added on the way to the user.
        QCOMPARE(seen[1].text, u"'70000a' n'est pas une valeur entière correcte."_s);
        // The exception's text had no full stop; the report adds one.
        QCOMPARE(seen[2].text, u"Index hors limites."_s);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
