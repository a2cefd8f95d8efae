// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/tform2.h"
#include "windows/tform3.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cstdlib>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

// The windows are created on the stack and inspected through their public widgets. Size, focus and
// activation depend on the desktop, so the tests wait for them before they check or type.
class HelpAboutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theHelpWindowHoldsTheUsageText() {
        TForm2 help;
        QCOMPARE(help.windowTitle(), u"KELDRUN ARCHIVE   - Mode d'emploi -"_s);
        // The text is there once the window shows.
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        const QString text = help.RichEdit1->toPlainText();
        for (const QString& line :
             {u"     KELDRUN   ARCHIVE toutes versions de 2 à 5."_s, u"Mode d'emploi."_s,
              u"Pourquoi faire ?"_s, u" ATTENTION : Les fichiers Archives ne doivent pas être en"_s,
              u" lecture seule."_s, u"Conditions, détails  :"_s,
              u"   Le répertoire Archives sera automatiquement créé par le"_s,
              u"   Le répertoire Archives doit être exclusivement réservé"_s,
              u"   Les sauvegardes seront automatiquement remplacées"_s,
              u"   après l'exportation d'une archive."_s, u"Fonctionnement :"_s}) {
            // The text is split so that whole lines are compared: the leading blanks count, and a
            // line found merely as part of a longer one would fail.
            QVERIFY2(text.split(u'\n').contains(line), qPrintable(line));
        }
        QVERIFY(text.split(u'\n').size() >= 60);
        // The size is set in pixels, so it does not change with the resolution of the screen.
        QCOMPARE(help.RichEdit1->font().pixelSize(), 13);
        // QFontInfo describes the font really in use, which may be a substitute when the one asked
        // for is not installed.
        QVERIFY(QFontInfo(help.RichEdit1->font()).fixedPitch());
        QCOMPARE(help.RichEdit1->lineWrapMode(), QTextEdit::WidgetWidth);
        // After the text of the first versions, what the program does beyond it, each in a
        // section of its own, in order.
        qsizetype at = text.indexOf(u" depuis ce programme."_s);
        for (const QString& heading :
             {u"Au-delà de ce mode d'emploi :"_s, u"Annuler :"_s, u"Sauvegardes déjà archivées :"_s,
              u"Vérifier les archives :"_s, u"Imprimer :"_s, u"Au clavier :"_s,
              u"Pendant le jeu :"_s, u"Un seul programme par dossier du jeu :"_s}) {
            // The line breaks on both sides make the heading a line of its own. Each search starts
            // where the last heading was found; one that is missing or too early gives -1, which
            // fails the comparison with the position before it.
            const qsizetype found = text.indexOf(u'\n' + heading + u'\n', at);
            QVERIFY2(found > at, qPrintable(heading));
            at = found;
        }
        for (const QString& told : {u"Anciennes versions"_s, u"fichier PDF"_s, u"Maj+F10"_s,
                                    u"F10"_s, u"barre d'espace"_s, u"Ctrl+Z"_s}) {
            QVERIFY2(text.contains(told), qPrintable(told));
        }

        // Read, never typed into; chosen and copied with the mouse or the keyboard.
        QTRY_COMPARE(help.frameGeometry().size(), QSize(598, 300)); // frame included
        QVERIFY(QTest::qWaitForWindowActive(&help));
        help.RichEdit1->setFocus();
        // With the cursor at the start, Delete would remove the first character if the text could
        // be edited; at the end it would have nothing to remove and would prove nothing.
        help.RichEdit1->moveCursor(QTextCursor::Start);
        QTest::keyClicks(help.RichEdit1, u"note "_s);
        QTest::keyClick(help.RichEdit1, Qt::Key_Delete);
        QCOMPARE(help.RichEdit1->toPlainText(), text);
        // Shift+End selects up to the end of the line as displayed, so the clipboard check also
        // requires that the first line fits in the window without wrapping.
        QTest::keyClick(help.RichEdit1, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(help.RichEdit1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 u"     KELDRUN   ARCHIVE toutes versions de 2 à 5."_s);
        help.close();
        QVERIFY(!help.isVisible());
        help.show();
        // Closing and showing the window again must neither lose the text nor add it a second
        // time.
        QCOMPARE(help.RichEdit1->toPlainText(), text);

        // Escape closes it, as it closes every other secondary window, even from its text.
        QVERIFY(QTest::qWaitForWindowActive(&help));
        // With the focus in the text, the key goes to the text widget first and has to get from
        // there to the window.
        help.RichEdit1->setFocus();
        QTest::keyClick(help.RichEdit1, Qt::Key_Escape);
        QTRY_VERIFY(!help.isVisible());
    }

