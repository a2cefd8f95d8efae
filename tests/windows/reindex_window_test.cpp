// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/message_box.h"
#include "toolkit/string_grid.h"
#include "windows/tform4.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

// Clicks a cell given in grid coordinates, as the user would.
void ClickCell(toolkit::StringGrid* grid, int column, int row) {
    // The centre of the cell is turned into a point of the grid widget; each branch then maps it
    // to the widget that receives the click.
    const QPoint at = grid->fromGrid(grid->cellRect(column, row).center());
    // The heading is drawn by the header view, a separate widget, so a click on row 0 must go
    // there and not to the viewport.
    if (row == 0) {
        auto* header = grid->horizontalHeader()->viewport();
        QTest::mouseClick(header, Qt::LeftButton, {}, header->mapFrom(grid, at));
    } else {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->viewport()->mapFrom(grid, at));
    }
}

// The cell editor of a grid, opened on a cell of column 0 that was clicked first.
QLineEdit* OpenEditor(toolkit::StringGrid* grid, int row) {
    // The click comes first because clicking in column 0 is what switches editing on in this
    // window.
    ClickCell(grid, 0, row);
    // The model has no heading row, hence row - 1.
    grid->edit(grid->model()->index(row - 1, 0));
    // Found as the viewport's child: on a busy desktop the window may not have the focus yet.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    if (editor != nullptr) {
        // The cursor goes to the end without a selection, so that inserted text is added to what
        // the cell held instead of replacing it. The caller gets null if no editor opened.
        editor->end(false);
    }
    return editor;
}

// The ways text other than a typed key reaches a cell editor, each putting `text` in at the
// cursor.
enum class Insertion { CtrlV, ShiftInsert, ContextMenu, MiddleButton, Drop, InputMethod };

// Each way runs to its end before the function returns, so the caller can read the editor's text
// at once. Four of them go through the clipboard or the selection, which the whole desktop shares
// and which keep the text afterwards.
void Insert(QLineEdit* editor, Insertion way, const QString& text) {
    switch (way) {
    case Insertion::CtrlV:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        break;
    case Insertion::ShiftInsert:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Insertion::ContextMenu: {
        QGuiApplication::clipboard()->setText(text);
        // The caller owns the menu this returns, hence the unique_ptr. It is never shown; its
        // action is triggered directly.
        std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
        const QString paste = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions()) {
            // The action is found by its shortcut, which follows a tab in the text, because its
            // label depends on the language. If none matches, nothing is inserted and the caller's
            // comparison of the text fails.
            if (action->text().endsWith(u'\t' + paste)) {
                action->trigger();
            }
        }
        break;
    }
    case Insertion::MiddleButton:
        // The middle button pastes the selection, not the ordinary clipboard; the caller skips
        // this case where the platform has no selection.
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        // A middle click also moves the cursor to the point clicked. Two pixels from the right
        // edge is beyond a short text, so the cursor ends up after its last character.
        QTest::mouseClick(editor, Qt::MiddleButton, {},
                          QPoint(editor->width() - 2, editor->height() / 2));
        break;
    case Insertion::Drop: {
        // The events keep just a pointer to this data. It may be a local because sendEvent()
        // delivers them before it returns.
        QMimeData data;
        data.setText(text);
        const QPointF at(editor->width() - 2, editor->height() / 2);
        // A drag enters the widget before anything is dropped on it, so the enter event is sent
        // first, as in a real drag.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, {});
        QApplication::sendEvent(editor, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, {});
        QApplication::sendEvent(editor, &drop);
        break;
    }
    case Insertion::InputMethod: {
        // The text is committed without a composition before it, and without a key event, so a
        // filter that looks at keys alone would not see it.
        QInputMethodEvent composed;
        composed.setCommitString(text);
        QApplication::sendEvent(editor, &composed);
        break;
    }
    }
}

} // namespace

// This lets the enum serve as the type of a data column and be read back with QFETCH. It has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Insertion)

class ReindexWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TForm4> form_;
    // The requests that the responder received during the current test, in order, in place of the
    // dialogs that would have been shown.
    QList<toolkit::MessageRequest> messages_;

    // The window with one row per index text, as the archive list fills it.
    void fill(const QStringList& indexes) {
        // The archive count leaves the heading out, while the grid's row count includes it: two
        // indexes make three rows.
        form_->setArchiveCount(static_cast<int>(indexes.size()));
        form_->StringGrid2->setRowCount(static_cast<int>(indexes.size()) + 1);
        for (int row = 1; row <= indexes.size(); ++row) {
            // toStdString() gives UTF-8 and the grid holds single-byte text; the two agree because
            // the indexes used here are plain ASCII.
            form_->StringGrid2->setCell(0, row, indexes[row - 1].toStdString());
            // The titles "001 Archive", "002 Archive" and so on are what the check's messages
            // list. The fixed "00" gives three digits as long as there are at most nine rows.
            form_->StringGrid2->setCell(1, row, "00" + std::to_string(row) + " Archive");
        }
    }
    // The window shown and active, with one row per index text.
    toolkit::StringGrid* showActive(const QStringList& indexes) {
        fill(indexes);
        form_->show();
        // QVERIFY returns without a value and cannot be used in a function that returns one, so a
        // window that does not become active is reported as null for the caller to check.
        return QTest::qWaitForWindowActive(form_.get()) ? form_->StringGrid2 : nullptr;
    }
    QStringList indexes() const {
        QStringList texts;
        // Starts at 1 to leave the heading out, so the list lines up with the one given to fill().
        for (int row = 1; row < form_->StringGrid2->rowCount(); ++row) {
            texts.append(QString::fromStdString(form_->StringGrid2->cell(0, row)));
        }
        return texts;
    }

