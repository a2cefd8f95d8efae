#include "core/program_state.h"
#include "toolkit/message_box.h"
#include "toolkit/string_grid.h"
#include "windows/tform4.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

// Clicks a cell given in grid coordinates, as the user would.
void ClickCell(toolkit::StringGrid* grid, int column, int row) {
    const QPoint at = grid->fromGrid(grid->cellRect(column, row).center());
    if (row == 0) {
        auto* header = grid->horizontalHeader()->viewport();
        QTest::mouseClick(header, Qt::LeftButton, {}, header->mapFrom(grid, at));
    } else {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->viewport()->mapFrom(grid, at));
    }
}

} // namespace

class ReindexWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TForm4> form_;
    QList<toolkit::MessageRequest> messages_;

    // The window with one row per index text, as the archive list fills it.
    void fill(const QStringList& indexes) {
        core::Program.ArchiveCount = static_cast<int>(indexes.size());
        form_->StringGrid2->setRowCount(static_cast<int>(indexes.size()) + 1);
        for (int row = 1; row <= indexes.size(); ++row) {
            form_->StringGrid2->setCell(0, row, indexes[row - 1].toStdString());
            form_->StringGrid2->setCell(1, row, "00" + std::to_string(row) + " Archive");
        }
    }
    QStringList indexes() const {
        QStringList texts;
        for (int row = 1; row < form_->StringGrid2->rowCount(); ++row) {
            texts.append(QString::fromStdString(form_->StringGrid2->cell(0, row)));
        }
        return texts;
    }