    // A screen reader meets each window as a window named by its caption.
    void assistiveToolsMeetWindowsByTheirCaptions() {
        TForm2 help;
        TForm3 about;
        struct Case {
            QWidget* window;
            QAccessible::Role role;
        };
        for (const Case& c :
             {Case{&help, QAccessible::Window}, Case{&about, QAccessible::Dialog}}) {
            // The interface belongs to Qt's accessibility cache, so it is not deleted here.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.window);
            QVERIFY(accessible != nullptr);
            QCOMPARE(accessible->role(), c.role);
            QCOMPARE(accessible->text(QAccessible::Name), c.window->windowTitle());
        }
        QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(about.BitBtn1);
        QCOMPARE(ok->role(), QAccessible::Button);
        QCOMPARE(ok->text(QAccessible::Name), u"OK"_s);

        // Still modeless, and closing it only hides it.
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QVERIFY(!help.isModal() && QApplication::activeModalWidget() == nullptr);
        help.close();
        // Delete-on-close must stay off: the window lives on the stack here, and deleting it on
        // close would destroy it twice.
        QVERIFY(!help.isVisible() && !help.testAttribute(Qt::WA_DeleteOnClose));
    }

    void theAboutBoxIsModalAndClosesWithOk() {
        TForm3 about;
        QCOMPARE(about.windowTitle(), u"A propos"_s);
        // This is the size inside the frame, unlike the help window's check, which includes the
        // frame.
        QCOMPARE(about.size(), QSize(224, 183));
        QVERIFY(!about.Label2->text().isEmpty() && !about.Label3->text().isEmpty() &&
                !about.Label4->text().isEmpty());
        QCOMPARE(about.Label4->geometry(), QRect(16, 96, 193, 41));
        // A true line in place of a web address: the licence, whole within its label.
        QCOMPARE(about.Label3->text(), u"Licence GNU GPL 3 ou ultérieure"_s);
        // The text's width in the label's own font is measured, because a label cuts a text that
        // is too long without a sign.
        QVERIFY(about.Label3->fontMetrics().horizontalAdvance(about.Label3->text()) <=
                about.Label3->width());
        // The licence is written in blue, the last line in teal.
        const auto painted = [](QWidget* label, auto isColour) {
            const QImage shot = label->grab().toImage();
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    if (isColour(shot.pixelColor(x, y))) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(painted(about.Label3,
                        [](QColor c) { return c.blue() > 200 && c.red() < 90 && c.green() < 90; }));
        // Teal is recognised by green and blue being close: (0, 128, 128) passes, whereas the pure
        // blue (0, 0, 255) fails for want of green.
        QVERIFY(painted(about.Label4, [](QColor c) {
            return c.red() < 60 && c.green() > 100 && c.blue() > 100 &&
                   std::abs(c.green() - c.blue()) < 30;
        }));
        bool modal = false;
        // exec() blocks, so the click has to be scheduled before it; the timer fires inside the
        // dialog's own event loop. Whether the dialog is modal is noted there too, because it no
        // longer is once exec() has returned.
        QTimer::singleShot(0, &about, [&] {
            modal = QApplication::activeModalWidget() == &about;
            about.BitBtn1->click();
        });
        QCOMPARE(about.exec(), int(QDialog::Accepted));
        QVERIFY(modal);
    }
};

QTEST_MAIN(HelpAboutTest)
#include "help_about_test.moc"