private Q_SLOTS:
    // Run by the test framework before each test function, and again for each row of its data, so
    // no test sees the window or the messages of another.
    void init() {
        form_ = std::make_unique<TForm4>();
        messages_.clear();
        // Without a responder an error would open a modal dialog and the test would wait for a
        // user. It refers to this object and is taken out again in cleanup().
        toolkit::SetMessageResponder([this](const toolkit::MessageRequest& r) {
            messages_.append(r);
            return toolkit::MessageResult::Ok;
        });
    }
    void cleanup() {
        // The window goes first, while the responder is still in place, so a message raised during
        // its destruction would not open a dialog.
        form_.reset();
        toolkit::SetMessageResponder({});
    }

    void createdWithItsHeadingsAndValiderDisabled() {
        QCOMPARE(form_->windowTitle(), u"Réindexage des archives"_s);
        QCOMPARE(form_->StringGrid2->cell(0, 0), "Change");
        QCOMPARE(form_->StringGrid2->cell(1, 0), "       Num\xE9ro et titre");
        // Each with its access key, no letter twice.
        QCOMPARE(form_->BtValider->text(), u"&Valider"_s);
        QCOMPARE(form_->BtVerifier->text(), u"Vé&rifier"_s);
        QCOMPARE(form_->BitBtn2->text(), u"A&nnuler"_s);
        // Valider is the default button but starts disabled, so Return cannot apply indexes that
        // have not been checked.
        QVERIFY(!form_->BtValider->isEnabled() && form_->BtValider->isDefault());
        QVERIFY(!form_->StringGrid2->editing());
        QVERIFY(!form_->Image1->isVisible());

        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTRY_COMPARE(form_->frameGeometry().size(), QSize(304, 265)); // frame included
        // The lowest button must lie inside the window; the fixed outer size could otherwise cut
        // it off.
        QVERIFY(form_->BitBtn2->geometry().bottom() < form_->height());
    }

    // The window opens with the keyboard in the first index, framed: a digit typed goes in at
    // once, and Valider waits for another check; the other cells show no frame.
    void opensWithTheKeyboardInTheFirstIndex() {
        fill({u"1"_s, u"2"_s});
        // The check runs before the window is shown, so that Valider is enabled when it opens and
        // the test can see whether opening disables it.
        form_->BtVerifier->click();
        QVERIFY(form_->BtValider->isEnabled());
        auto* grid = form_->StringGrid2;
        // Pictures of a single cell are compared instead of looking for a given colour or shape:
        // the test needs to know that the frame changes, not how it is drawn. The repaint first
        // makes sure that the picture is current.
        const auto picture = [grid](int column, int row) {
            grid->repaintNow();
            const QRect cell = grid->cellRect(column, row);
            return grid->grab(QRect(grid->fromGrid(cell.topLeft()), cell.size())).toImage();
        };
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(grid->currentIndex().column(), 0);
        QCOMPARE(grid->currentRow(), 1);
        QVERIFY(form_->BtValider->isEnabled()); // opening is no move of the user's
        const QImage framed = picture(0, 1);
        // Moving the focus to another widget must change the picture of the current cell, which
        // shows that the frame follows the keyboard.
        form_->BitBtn2->setFocus();
        QVERIFY(picture(0, 1) != framed);
        grid->setFocus();
        // The digit opens the editor and becomes its text, replacing the old index.
        QTest::keyClicks(QApplication::focusWidget(), u"4"_s);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != grid);
        // Valider is disabled as soon as the digit is typed, before Return commits it.
        QVERIFY(!form_->BtValider->isEnabled());
        QTest::keyClick(editor, Qt::Key_Return);
        // The first cell holds just what was typed; the second holds "002" because the check at
        // the start padded it to three digits.
        QTRY_COMPARE(indexes(), (QStringList{u"4"_s, u"002"_s}));
    }

    void theCheck_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("current"); // the row put current by the check (0: left alone)
        // The text, then the entries of each index that several rows hold.
        const auto duplicates = [](const QString& groups) -> QString {
            return u"Plusieur indexes sont identiques !\n\rTous les indexes doivent être "
                   u"differents"_s +
                   groups;
        };
        // The values are compared as numbers, so "5" and "005" are the same index. After a failed
        // check the texts stay as typed: "5" is not padded.
        QTest::newRow("5 and 005")
            << QStringList{u"5"_s, u"005"_s}
            << duplicates(u"\n\nIndex 5 :\n    001 Archive\n    002 Archive"_s)
            << QStringList{u"5"_s, u"005"_s} << 1;
        // The emptied third row takes the 12 of the row above, so rows 2 and 3 clash, and row 2,
        // the first of the pair, becomes current. The cell itself stays empty.
        QTest::newRow("emptied cell repeats the row above")
            << QStringList{u"7"_s, u"12"_s, QString()}
            << duplicates(u"\n\nIndex 12 :\n    002 Archive\n    003 Archive"_s)
            << QStringList{u"7"_s, u"12"_s, QString()} << 2;
        // The first row has no row above to take a value from, so it counts as 0 and clashes with
        // the "0" below it.
        QTest::newRow("row 1 not a number is 0")
            << QStringList{QString(), u"0"_s}
            << duplicates(u"\n\nIndex 0 :\n    001 Archive\n    002 Archive"_s)
            << QStringList{QString(), u"0"_s} << 1;
        // Index 1 is in rows 1 and 5, index 9 in rows 2, 4 and 6; index 4 occurs once and is not
        // listed. The groups come in the order of their first rows, and the very first of these
        // becomes current.
        QTest::newRow("two groups, in the order of their first rows")
            << QStringList{u"1"_s, u"9"_s, u"4"_s, u"9"_s, u"1"_s, u"9"_s}
            << duplicates(u"\n\nIndex 1 :\n    001 Archive\n    005 Archive"
                          u"\n\nIndex 9 :\n    002 Archive\n    004 Archive\n    006 Archive"_s)
            << QStringList{u"1"_s, u"9"_s, u"4"_s, u"9"_s, u"1"_s, u"9"_s} << 1;
        // 70000 fits in 32 bits, so it converts and is then refused for its range. The current
        // cell is not moved.
        QTest::newRow("above 65535") << QStringList{u"70000"_s, u"1"_s}
                                     << u"Les indexes doivent être compris entre 0 et 65535 !"_s
                                     << QStringList{u"70000"_s, u"1"_s} << 0;
        // A good check pads to at least three digits: "7" becomes "007", "345" is long enough, and
        // "0012" keeps its four digits instead of being rewritten from its value.
        QTest::newRow("padded") << QStringList{u"7"_s, u"0012"_s, u"345"_s} << QString()
                                << QStringList{u"007"_s, u"0012"_s, u"345"_s} << 0;
        // 2147483648 is one more than the largest signed 32-bit number, so the conversion itself
        // fails and the message is the one for a bad number, not the one for the range.
        QTest::newRow("not a 32-bit number")
            << QStringList{u"2147483648"_s}
            << u"'2147483648' n'est pas une valeur entière correcte."_s
            << QStringList{u"2147483648"_s} << 0;
    }
    void theCheck() {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        QFETCH(int, current);
        fill(typed);
        // The last row is made current first. In the duplicate cases the expected row is another
        // one, so the comparison at the end shows that the check moved it.
        form_->StringGrid2->setCurrentCell(0, static_cast<int>(typed.size()));
        form_->BtVerifier->click();
        QCOMPARE(indexes(), after);
        // An empty expected message stands for a good check: Valider is enabled and nothing is
        // reported. Otherwise exactly one error is shown and Valider stays disabled.
        QCOMPARE(form_->BtValider->isEnabled(), message.isEmpty());
        QCOMPARE(messages_.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(messages_[0].text, message);
            QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
            QCOMPARE(messages_[0].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
        }
        if (current > 0) {
            QCOMPARE(form_->StringGrid2->currentRow(), current);
            QCOMPARE(form_->StringGrid2->currentIndex().column(), 0);
        }
    }

    void validerFollowsChecksAndClicksAndOutlivesTheWindow() {
        fill({u"1"_s, u"2"_s});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->BtVerifier->click();
        QVERIFY(form_->BtValider->isEnabled());
        // A good check leaves the indexes as numbers, one per row, in the order of the rows.
        QCOMPARE(form_->IndexValues, (std::vector<std::int32_t>{1, 2}));
        // A click on a title is enough to require a new check, although it changes no index.
        ClickCell(form_->StringGrid2, 1, 2);
        QVERIFY(!form_->BtValider->isEnabled());

        // The check is repeated so that IndexValues is filled and Valider enabled before the
        // cancel; the next lines can then tell what cancelling clears and what it keeps.
        form_->BtVerifier->click();
        form_->BitBtn2->click();
        QVERIFY(!form_->isVisible());
        QCOMPARE(form_->result(), int(QDialog::Rejected));
        QVERIFY(form_->IndexValues.empty());
        form_->show();
        // Cancelling emptied the values but did not touch the button, whose state lasts while the
        // window is hidden.
        QVERIFY(form_->BtValider->isEnabled());
    }

    // Whichever way the current cell moves, Valider waits for another check.
    void movingTheCurrentCellDisablesValider_data() {
        // The cases start from column 0 of the middle row of three, so there is room both above
        // and below. The last two columns give the cell expected after the key.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        const int none = Qt::NoModifier;
        QTest::newRow("down") << int(Qt::Key_Down) << none << false << 0 << 3;
        QTest::newRow("up") << int(Qt::Key_Up) << none << false << 0 << 1;
        // End moves along the row to the title column, so the row stays 2. The column alone
        // changes, and that counts as a move too.
        QTest::newRow("end") << int(Qt::Key_End) << none << false << 1 << 2;
        QTest::newRow("ctrl+home")
            << int(Qt::Key_Home) << int(Qt::ControlModifier) << false << 0 << 1;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << false << 0 << 1;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << false << 0 << 3;
        QTest::newRow("down in the editor") << int(Qt::Key_Down) << none << true << 0 << 3;
        QTest::newRow("up in the editor") << int(Qt::Key_Up) << none << true << 0 << 1;
        // Tab goes down to the next index and not across to the title beside it.
        QTest::newRow("tab in the editor") << int(Qt::Key_Tab) << none << true << 0 << 3;
        // Shift+Tab arrives as the key Backtab with the Shift modifier, so both are given.
        QTest::newRow("shift+tab in the editor")
            << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << true << 0 << 1;
    }
    void movingTheCurrentCellDisablesValider() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, inEditor);
        QFETCH(int, column);
        QFETCH(int, row);
        fill({u"1"_s, u"2"_s, u"3"_s});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* grid = form_->StringGrid2;
        // The click makes the middle index current and switches editing on, which the cases that
        // type into the cell need.
        ClickCell(grid, 0, 2);
        QWidget* target = grid;
        if (inEditor) {
            QTest::keyClicks(grid, u"7"_s); // opens the editor with it
        }
        form_->BtVerifier->click(); // commits the editor's text first
        QVERIFY(form_->BtValider->isEnabled());
        if (inEditor) {
            // The 7 typed replaced the 2, and the check padded it. The values 1, 7 and 3 are all
            // different, so the check passed.
            QCOMPARE(grid->cell(0, 2), "007");
            QTest::keyClick(grid, Qt::Key_F2); // opened again, which is no move
            target = QApplication::focusWidget();
            QVERIFY(qobject_cast<QLineEdit*>(target) != nullptr);
            QVERIFY(form_->BtValider->isEnabled());
        }
        // For the editor cases the key goes to the line edit, which must hand it on to the grid
        // for the current cell to move.
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(grid->currentIndex().column(), column);
        QCOMPARE(grid->currentRow(), row);
        QVERIFY(!form_->BtValider->isEnabled());
    }

    // Tab and Shift+Tab walk the indexes, in the editor or not, and leave the grid past the
    // last and the first; Shift+Tab from the buttons comes back to the grid.
    void tabWalksTheIndexesThenLeaves() {
        auto* grid = showActive({u"1"_s, u"2"_s, u"3"_s}); // the focus is followed
        QVERIFY(grid != nullptr);
        const auto focus = [] { return QApplication::focusWidget(); };
        QCOMPARE(grid->currentRow(), 1);
        // The window opens on the first index without an editor; Tab moves to the second and opens
        // one there.
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentRow(), 2);
        QVERIFY(focus() != grid); // in the editor, its text chosen
        // The text is selected when Tab opens the editor, so the 7 replaces the 2 instead of
        // following it.
        QTest::keyClicks(focus(), u"7"_s);
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(grid->currentRow(), 3);
        QCOMPARE(grid->currentIndex().column(), 0);
        // Tab committed the 7. It is not padded, because padding is done by the check and none has
        // run yet.
        QCOMPARE(indexes(), (QStringList{u"1"_s, u"7"_s, u"3"_s}));
        QTest::keyClick(focus(), Qt::Key_Tab); // Valider is disabled: on to Vérifier
        QCOMPARE(focus(), form_->BtVerifier);
        QTest::keyClick(form_->BtVerifier, Qt::Key_Space);
        QVERIFY(form_->BtValider->isEnabled());
        // After the good check Valider can take the focus again, so going backwards now stops
        // there, where going forwards skipped it.
        QTest::keyClick(form_->BtVerifier, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focus(), form_->BtValider);
        // Coming back finds the same current row, 3. No cell has moved, so the check still holds
        // and Valider stays enabled.
        QTest::keyClick(form_->BtValider, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focus(), grid);
        QCOMPARE(grid->currentRow(), 3);
        QVERIFY(form_->BtValider->isEnabled());
        // The first Shift+Tab goes from row 3 to row 2 and the second to row 1. The second is sent
        // to whichever widget has the focus, because an editor may be open by then.
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(grid->currentRow(), 1);
        // From the first index the focus leaves the grid backwards and wraps round to Annuler, the
        // last button in the tab order.
        QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focus(), form_->BitBtn2);
    }

    // The access keys act from the grid's editor, whose text counts: the keyboard alone types
    // the indexes, checks them and validates, or cancels.
    void accessKeysActFromTheGrid_data() {
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("result");
        // The letters are the ones marked in the captions: V in "&Valider" and N in "A&nnuler".
        QTest::newRow("valider") << int(Qt::Key_V) << int(QDialog::Accepted);
        QTest::newRow("annuler") << int(Qt::Key_N) << int(QDialog::Rejected);
    }
    void accessKeysActFromTheGrid() {
        QFETCH(int, last);
        QFETCH(int, result);
        auto* grid = showActive({u"1"_s, u"2"_s}); // the focus is followed
        QVERIFY(grid != nullptr);
        // The digit opens the editor on the first index, and the Tab after it commits the 9 and
        // moves on to the second.
        QTest::keyClicks(grid, u"9"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != grid);
        QTest::keyClicks(editor, u"4"_s);
        // Alt+R is Vérifier's access key. The editor is still open with the 4 uncommitted, so the
        // check has to commit it first; "004" below shows that it was both taken in and padded.
        QTest::keyClick(editor, Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(form_->BtValider->isEnabled());
        QCOMPARE(indexes(), (QStringList{u"009"_s, u"004"_s}));
        // Sent to whatever has the focus, as a user would press it; the first key may have moved
        // the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(last), Qt::AltModifier);
        QTRY_VERIFY(!form_->isVisible());
        QCOMPARE(form_->result(), result);
        QVERIFY(messages_.isEmpty());
    }

    // After a good check, Shift+Tab back into the grid and a change to the current cell: any
    // change waits for another check, so Return in the editor applies nothing.
    void changingACellAfterACheckDisablesValider_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("after");
        // The digit replaces the whole "012", whereas the other two ways edit it: Backspace leaves
        // "01" and pasting a 5 makes "0125".
        QTest::newRow("typed") << u"typed"_s << QStringList{u"007"_s, u"9"_s};
        QTest::newRow("backspace") << u"backspace"_s << QStringList{u"007"_s, u"01"_s};
        QTest::newRow("pasted") << u"pasted"_s << QStringList{u"007"_s, u"0125"_s};
    }
    void changingACellAfterACheckDisablesValider() {
        QFETCH(QString, way);
        QFETCH(QStringList, after);
        // The texts already have three digits, so the check does not alter them and later
        // differences come from the edit alone.
        auto* grid = showActive({u"007"_s, u"012"_s}); // the focus is followed
        QVERIFY(grid != nullptr);
        ClickCell(grid, 0, 2); // editing on, in the last row, which Tab leaves
        // Tab leaves the grid from the last row and, with Valider disabled, lands on Vérifier; the
        // Space that follows presses it.
        QTest::keyClick(grid, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(form_->BtValider->isEnabled());
        // Two steps back: first to Valider, which the check has enabled, then to the grid. The
        // current cell stays where it was, so the edit below is what disables Valider.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), grid);
        if (way == u"typed"_s) {
            QTest::keyClicks(grid, u"9"_s); // opens the editor with it
        } else {
            QTest::keyClick(grid, Qt::Key_F2);
            // End drops the selection made when the editor opens; without it Backspace would empty
            // the cell and the paste would replace its text.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            if (way == u"backspace"_s) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            } else {
                QGuiApplication::clipboard()->setText(u"5"_s);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            }
        }
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != grid);
        // Return has to end in the editor as a commit. If it also reached the default button while
        // that was enabled, the window would close with values that were not checked.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(indexes(), after);
        QVERIFY(!form_->BtValider->isEnabled());
        // Return again, now in the grid: the default button is disabled.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(form_->isVisible());
    }

    void aRebuildOfTheRowsIsNoMove() {
        fill({u"1"_s, u"2"_s, u"3"_s});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        ClickCell(form_->StringGrid2, 0, 3);
        form_->BtVerifier->click();
        // Two rows are the heading and one index, so row 3, the current one, disappears and the
        // grid has to choose another. That change comes from the program, not from the user, and
        // must leave Valider enabled.
        form_->StringGrid2->setRowCount(2); // the current row goes
        QVERIFY(form_->BtValider->isEnabled());
    }

    // A paste obeys the key filter: only its digits reach the cell.
    void insertedTextKeepsOnlyItsDigits_data() {
        QTest::addColumn<Insertion>("way");
        QTest::newRow("ctrl+v") << Insertion::CtrlV;
        QTest::newRow("shift+insert") << Insertion::ShiftInsert;
        QTest::newRow("context menu") << Insertion::ContextMenu;
        QTest::newRow("middle button") << Insertion::MiddleButton;
        QTest::newRow("drop") << Insertion::Drop;
        QTest::newRow("input method") << Insertion::InputMethod;
    }
    void insertedTextKeepsOnlyItsDigits() {
        QFETCH(Insertion, way);
        // Some platforms have no selection to paste with the middle button; the case is then
        // skipped instead of failing.
        if (way == Insertion::MiddleButton && !QGuiApplication::clipboard()->supportsSelection()) {
            QSKIP("no selection on this display");
        }
        // The hyphen is put in by the program, past the filter, to show that the filter works on
        // the inserted text and does not rewrite what the cell already holds.
        fill({u"5-3"_s, u"004"_s});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QLineEdit* editor = OpenEditor(form_->StringGrid2, 1);
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), u"5-3"_s); // what the cell held stays
        // Of "1a-2 3" and its line break the digits 1, 2 and 3 remain, and they follow the old
        // text: "5-3" becomes "5-3123".
        Insert(editor, way, u"1a-2 3\n"_s);
        QCOMPARE(editor->text(), u"5-3123"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(indexes(), (QStringList{u"5-3123"_s, u"004"_s}));
    }

    void onlyTheIndexColumnTakesDigits() {
        fill({u"003"_s, u"004"_s});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* grid = form_->StringGrid2;
        // A click on a heading switches editing just as a click on a cell of that column does: the
        // title column turns it off, the index column turns it on.
        ClickCell(grid, 1, 0); // the column-1 heading: off
        QVERIFY(!grid->editing());
        ClickCell(grid, 0, 0); // "Change": on
        QVERIFY(grid->editing());
        ClickCell(grid, 1, 1);
        QVERIFY(!grid->editing());
        QTest::keyClicks(grid, u"9"_s);
        QCOMPARE(indexes(), (QStringList{u"003"_s, u"004"_s}));
        // Reached by the keyboard while the index column takes digits, the titles take none.
        ClickCell(grid, 0, 2);
        QVERIFY(grid->editing());
        // The arrow key moves to the titles without a click, so the switch made by clicks does not
        // come into play; the title column itself has to refuse the digits.
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().column(), 1);
        QTest::keyClicks(grid, u"77"_s);
        QCOMPARE(grid->cell(1, 2), "002 Archive");
        // The focus is still on the grid, so no editor was opened on the title, not even an empty
        // one.
        QCOMPARE(QApplication::focusWidget(), grid);

        ClickCell(grid, 0, 1);
        QVERIFY(grid->editing());
        QTest::keyClicks(grid, u"1"_s); // opens the editor with it
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != grid);
        // After the 1 that opened the editor, "a- 2" adds just its 2, which makes "12". Backspace
        // works despite the filter and leaves "1", and the 5 then gives "15".
        QTest::keyClicks(editor, u"a- 2"_s);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, u"5"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(indexes(), (QStringList{u"15"_s, u"004"_s})); // committed by a posted call

        // Beside the last column: nothing changes.
        const int y = grid->fromGrid(grid->cellRect(1, 1).center()).y();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          QPoint(grid->viewport()->width() - 2, y - grid->viewport()->y()));
        // The click before this one was in the index column, so editing was on, and a click that
        // hits no cell must leave it so.
        QVERIFY(grid->editing());
        QVERIFY(messages_.isEmpty());
    }
};

QTEST_MAIN(ReindexWindowTest)
#include "reindex_window_test.moc"
