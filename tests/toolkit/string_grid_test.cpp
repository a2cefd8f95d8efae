// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/string_grid.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QPainter>
#include <QTest>

using toolkit::GridCell;
using toolkit::StringGrid;

namespace {
// A grid of 3 columns (widths 16, 60, 100) and rows 15 high, in a window of its own.
std::unique_ptr<StringGrid> MakeGrid(int rows) {
    // The row count includes the heading, so MakeGrid(3) has two rows of data. Columns and rows
    // each take one pixel more than the size set below: the widths become 17, 61 and 101, and a
    // row is 16 high.
    auto grid = std::make_unique<StringGrid>(3, rows);
    grid->setColumnWidths({16, 60, 100});
    grid->setRowHeight(15);
    grid->setFixedFirstColumn(true);
    grid->resize(220, 120);
    grid->show();
    return grid;
}
} // namespace

// These tests address cells in grid coordinates, where row 0 is the heading. The model beneath
// leaves the heading out, so grid row r is model row r - 1, and the heading's texts come from
// headerData().
class StringGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellsHoldSingleByteText() {
        auto grid = MakeGrid(3);
        grid->setCell(1, 0, " Fichier");
        // The byte E2 is "â" in the single-byte encoding; the escape ends there because the "t"
        // after it is not a hexadecimal digit. The cell gives back the same bytes, while the model
        // gives decoded text.
        grid->setCell(2, 1, "Ch\xE2teau");
        QCOMPARE(grid->cell(2, 1), std::string("Ch\xE2teau"));
        QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("Château"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral(" Fichier"));
        // Growing keeps the cells already filled and adds empty ones; row 5 is the last of the
        // six.
        grid->setRowCount(6);
        QCOMPARE(grid->rowCount(), 6);
        QCOMPARE(grid->cell(2, 1), std::string("Ch\xE2teau"));
        QVERIFY(grid->cell(2, 5).empty());
        grid->setRowCount(2);
        // Of the two grid rows one is the heading, which leaves a single row in the model.
        QCOMPARE(grid->model()->rowCount(), 1);
    }

    // A fitted column follows the widest text it shows, and the font it is shown in; the
    // elastic column gives up the room.
    void fittedColumnsFollowTheirTextAndFont() {
        auto grid = MakeGrid(3);
        // Column 1 is fitted and column 2 is the elastic one. With no text to show, the fitted
        // column keeps the width it was set to, 60 plus its line, which acts as its minimum.
        grid->fitColumns({1}, 2);
        QCOMPARE(grid->columnWidth(1), 61);
        const std::string wide(12, 'W');
        grid->setCell(1, 2, wide);
        const int fitted = grid->columnWidth(1);
        QVERIFY(fitted > 61);
        // The total stays at 162 pixels: what column 1 gains, column 2 loses.
        QCOMPARE(grid->columnWidth(1) + grid->columnWidth(2), 61 + 101);
        QFont larger = grid->font();
        // A font sized in points reports a pixel size of -1, so the size is taken from QFontInfo,
        // which tells what is really used.
        larger.setPixelSize(2 * QFontInfo(larger).pixelSize());
        grid->setFont(larger);
        QVERIFY(grid->columnWidth(1) > fitted);
        // Emptying the widest cell shrinks the column back to its minimum, even though the font is
        // still the larger one.
        grid->setCell(1, 2, {});
        QCOMPARE(grid->columnWidth(1), 61);
        QCOMPARE(grid->columnWidth(2), 101);
    }

    void hitTestFromGridCoordinates() {
        auto grid = MakeGrid(4); // heading and three rows: 64 pixels of cells
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        struct Case {
            QPoint point;
            std::optional<GridCell> cell;
        };
        // With the sizes from MakeGrid, columns start at x = 0, 17 and 78 and end before 179; rows
        // start at y = 0, 16, 32 and 48 and end before 64. So (100, 40) falls in column 2, row 2,
        // while x = 190 and y = 70 lie outside and give no cell.
        const Case cases[] = {
            {{5, 5}, GridCell{0, 0}},    // heading, fixed column
            {{30, 5}, GridCell{1, 0}},   // heading
            {{5, 20}, GridCell{0, 1}},   // first row
            {{100, 40}, GridCell{2, 2}}, // second row, third column
            {{100, 60}, GridCell{2, 3}}, // last row
            {{100, 70}, std::nullopt},   // below the last row
            {{190, 20}, std::nullopt},   // right of the last column
            {{-1, 20}, std::nullopt},
        };
        for (const auto& c : cases) {
            QCOMPARE(grid->cellAt(c.point), c.cell);
        }
        // cellRect() and cellAt() must agree: the centre of a cell's rectangle leads back to that
        // cell.
        QCOMPARE(grid->cellAt(grid->cellRect(1, 2).center()), (GridCell{1, 2}));
    }

    void mouseUpReportsButtonAndGridPoint() {
        auto grid = MakeGrid(4);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        QList<std::pair<Qt::MouseButton, std::optional<GridCell>>> seen;
        grid->setMouseUpHook([&](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at) {
            seen.append({button, grid->cellAt(at)});
        });
        const QPoint inRow2 = grid->cellRect(2, 2).center();
        // The point passes through three systems: grid coordinates, then the grid widget's through
        // fromGrid(), then the viewport's, which is what mouseClick() expects.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->viewport()->mapFrom(grid.get(), grid->fromGrid(inRow2)));
        QTest::mouseClick(grid->viewport(), Qt::MiddleButton, {},
                          grid->viewport()->mapFrom(grid.get(), grid->fromGrid(inRow2)));
        // The heading is a widget of its own, yet its clicks reach the same hook with a point in
        // grid coordinates: (5, 5) is the cell in column 0, row 0.
        auto* header = grid->horizontalHeader()->viewport();
        QTest::mouseClick(header, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0].first, Qt::LeftButton);
        QCOMPARE(seen[0].second, (GridCell{2, 2}));
        QCOMPARE(seen[1].first, Qt::MiddleButton);
        QCOMPARE(seen[2].first, Qt::RightButton);
        QCOMPARE(seen[2].second, (GridCell{0, 0}));
    }

    void drawHookRunsAfterEachPaintedCell() {
        auto grid = MakeGrid(3);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        QList<GridCell> drawn;
        grid->setDrawHook([&](int column, int row, const QRect& rect, bool, QPainter& painter) {
            drawn.append({column, row});
            // The fill leaves out two columns of pixels at the left and one row at the top; the
            // point checked later, 4 pixels in from the corner, lies well within the red.
            if (column == 0 && row == 1) {
                painter.fillRect(rect.adjusted(2, 1, 0, 0), Qt::red);
            }
        });
        // The window may have been painted before the hook was set, so a new paint is forced, and
        // done before the list is read.
        grid->repaintNow();
        for (const GridCell cell :
             {GridCell{0, 0}, GridCell{2, 0}, GridCell{0, 1}, GridCell{2, 2}}) {
            QVERIFY(drawn.contains(cell));
        }
        const QImage image = grid->grab().toImage();
        const QPoint inside = grid->fromGrid(grid->cellRect(0, 1).topLeft() + QPoint(4, 4));
        // Red here means that the hook drew after the cell itself; in the other order the cell's
        // own background would cover it.
        QCOMPARE(image.pixelColor(inside), QColor(Qt::red));
    }

    void currentAndTopRow() {
        // Thirty rows of 16 pixels need 480, far more than the window's 120, so there is something
        // to scroll.
        auto grid = MakeGrid(30);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        // The heading does not scroll, so the topmost row at the start is 1, not 0.
        QCOMPARE(grid->topRow(), 1);
        grid->setTopRow(20);
        QCOMPARE(grid->topRow(), 20);
        grid->setCurrentRow(25);
        QCOMPARE(grid->currentRow(), 25);
        grid->setCurrentRow(1);
        grid->setTopRow(1);
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->topRow(), 1);
    }

    void editingCanBeSwitched() {
        auto grid = MakeGrid(3);
        grid->setFixedFirstColumn(false);
        const auto index = grid->model()->index(0, 0);
        QVERIFY(!(grid->model()->flags(index) & Qt::ItemIsEditable));
        grid->setEditing(true);
        QVERIFY(grid->model()->flags(index) & Qt::ItemIsEditable);
        // Writing through the model is the path an editor's commit takes. Model row 0 is grid row
        // 1, and the text stays text: the leading zero of "012" is kept.
        grid->model()->setData(index, QStringLiteral("012"));
        QCOMPARE(grid->cell(0, 1), std::string("012"));
        grid->setEditing(false);
        QVERIFY(!(grid->model()->flags(index) & Qt::ItemIsEditable));
    }

    // What the user changes is said, as typed and as committed; what the program sets is not.
    void cellTextEditedOnlyForTheUsersChanges() {
        auto grid = MakeGrid(3);
        grid->setFixedFirstColumn(false);
        grid->setEditing(true);
        // Keys are sent to the focus widget below, and there is none until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(grid.get()));
        QList<GridCell> edited;
        connect(grid.get(), &StringGrid::cellTextEdited, this, [&](int column, int row) {
            edited.append({column, row});
        });
        grid->setCell(1, 2, "12");
        // The values go down from row 1, so row 2 now holds "6" in place of the "12" just set.
        grid->setColumn(1, 1, {"5", "6"});
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QTest::keyClick(grid.get(), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // unchanged
        // The editor is closed through the event loop, so the focus comes back to the grid a
        // little later.
        QTRY_VERIFY(QApplication::focusWidget() == grid.get());
        QVERIFY(edited.isEmpty());
        QTest::keyClick(grid.get(), Qt::Key_F2);
        // Opening the editor selects its text; End drops the selection, so the 7 is added to the 6
        // instead of replacing it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        QCOMPARE(edited, (QList<GridCell>{{1, 2}}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->cell(1, 2), std::string("67"));
        // The same cell is reported twice: once for the key typed, once for the commit.
        QCOMPARE(edited, (QList<GridCell>{{1, 2}, {1, 2}}));
    }
};

QTEST_MAIN(StringGridTest)
#include "string_grid_test.moc"
