// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The grid's cells: the texts, their notes and the room kept at their right, behind the view.
#include "qtext.h"

#include <QAbstractTableModel>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace toolkit {

// Row 0 of the grid is the horizontal header; model row r is grid row r + 1.
class GridModel : public QAbstractTableModel {
public:
    // The row count includes the header, so it must be at least 1; a grid of one row has a header
    // and no model rows.
    GridModel(int columns, int rows, QObject* parent)
        : QAbstractTableModel(parent), columns_(columns),
          cells_(static_cast<std::size_t>(rows),
                 std::vector<std::string>(static_cast<std::size_t>(columns))) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent means a cell, and cells have no children. The header is taken off: 5 grid
        // rows give 4 model rows.
        return parent.isValid() ? 0 : static_cast<int>(cells_.size()) - 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : columns_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            return ToQ(at(index.column(), index.row() + 1));
        }
        if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
            const QString& note = noteAt(index.column(), index.row() + 1);
            // An empty note answers with a null variant, which a view reads as nothing to show.
            return note.isEmpty() ? QVariant() : QVariant(note);
        }
        return {};
    }

    // Only the cell editor sets data: the program sets cells through set().
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) {
            return false;
        }
        std::string text = FromQ(value.toString());
        // Compared before the text is stored, since set() takes the string over and the old one is
        // lost.
        const bool changed = text != at(index.column(), index.row() + 1);
        set(index.column(), index.row() + 1, std::move(text));
        // Called after the cell holds its new text, so the callback can read it through at().
        // Committing an unchanged text still succeeds, but tells nobody.
        if (changed && edited) {
            edited(index.column(), index.row() + 1);
        }
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns_) {
            return ToQ(at(section, 0));
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The fixed first column wins over the typing column: with fixedFirstColumn set and
        // typingColumn 0, no cell is editable.
        if (editable && !(fixedFirstColumn && index.column() == 0) &&
            (typingColumn < 0 || index.column() == typingColumn)) {
            f |= Qt::ItemIsEditable;
        }
        return f;
    }

    // Both lookups check their range. A negative number becomes a huge one in the cast, so it also
    // throws std::out_of_range; the setters below call this just for that check.
    const std::string& at(int column, int row) const {
        return cells_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }

    void set(int column, int row, std::string text) {
        cells_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) =
            std::move(text);
        // The header is no model row, so a change in it has its own signal. Grid row 3 is reported
        // as model row 2.
        if (row == 0) {
            Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
        } else {
            const auto i = index(row - 1, column);
            Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
        }
    }

    int gridRows() const { return static_cast<int>(cells_.size()); }

    // The answer is a reference, so a cell without a note needs an empty string that outlives the
    // call. A reference to a stored note ends when that note is erased.
    const QString& noteAt(int column, int row) const {
        static const QString none;
        const auto note = notes_.find({column, row});
        return note == notes_.end() ? none : note->second;
    }

    int reservedAt(int column, int row) const {
        const auto reserved = reserved_.find({column, row});
        return reserved == reserved_.end() ? 0 : reserved->second;
    }

    void setReserved(int column, int row, int pixels) {
        (void)at(column, row);
        if (pixels == reservedAt(column, row)) {
            return;
        }
        // Only positive widths are stored; a missing entry means 0.
        if (pixels <= 0) {
            reserved_.erase({column, row});
        } else {
            reserved_[{column, row}] = pixels;
        }
        // Views hear of a changed room as a changed display text, which makes them paint the cell
        // again. The header row has no model index to report.
        if (row > 0) {
            const auto i = index(row - 1, column);
            Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
        }
    }

    void setNote(int column, int row, const QString& note) {
        (void)at(column, row); // inside the grid
        if (note.isEmpty()) {
            notes_.erase({column, row});
        } else {
            notes_[{column, row}] = note;
        }
        if (row > 0) {
            const auto i = index(row - 1, column);
            Q_EMIT dataChanged(i, i, {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
        }
    }

    // One change notification for a whole run of cells, however long.
    void setColumn(int column, int firstRow, std::vector<std::string> texts) {
        if (texts.empty()) {
            return;
        }
        // Last grid row of the run: 3 texts from row 0 end at row 2. It is checked before anything
        // is written, so a run that is too long leaves the cells as they were.
        const int last = firstRow + static_cast<int>(texts.size()) - 1;
        (void)at(column, last); // the whole run is inside the grid
        for (std::size_t i = 0; i < texts.size(); ++i) {
            cells_[static_cast<std::size_t>(firstRow) + i][static_cast<std::size_t>(column)] =
                std::move(texts[i]);
        }
        // A run from row 0 is reported in two parts: 3 texts give one header change, then model
        // rows 0 to 1. A single text in row 0 leaves firstRow past last, and no cell is reported.
        if (firstRow == 0) {
            Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
            ++firstRow;
        }
        if (firstRow <= last) {
            Q_EMIT dataChanged(index(firstRow - 1, column), index(last - 1, column),
                               {Qt::DisplayRole});
        }
    }

    // Takes grid rows, header included, and needs at least 1. The begin and end calls must enclose
    // the change, or views and persistent indexes lose track of the rows.
    void resize(int rows) {
        const int old = gridRows();
        if (rows == old) {
            return;
        }
        if (rows > old) {
            // New rows go at the end: from 3 grid rows to 5, grid rows 3 and 4 are added, which
            // are model rows 2 and 3.
            beginInsertRows({}, old - 1, rows - 2);
            cells_.resize(static_cast<std::size_t>(rows),
                          std::vector<std::string>(static_cast<std::size_t>(columns_)));
            endInsertRows();
        } else {
            // From 5 grid rows to 3, grid rows 3 and 4 go, again model rows 2 and 3.
            beginRemoveRows({}, rows - 1, old - 2);
            cells_.resize(static_cast<std::size_t>(rows));
            // Notes and reserved room are kept apart from the cells, so they must go too;
            // otherwise they would reappear on new rows once the grid grew again.
            const auto gone = [rows](const auto& cell) { return cell.first.second >= rows; };
            std::erase_if(notes_, gone);
            std::erase_if(reserved_, gone);
            endRemoveRows();
        }
    }

    bool editable = false;
    bool fixedFirstColumn = false;
    // The only column that takes typing; below 0, the column makes no difference.
    int typingColumn = -1;
    std::function<void(int, int)> edited; // column and grid row of a cell the user changed

private:
    int columns_;
    std::vector<std::vector<std::string>> cells_;
    // By column and grid row.
    std::map<std::pair<int, int>, QString> notes_;
    std::map<std::pair<int, int>, int> reserved_;
};

} // namespace toolkit
