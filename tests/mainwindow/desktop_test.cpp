// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop user does beside the mouse clicks: access keys and F10, marking rows with
// Space, seeing where the keyboard is, reading whole names, and a larger window.
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <set>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

// The access key of a caption: the letter after its "&", upper case.
QChar AccessKey(const QString& caption) {
    const qsizetype at = caption.indexOf(u'&');
    return at < 0 || at + 1 >= caption.size() ? QChar() : caption[at + 1].toUpper();
}

// The width a grid's cell gives its text, inside the margins the style leaves.
int TextRoom(const toolkit::StringGrid& grid, int column) {
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return grid.columnWidth(column) - 1 - 2 * margin;
}

int WidthOf(const toolkit::StringGrid& grid, const QString& text) {
    return QFontMetrics(grid.font()).horizontalAdvance(text);
}

// The picture of one cell as the grid shows it now.
QImage CellPicture(toolkit::StringGrid* grid, int column, int row) {
    grid->repaintNow();
    return grid
        ->grab(QRect(grid->fromGrid(grid->cellRect(column, row).topLeft()),
                     grid->cellRect(column, row).size()))
        .toImage();
}

} // namespace

class DesktopTest : public WindowTest {
    Q_OBJECT

    void archives(int count) {
        std::filesystem::create_directories(game_->path() / "Archives");
        for (int i = 10; i < 10 + count; ++i) {
            game_->write("Archives/Sc\xC3\xA8ne " + std::to_string(i) + ".0" + std::to_string(i),
                         SavegameBytes("Scene", static_cast<std::uint16_t>(i)));
        }
    }
    // A key as the user presses it, to the control that has the keyboard.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* to = QApplication::focusWidget();
        QTest::keyClick(to != nullptr ? to : &form(), key, modifiers);
    }
    void openActive() {
        open();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
    }
    // Two savegames, 0 and 4, in the window with the keyboard in their table.
    toolkit::StringGrid* twoSavegamesInTheKeyboard() {
        game_->write("savegame.0", SavegameBytes("Le pont", 3));
        game_->write("savegame.4", SavegameBytes("La crypte", 12));
        openActive();
        auto* grid = form().StringGrid1;
        grid->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([grid] { return grid->hasFocus(); }, 20000) ? grid : nullptr;
    }
    // The window at the size the layout is drawn for: a client area of 584 x 309 (without a
    // window manager, the window's outer size is all client).
    void atLayoutSize() {
        const QSize extra = form().centralWidget()->size() - QSize(584, 309);
        form().resize(form().size() - extra);
        QTRY_COMPARE(form().centralWidget()->size(), QSize(584, 309));
    }
    // The three commands that follow the savegame marks, and the count.
    QString saveSelection() {
        const TForm1& f = form();
        return f.LabelSelections->text() + u" "_s + QString::number(f.BtCommencer->isEnabled()) +
               QString::number(f.Supprimer->isEnabled()) +
               QString::number(f.EffacerSelections1->isEnabled());
    }

