// SPDX-License-Identifier: GPL-3.0-or-later
#include "temp_folder.h"
#include "toolkit/event_loop.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// Runs a shell script as the game and sends key and mouse events to a shown window, first while
// RunAndWait waits and again after it returns. The edit's text and two counters tell what got
// through. The timer is queued before the wait, so it fires only if the wait itself processes
// events, and its last act creates the file that ends the script.
class EventLoopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Keys, a menu shortcut and clicks that come while the game runs are thrown away, and so
    // is the rest of a key or button held when it ends; afterwards input counts again.
    void inputDuringTheWaitIsDropped() {
        TempFolder game;
        // Plays until the test lets it end (at most 30 s).
        game.write("jeu", "#!/bin/sh\ni=0\nwhile [ ! -f fin ] && [ $i -lt 600 ]; do "
                          "sleep 0.05; i=$((i + 1)); done\n");
        std::filesystem::permissions(game.path() / "jeu", std::filesystem::perms::owner_all);

        QWidget window;
        auto* edit = new QLineEdit(&window);
        auto* button = new QPushButton(QStringLiteral("Bouton"), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        auto* save = new QAction(&window);
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        window.addAction(save);
        int clicks = 0;
        int saves = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        connect(save, &QAction::triggered, this, [&] { ++saves; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QWindow* w = window.windowHandle();
        // The button is a direct child of the window, so its geometry is already in window
        // coordinates.
        const QPoint onButton = button->geometry().center();

        bool played = false;
        QTimer::singleShot(0, this, [&] {
            QTest::keyClick(w, 'a');
            QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
            QTest::mouseClick(w, Qt::LeftButton, {}, onButton);
            // This press and the key press below get no release here, so both are still held when
            // the game ends.
            QTest::mousePress(w, Qt::LeftButton, {}, onButton);
            QTest::keyPress(w, 'b');
            played = true;
            game.write("fin");
        });
        QCOMPARE(toolkit::RunAndWait(game.text(), "jeu"), 0);
        QVERIFY(played);
        // The last argument marks this as an auto-repeat, what a key still held down goes on
        // sending.
        qt_handleKeyEvent(w, QEvent::KeyPress, Qt::Key_B, {}, QStringLiteral("b"), true);
        QTest::keyRelease(w, 'b');
        QTest::mouseRelease(w, Qt::LeftButton, {}, onButton);
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), QString());
        QCOMPARE(saves, 0);
        QCOMPARE(clicks, 0);

        // The same kinds of input once nothing is held. The text is then c alone, as neither a nor
        // b reached the edit.
        QTest::keyClick(w, 'c');
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        QTest::mouseClick(w, Qt::LeftButton, {}, onButton);
        QCOMPARE(edit->text(), QStringLiteral("c"));
        QCOMPARE(saves, 1);
        QCOMPARE(clicks, 1);
    }
};

QTEST_MAIN(EventLoopTest)
#include "event_loop_test.moc"
