// SPDX-License-Identifier: GPL-3.0-or-later
#include "string_grid.h"

#include "error_report.h"
#include "qtext.h"
#include "string_grid_model.h"
#include "string_grid_parts.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace toolkit {

// Presents a grid addressed as (column, row) over a Qt table view: grid row r is model row r - 1,
// and row 0 is the horizontal header. Texts, notes and reserved room go straight to the model, and
// its row and data signals come back here to refit the column widths. A move of the current cell
// becomes clickNotified unless programMove_ is set, so the program's own moves stay silent. Mouse
// releases from cells and heading meet in mouseUp, in grid coordinates that start at the heading's
// top-left corner, inside the frame.
StringGrid::StringGrid(int columns, int rows, QWidget* parent)
    : QTableView(parent), model_(new GridModel(columns, rows, this)) {
    // The headers before the model: setting it then lays out each header's sections once, and
    // never measures the row header, which is not shown.
    setHorizontalHeader(new GridHeader(this));
    verticalHeader()->hide();
    setModel(model_);
    model_->edited = [this](int column, int row) { Q_EMIT cellTextEdited(column, row); };
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumSectionSize(4);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    // Tab leaves the grid for the next control, as the grids' options have it; moving from cell
    // to cell with it would keep the keyboard in the grid for good, since it wraps round.
    setTabKeyNavigation(false);
    verticalScrollBar()->setTracking(true);
    setColumnsResizable(false);
    setRowHeight(15);
    // A release over the heading goes to the header's own viewport and never reaches
    // mouseReleaseEvent; eventFilter picks it up from here.
    horizontalHeader()->viewport()->installEventFilter(this);
    // A width the program did not set is one the user dragged.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        // resizeSection signals before it returns, so settingWidths_ is still set for the
        // program's own changes. A column beyond those given to setColumnWidths has no flag and
        // never counts as dragged.
        if (!settingWidths_ && column < static_cast<int>(dragged_.size())) {
            dragged_[static_cast<std::size_t>(column)] = true;
        }
    });
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model_, changed, this, [this] { refit(); });
    }
    // A rebuild sets cells one by one: only a shown text of a fitted column moves the widths.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // By Qt's convention an empty list means that any role may have changed.
                const bool shown = roles.isEmpty() || roles.contains(Qt::DisplayRole);
                if (shown && std::any_of(fitted_.begin(), fitted_.end(), [&](int column) {
                        return column >= first.column() && column <= last.column();
                    })) {
                    refit();
                }
            });
    // setModel made this selection model, so the connection must come after it; setting another
    // model later would replace the selection model and lose the notification.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!programMove_) {
            Q_EMIT clickNotified();
        }
    });
    connect(this, &QAbstractItemView::clicked, this, [this] {
        // clicked arrives on release. When the press moved the current cell, currentChanged has
        // already notified, and a second signal would count one click twice.
        if (!pressMovedCell_) {
            Q_EMIT clickNotified(); // a click on the current cell
        }
    });
}

StringGrid::~StringGrid() = default;

int StringGrid::columnCount() const {
    return model_->columnCount();
}

int StringGrid::rowCount() const {
    return model_->gridRows();
}

void StringGrid::setRowCount(int rows) {
    // Removing rows can make the view move the current cell, which is no click of the user. The
    // former value is put back rather than false, so that a call nested in another program move
    // does not end the outer one's silence.
    const bool outer = std::exchange(programMove_, true);
    // The heading counts as a row, so at least one remains: 0 asks for a grid with a heading and
    // no cells below it.
    model_->resize(std::max(rows, 1));
    programMove_ = outer;
}

const std::string& StringGrid::cell(int column, int row) const {
    return model_->at(column, row);
}

void StringGrid::setCell(int column, int row, std::string text) {
    model_->set(column, row, std::move(text));
}

void StringGrid::setColumn(int column, int firstRow, std::vector<std::string> texts) {
    model_->setColumn(column, firstRow, std::move(texts));
}

void StringGrid::setCellNote(int column, int row, const QString& note) {
    model_->setNote(column, row, note);
}

QString StringGrid::cellNote(int column, int row) const {
    return model_->noteAt(column, row);
}

void StringGrid::reserveRight(int column, int row, int pixels) {
    model_->setReserved(column, row, pixels);
}

void StringGrid::setFixedFirstColumn(bool fixed) {
    fixedFirstColumn_ = fixed;
    model_->fixedFirstColumn = fixed;
    viewport()->update();
}

QPoint StringGrid::toGrid(QPoint widgetPoint) const {
    return widgetPoint - QPoint(frameWidth(), frameWidth());
}

QPoint StringGrid::fromGrid(QPoint gridPoint) const {
    return gridPoint + QPoint(frameWidth(), frameWidth());
}