private Q_SLOTS:
    void init() { startSession(); }
    void cleanup() { endSession(); }

    // No letter twice among what Alt reaches at once: the menu bar and the window's buttons;
    // nor twice inside the "Fichier" menu.
    void everyMenuAndCommandHasItsOwnAccessKey() {
        open();
        TForm1& f = form();
        const QList<QList<QString>> levels = {
            {f.Fichier1->title(), f.Aide1->text(), f.EffacerSelections1->text(), f.APropos1->text(),
             f.BtCommencer->text(), f.BtExporter->text(), f.BtIndexer->text(), f.BitBtn1->text()},
            {f.Verifier1->text(), f.Imprimer1->text(), f.Annuler1->text(), f.ArchiverAuto1->text(),
             f.Quitter1->text()},
            {f.Supprimer->text()}};
        for (const auto& level : levels) {
            std::set<QChar> keys;
            for (const QString& caption : level) {
                const QChar key = AccessKey(caption);
                QVERIFY2(key.isLetter(), qPrintable(caption));
                QVERIFY2(keys.insert(key).second, qPrintable(caption));
            }
        }
        QCOMPARE(f.menuBar()->actions().size(), 4);
    }

    void altAndALetterOpenMenusAndRunCommands() {
        game_->write("savegame.0", SavegameBytes("Le pont", 3));
        openActive();
        TForm1& f = form();

        // A marked savegame: Alt+E asks the deletion question, Alt+C archives it.
        ClickRow(f.StringGrid1, 1);
        answers_ = {toolkit::MessageResult::No};
        press(Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].text,
                 u"Etes vous sur de vouloir supprimer\r\n  les fichiers sélectionnés ?\r\n"
                 u"Attention : ces sauvegardes ne sont dans aucune archive :\r\n"
                 u"savegame.0 : Le pont, n° 003"_s +
                     NoTrashLine(*game_));
        QVERIFY(std::filesystem::exists(game_->path() / "savegame.0"));
        QCOMPARE(Marked(*f.StringGrid1), std::vector<int>{1});
        press(Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(std::filesystem::exists(game_->path() / "Archives/Le pont.003"));

        press(Qt::Key_A, Qt::AltModifier); // "Aide"
        QTRY_VERIFY(program_->form2.isVisible());
        program_->form2.hide();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));

        // Alt+F opens "Fichier", where Q is "Quitter".
        press(Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(f.Fichier1->isVisible());
        QTest::keyClick(f.Fichier1, Qt::Key_Q);
        QTRY_VERIFY(!f.isVisible());
    }

    void f10OpensTheFirstMenu() {
        openActive();
        QVERIFY(!form().Fichier1->isVisible());
        press(Qt::Key_F10);
        QTRY_VERIFY(form().Fichier1->isVisible());
        QCOMPARE(form().menuBar()->activeAction(), form().Fichier1->menuAction());
        // The arrows go on along the bar, as on the desktops.
        QTest::keyClick(form().Fichier1, Qt::Key_Right);
        QTRY_COMPARE(form().menuBar()->activeAction(), form().Aide1);
        QTest::keyClick(form().menuBar(), Qt::Key_Escape);
        QTRY_VERIFY(!form().Fichier1->isVisible());
    }

    // Shift+F10 opens the savegames' menu at the current row, as the Menu key does (the
    // display turns that key into a context menu event, which the end-to-end runs press).
    void shiftF10OpensTheSavegamesMenu() {
        toolkit::StringGrid* grid = twoSavegamesInTheKeyboard();
        QVERIFY(grid != nullptr);
        QTest::keyClick(grid, Qt::Key_Down);
        press(Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(form().PopupMenu1->isVisible());
        QCOMPARE(form().PopupMenu1->pos(),
                 grid->viewport()->mapToGlobal(grid->visualRect(grid->currentIndex()).center()));
        QTest::keyClick(form().PopupMenu1, Qt::Key_Escape);
        QTRY_VERIFY(!form().PopupMenu1->isVisible());
        QTRY_VERIFY(grid->hasFocus());
    }

    // Space on the current row is a click on it: the mark, the count and the commands.
    void spaceMarksTheCurrentSavegame() {
        toolkit::StringGrid* grid = twoSavegamesInTheKeyboard();
        QVERIFY(grid != nullptr);
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->currentIndex().column(), 1); // never the fixed mark column
        const struct {
            Qt::Key key;
            std::vector<int> marked;
            QString selection;
        } steps[] = {
            {Qt::Key_Space, {1}, u"1 111"_s},    {Qt::Key_Down, {1}, u"1 111"_s},
            {Qt::Key_Space, {1, 2}, u"2 111"_s}, {Qt::Key_Up, {1, 2}, u"2 111"_s},
            {Qt::Key_Space, {2}, u"1 111"_s},    {Qt::Key_Down, {2}, u"1 111"_s},
            {Qt::Key_Space, {}, u"0 000"_s},     {Qt::Key_Down, {}, u"0 000"_s},
        };
        for (const auto& step : steps) {
            press(step.key);
            QCOMPARE(Marked(*grid), step.marked);
            QCOMPARE(saveSelection(), step.selection);
        }
        // An empty row takes no mark, and the count stays as the last mark left it.
        press(Qt::Key_Space);
        QCOMPARE(grid->currentRow(), 3);
        QVERIFY(Marked(*grid).empty());
        QCOMPARE(saveSelection(), u"0 000"_s);
    }

    void spaceMarksTheCurrentArchiveUpToFifteen() {
        archives(16);
        openActive();
        auto* grid = form().StringGrid2;
        grid->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(grid->hasFocus());
        QCOMPARE(grid->currentRow(), 1);
        press(Qt::Key_Space);
        QCOMPARE(Marked(*grid), std::vector<int>{1});
        QCOMPARE(form().Label3->text(), u"1"_s);
        QVERIFY(form().BtExporter->isEnabled());
        for (int row = 2; row <= 16; ++row) {
            press(Qt::Key_Down);
            press(Qt::Key_Space);
        }
        QCOMPARE(grid->currentRow(), 16);
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].text, u"Vous ne pouvez sélectionner plus de 15 archives"_s);
        QCOMPARE(Marked(*grid).size(), std::size_t(15));
        QCOMPARE(grid->cell(0, 16), std::string());
        QCOMPARE(form().Label3->text(), u"15"_s);
        press(Qt::Key_Home, Qt::ControlModifier);
        press(Qt::Key_Space);
        QCOMPARE(form().Label3->text(), u"14"_s);
        QCOMPARE(grid->cell(0, 1), std::string());
    }

    // The grid that has the keyboard shows a frame on its current cell; the other does not.
    void theFocusFrameShowsWhereTheKeyboardIs() {
        game_->write("savegame.0", SavegameBytes("Le pont", 3));
        archives(2);
        openActive();
        auto* saves = form().StringGrid1;
        auto* archived = form().StringGrid2;
        saves->setFocus(Qt::TabFocusReason);
        archived->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(archived->hasFocus());
        const QImage savesWithout = CellPicture(saves, 1, 1);
        const QImage archivedWith = CellPicture(archived, 1, 1);
        saves->setFocus(Qt::MouseFocusReason); // however the focus comes
        QTRY_VERIFY(saves->hasFocus());
        QVERIFY(CellPicture(saves, 1, 1) != savesWithout);
        QVERIFY(CellPicture(archived, 1, 1) != archivedWith);
        press(Qt::Key_Right); // the frame goes with the current cell
        QCOMPARE(saves->currentIndex().column(), 2);
        QVERIFY(CellPicture(saves, 1, 1) == savesWithout);
    }

    // A game copied from Windows: the name and a four-digit number show whole, the description
    // gives up the room; a width the user drags stays.
    void columnsFitTheirText() {
        const std::string description(50, 'W');
        game_->write("SAVEGAME.10", SavegameBytes(description, 1024));
        game_->write("savegame.2", SavegameBytes("Le pont", 3));
        openActive();
        atLayoutSize();
        auto* grid = form().StringGrid1;
        QCOMPARE(grid->cell(1, 2), "SAVEGAME.10");
        QCOMPARE(grid->cell(3, 2), "1024");
        QVERIFY(TextRoom(*grid, 1) >= WidthOf(*grid, u"SAVEGAME.10"_s));
        QVERIFY(TextRoom(*grid, 3) >= WidthOf(*grid, u"1024"_s));
        QVERIFY(grid->columnWidth(1) > 69 && grid->columnWidth(3) > 29);
        const int total = 16 + 68 + 191 + 28 + 4; // with the lines between the cells
        QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2) +
                     grid->columnWidth(3),
                 total);
        QCOMPARE(grid->columnWidth(0), 17);

        // Short texts again: the widths of the layout.
        std::filesystem::remove(game_->path() / "SAVEGAME.10");
        form().FileListBox1.reread();
        QCOMPARE(grid->columnWidth(1), 69);
        QCOMPARE(grid->columnWidth(2), 192);
        QCOMPARE(grid->columnWidth(3), 29);

        // The user drags the line after the name column: that width stays through rebuilds.
        auto* header = grid->horizontalHeader();
        const int line = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(line, 5));
        QTest::mouseMove(header->viewport(), QPoint(line - 20, 5));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(line - 20, 5));
        const int dragged = grid->columnWidth(1);
        QVERIFY(dragged < 69);
        game_->write("SAVEGAME.10", SavegameBytes(description, 1024));
        form().FileListBox1.reread();
        QCOMPARE(grid->cell(1, 2), "SAVEGAME.10");
        QCOMPARE(grid->columnWidth(1), dragged);
        QVERIFY(TextRoom(*grid, 3) >= WidthOf(*grid, u"1024"_s));
    }

    // At the layout's size every control is where the layout puts it; larger, the halves share
    // the width, the grids take the gain and the buttons keep their distance to the bottom.
    void theWindowGrows() {
        openActive();
        atLayoutSize();
        TForm1& f = form();
        const auto distanceToBottom = [](const QWidget* control) {
            return control->parentWidget()->height() - control->geometry().bottom();
        };
        QCOMPARE(f.StringGrid1->geometry(), QRect(6, 17, 331, 184));
        QCOMPARE(f.StringGrid2->geometry(), QRect(4, 16, 228, 185));
        QCOMPARE(f.BtCommencer->geometry(), QRect(232, 216, 105, 25));
        QCOMPARE(f.BtExporter->geometry(), QRect(10, 240, 217, 25));
        QCOMPARE(f.BtIndexer->geometry(), QRect(10, 272, 217, 25));
        QCOMPARE(f.LabelSelections->geometry(), QRect(8, 208, 32, 13));
        QCOMPARE(f.Label6->geometry(), QRect(8, 206, 32, 13));
        QCOMPARE(f.BitBtn1->geometry(), QRect(4, 4, 173, 46));
        QCOMPARE(f.StringGrid1->columnWidth(2), 192);
        QCOMPARE(f.StringGrid2->columnWidth(1), 186);
        const QWidget* const below[] = {f.BtCommencer, f.LabelSelections, f.Label5,
                                        f.LabelDisque, f.BtExporter,      f.BtIndexer,
                                        f.Label6,      f.Label3,          f.BitBtn1};
        std::vector<int> distances;
        for (const QWidget* control : below) {
            distances.push_back(distanceToBottom(control));
        }
        const QSize client = f.centralWidget()->size();

        f.resize(900, 600);
        QTRY_COMPARE(f.size(), QSize(900, 600));
        const int wider = f.centralWidget()->width() - client.width();
        const int taller = f.centralWidget()->height() - client.height();
        QVERIFY(wider >= 300 && taller >= 250);
        QVERIFY(std::abs((f.GroupBox2->width() - 237) - (f.Panel1->width() - 347)) <= 1);
        QCOMPARE(f.GroupBox2->width() + f.Panel1->width(), f.centralWidget()->width());
        QCOMPARE(f.StringGrid1->size(), QSize(331 + f.Panel1->width() - 347, 184 + taller));
        QCOMPARE(f.StringGrid2->size(), QSize(228 + f.GroupBox2->width() - 237, 185 + taller));
        for (std::size_t i = 0; i < std::size(below); ++i) {
            QVERIFY2(distanceToBottom(below[i]) == distances[i],
                     below[i]->metaObject()->className());
        }
        // The descriptions take the width the grids gain.
        QCOMPARE(f.StringGrid1->columnWidth(2), 192 + f.StringGrid1->width() - 331);
        QCOMPARE(f.StringGrid2->columnWidth(1), 186 + f.StringGrid2->width() - 228);
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