private Q_SLOTS:
    void init() {
        form_ = std::make_unique<TForm4>();
        messages_.clear();
        toolkit::SetMessageResponder([this](const toolkit::MessageRequest& r) {
            messages_.append(r);
            return toolkit::MessageResult::Ok;
        });
    }
    void cleanup() {
        form_.reset();
        toolkit::SetMessageResponder({});
    }

    void createdWithItsHeadingsAndValiderDisabled() {
        QCOMPARE(form_->windowTitle(), u"Réindexage des archives"_s);
        QCOMPARE(form_->StringGrid2->cell(0, 0), "Change");
        QCOMPARE(form_->StringGrid2->cell(1, 0), "       Num\xE9ro et titre");
        QCOMPARE(form_->BtValider->text(), u"Valider"_s);
        QCOMPARE(form_->BtVerifier->text(), u"Vérifier"_s);
        QCOMPARE(form_->BitBtn2->text(), u"Annuler"_s);
        QVERIFY(!form_->BtValider->isEnabled() && form_->BtValider->isDefault());
        QVERIFY(!form_->StringGrid2->editing());
        QVERIFY(!form_->Image1->isVisible());

        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTRY_COMPARE(form_->frameGeometry().size(), QSize(304, 265)); // frame included
        QVERIFY(form_->BitBtn2->geometry().bottom() < form_->height());
    }

    void theCheck_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");
        const QString duplicates =
            u"Plusieur indexes sont identiques !\n\rTous les indexes doivent être differents"_s;
        QTest::newRow("5 and 005")
            << QStringList{u"5"_s, u"005"_s} << duplicates << QStringList{u"5"_s, u"005"_s};
        QTest::newRow("emptied cell repeats the row above")
            << QStringList{u"7"_s, u"12"_s, QString()} << duplicates
            << QStringList{u"7"_s, u"12"_s, QString()};
        QTest::newRow("row 1 not a number is 0")
            << QStringList{QString(), u"0"_s} << duplicates << QStringList{QString(), u"0"_s};
        QTest::newRow("above 65535") << QStringList{u"70000"_s, u"1"_s}
                                     << u"Les indexes doivent être compris entre 0 et 65535 !"_s
                                     << QStringList{u"70000"_s, u"1"_s};
        QTest::newRow("padded") << QStringList{u"7"_s, u"0012"_s, u"345"_s} << QString()
                                << QStringList{u"007"_s, u"0012"_s, u"345"_s};
        QTest::newRow("not a 32-bit number")
            << QStringList{u"2147483648"_s}
            << u"'2147483648' n'est pas une valeur entière correcte."_s
            << QStringList{u"2147483648"_s};
    }
    void theCheck() {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        fill(typed);
        form_->BtVerifier->click();
        QCOMPARE(indexes(), after);
        QCOMPARE(form_->BtValider->isEnabled(), message.isEmpty());
        QCOMPARE(messages_.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(messages_[0].text, message);
            QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
            QCOMPARE(messages_[0].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
        }
    }

    void validerFollowsChecksAndClicksAndOutlivesTheWindow() {
        fill({u"1"_s, u"2"_s});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->BtVerifier->click();
        QVERIFY(form_->BtValider->isEnabled());
        QCOMPARE(form_->IndexValues, (std::vector<std::int32_t>{1, 2}));
        ClickCell(form_->StringGrid2, 1, 2);
        QVERIFY(!form_->BtValider->isEnabled());

        form_->BtVerifier->click();
        form_->BitBtn2->click();
        QVERIFY(!form_->isVisible());
        QCOMPARE(form_->result(), int(QDialog::Rejected));
        QVERIFY(form_->IndexValues.empty());
        form_->show();
        QVERIFY(form_->BtValider->isEnabled());
    }

    // Whichever way the current cell moves, Valider waits for another check.
    void movingTheCurrentCellDisablesValider_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        const int none = Qt::NoModifier;
        QTest::newRow("down") << int(Qt::Key_Down) << none << false << 0 << 3;
        QTest::newRow("up") << int(Qt::Key_Up) << none << false << 0 << 1;
        QTest::newRow("tab") << int(Qt::Key_Tab) << none << false << 1 << 2;
        QTest::newRow("end") << int(Qt::Key_End) << none << false << 1 << 2;
        QTest::newRow("ctrl+home")
            << int(Qt::Key_Home) << int(Qt::ControlModifier) << false << 0 << 1;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << false << 0 << 1;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << false << 0 << 3;
        QTest::newRow("down in the editor") << int(Qt::Key_Down) << none << true << 0 << 3;
        QTest::newRow("up in the editor") << int(Qt::Key_Up) << none << true << 0 << 1;
        QTest::newRow("tab in the editor") << int(Qt::Key_Tab) << none << true << 1 << 2;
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
        ClickCell(grid, 0, 2);
        QWidget* target = grid;
        if (inEditor) {
            QTest::keyClicks(grid, u"7"_s); // opens the editor with it
            target = QApplication::focusWidget();
            QVERIFY(target != grid);
        }
        form_->BtVerifier->click();
        QVERIFY(form_->BtValider->isEnabled());
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(grid->currentIndex().column(), column);
        QCOMPARE(grid->currentRow(), row);
        QVERIFY(!form_->BtValider->isEnabled());
    }

    void aRebuildOfTheRowsIsNoMove() {
        fill({u"1"_s, u"2"_s, u"3"_s});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        ClickCell(form_->StringGrid2, 0, 3);
        form_->BtVerifier->click();
        form_->StringGrid2->setRowCount(2); // the current row goes
        QVERIFY(form_->BtValider->isEnabled());
    }

    void onlyTheIndexColumnTakesDigits() {
        fill({u"003"_s, u"004"_s});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* grid = form_->StringGrid2;
        ClickCell(grid, 1, 0); // the column-1 heading: off
        QVERIFY(!grid->editing());
        ClickCell(grid, 0, 0); // "Change": on
        QVERIFY(grid->editing());
        ClickCell(grid, 1, 1);
        QVERIFY(!grid->editing());
        QTest::keyClicks(grid, u"9"_s);
        QCOMPARE(indexes(), (QStringList{u"003"_s, u"004"_s}));

        ClickCell(grid, 0, 1);
        QVERIFY(grid->editing());
        QTest::keyClicks(grid, u"1"_s); // opens the editor with it
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != grid);
        QTest::keyClicks(editor, u"a- 2"_s);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, u"5"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(indexes(), (QStringList{u"15"_s, u"004"_s})); // committed by a posted call

        // Beside the last column: nothing changes.
        const int y = grid->fromGrid(grid->cellRect(1, 1).center()).y();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          QPoint(grid->viewport()->width() - 2, y - grid->viewport()->y()));
        QVERIFY(grid->editing());
        QVERIFY(messages_.isEmpty());
    }
};

QTEST_MAIN(ReindexWindowTest)
#include "reindex_window_test.moc"