// Columns need no shift, since the row header is hidden, but rows are looked up below the heading.
// With a heading 16 pixels high and nothing scrolled, y = 20 is 4 in the viewport, model row 0,
// and so grid row 1. The empty room past the last column or row gives no cell.
std::optional<GridCell> StringGrid::cellAt(QPoint point) const {
    const int headerHeight = horizontalHeader()->height();
    // Checked first because columnAt and rowAt add the scroll offset: a point left of the view
    // could otherwise find a column scrolled out of it.
    if (point.x() < 0 || point.y() < 0 || point.x() >= viewport()->width() ||
        point.y() >= headerHeight + viewport()->height()) {
        return std::nullopt;
    }
    const int column = columnAt(point.x());
    if (column < 0) {
        return std::nullopt;
    }
    if (point.y() < headerHeight) {
        return GridCell{column, 0};
    }
    const int modelRow = rowAt(point.y() - headerHeight);
    if (modelRow < 0) {
        return std::nullopt;
    }
    return GridCell{column, modelRow + 1};
}

QRect StringGrid::cellRect(int column, int row) const {
    const int headerHeight = horizontalHeader()->height();
    // The heading has no model index, so its rectangle is put together from the column's position
    // and the header's height.
    if (row == 0) {
        return QRect(columnViewportPosition(column), 0, columnWidth(column), headerHeight);
    }
    QRect r = visualRect(model_->index(row - 1, column));
    return r.isValid() ? r.translated(0, headerHeight) : QRect();
}

int StringGrid::currentRow() const {
    // 0 stands for no current cell; it cannot be mistaken for a real one, as the heading is never
    // current.
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

void StringGrid::setCurrentRow(int row) {
    setCurrentCell(std::max(currentIndex().column(), 0), row);
}

// Positions outside the grid, the heading row among them, are ignored and leave the current cell
// as it is. Column 0 gives way to column 1 when it is fixed, unless it is the only column.
void StringGrid::setCurrentCell(int column, int row) {
    if (row >= 1 && row < rowCount() && column >= 0 && column < columnCount()) {
        if (fixedFirstColumn_ && column == 0 && columnCount() > 1) {
            column = 1;
        }
        const bool outer = std::exchange(programMove_, true);
        setCurrentIndex(model_->index(row - 1, column));
        programMove_ = outer;
    }
}

QModelIndex StringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Tab key navigation is off, so these actions come from closeEditor, when Tab ends an edit.
    // With 5 rows and row 4 current, MoveNext would reach 5, which is no row, and the invalid
    // index returned opens no further editor.
    if (typingColumn_ >= 0 && (action == MoveNext || action == MovePrevious)) {
        const int row = currentRow() + (action == MoveNext ? 1 : -1);
        return row >= 1 && row < rowCount() ? model_->index(row - 1, typingColumn_) : QModelIndex();
    }
    const QModelIndex to = QTableView::moveCursor(action, modifiers);
    if (fixedFirstColumn_ && to.isValid() && to.column() == 0 && columnCount() > 1) {
        return model_->index(to.row(), 1);
    }
    return to;
}

int StringGrid::topRow() const {
    // The first row in the viewport, or 0 when there are no rows below the heading.
    const int modelRow = rowAt(0);
    return modelRow < 0 ? 0 : modelRow + 1;
}

void StringGrid::setTopRow(int row) {
    if (row >= 1 && row < rowCount()) {
        scrollTo(model_->index(row - 1, 0), QAbstractItemView::PositionAtTop);
    }
}

void StringGrid::repaintNow() {
    // The heading is painted in a viewport of its own, so both are repainted, at once rather than
    // when the event loop next runs.
    horizontalHeader()->viewport()->repaint();
    viewport()->repaint();
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(event);
    // Taken before the step out of the fixed column below, and kept for the clicked handler, which
    // runs on release. That step goes through setCurrentCell and so adds no second notification.
    pressMovedCell_ = currentIndex() != before;
    if (fixedFirstColumn_ && currentIndex().isValid() && currentIndex().column() == 0) {
        setCurrentCell(1, currentRow()); // a press on the fixed cell moves to its row
    }
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
    // The view finishes its own handling (current cell, editor) before the program's.
    const QPoint widgetPoint = viewport()->mapTo(this, event->position().toPoint());
    const auto button = event->button();
    const auto modifiers = event->modifiers();
    QTableView::mouseReleaseEvent(event);
    mouseUp(button, modifiers, widgetPoint);
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
    // Other watched objects are the cell editors, on which GridDelegate installs this filter.
    // Returning true keeps a discarded character from reaching the editor.
    if (watched != horizontalHeader()->viewport() && event->type() == QEvent::KeyPress &&
        !keyPasses(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release is only observed: it still goes on to the header, which needs it to end a
        // drag of a column border.
        mouseUp(mouse->button(), mouse->modifiers(),
                horizontalHeader()->viewport()->mapTo(this, mouse->position().toPoint()));
    }
    return QTableView::eventFilter(watched, event);
}

void StringGrid::mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                         QPoint widgetPoint) {
    if (mouseUpHook_) {
        RunGuarded([&] { mouseUpHook_(button, modifiers, toGrid(widgetPoint)); });
    }
}

} // namespace toolkit
