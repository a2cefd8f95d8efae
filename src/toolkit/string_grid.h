// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A grid of single-byte text cells with a fixed heading row (and optionally a fixed first
// column), addressed as (column, row) with row 0 the heading, as the windows expect. Built on
// Qt's item views so every cell is visible to accessibility.
#include <QTableView>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QStyleOptionViewItem;

namespace toolkit {

class GridModel;

struct GridCell {
    int column;
    int row;
    bool operator==(const GridCell&) const = default;
};

class StringGrid : public QTableView {
    Q_OBJECT
public:
    // Called after the grid has painted a cell: column, row, cell rectangle, drawn selected.
    using DrawHook = std::function<void(int, int, const QRect&, bool, QPainter&)>;
    // Called when a mouse button is released over the grid; the point is in grid coordinates.
    using MouseUpHook = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)>;
    // Called for each character typed into the grid or its cell editor (printable ones and
    // backspace, as single-byte text); setting it to 0 discards it.
    using KeyPressHook = std::function<void(char&)>;

    StringGrid(int columns, int rows, QWidget* parent = nullptr);
    ~StringGrid() override;

    int columnCount() const;
    int rowCount() const;
    void setRowCount(int rows);

    const std::string& cell(int column, int row) const;
    void setCell(int column, int row, std::string text);
    // Cells of `column` from `firstRow` down, in one change.
    void setColumn(int column, int firstRow, std::vector<std::string> texts);
    // What a cell's tooltip and its accessible description say (empty: nothing).
    void setCellNote(int column, int row, const QString& note);
    QString cellNote(int column, int row) const;
    // Keeps `pixels` at the right of a cell free of its text, for a picture that the draw hook
    // puts there (0: none); a fitted column counts them.
    void reserveRight(int column, int row, int pixels);

    // Widths and heights without the grid line, as the layouts give them.
    void setColumnWidths(const std::vector<int>& widths);
    // From now on the widths follow the texts: each column of `fitted` widens past its set
    // width as far as its longest text needs, and `elastic` gives that room up, follows the
    // grid's width as it is from now on, and elides its texts with "…". A width the user drags
    // stays as dragged.
    void fitColumns(std::vector<int> fitted, int elastic);
    void setRowHeight(int height);
    void setFixedFirstColumn(bool fixed);
    void setColumnsResizable(bool resizable);
    void setEditing(bool editing);
    // Puts an open editor's text into its cell and closes it, as leaving the cell would: a
    // button's access key acts without taking the focus from the editor.
    void commitEdit();
    bool editing() const { return editing_; }
    // Only `column` takes typing (-1: every column); Tab and Shift+Tab then move down and up
    // it, and leave the grid past its last and first rows.
    void setTypingColumn(int column);

    // The cell under a point in grid coordinates (the top-left of the heading row is 0, 0).
    std::optional<GridCell> cellAt(QPoint point) const;
    // A cell's rectangle in grid coordinates (empty when it is scrolled out of view).
    QRect cellRect(int column, int row) const;
    // From widget coordinates to grid coordinates and back.
    QPoint toGrid(QPoint widgetPoint) const;
    QPoint fromGrid(QPoint gridPoint) const;

    int currentRow() const;
    void setCurrentRow(int row);
    // The program's own moves of the current cell; neither is the user's click.
    void setCurrentCell(int column, int row);
    int topRow() const;
    void setTopRow(int row);

    void setDrawHook(DrawHook hook) { drawHook_ = std::move(hook); }
    void setMouseUpHook(MouseUpHook hook) { mouseUpHook_ = std::move(hook); }
    void setKeyPressHook(KeyPressHook hook) { keyPressHook_ = std::move(hook); }

    void repaintNow();

Q_SIGNALS:
    // The grid's click notification: the user clicked a cell, or the current cell moved, by
    // mouse or keyboard. Once per click or move.
    void clickNotified();
    // The user changed the text of a cell: as the text of its open editor changes, and when the
    // editor puts a text other than the cell's into it. Never for texts the program sets.
    void cellTextEdited(int column, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The current cell never stands in the fixed column.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class GridDelegate;
    friend class GridHeader;
    friend class InsertionFilter;
    // False when the key hook discards the event's character.
    bool keyPasses(const QKeyEvent& event) const;
    // The characters of `text` that the key hook lets through, as if each had been typed.
    QString typedPart(const QString& text) const;
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint widgetPoint);
    void drawn(int column, int row, const QRect& rect, bool selected, QPainter& painter) const;
    // The frame of the current cell while the grid has the keyboard focus.
    void drawFocusFrame(const QModelIndex& index, const QStyleOptionViewItem& option,
                        QPainter& painter) const;
    void setSectionWidth(int column, int width);
    void refit();
    // Whether Tab (`next`) or Shift+Tab leaves the grid from the current cell.
    bool tabLeaves(bool next) const;
    // The width a cell needs to show `text` whole.
    int textWidth(const std::string& text) const;

    GridModel* model_;
    DrawHook drawHook_;
    MouseUpHook mouseUpHook_;
    KeyPressHook keyPressHook_;
    bool editing_ = false;
    int typingColumn_ = -1;
    bool fixedFirstColumn_ = false;
    bool programMove_ = false;   // a change of the row count, or a move the program made
    bool settingWidths_ = false; // the program sizes the columns, not the user
    std::vector<int> setWidths_; // as the layout gave them
    std::vector<bool> dragged_;  // columns whose width the user dragged
    std::vector<int> fitted_;
    // The widths of texts measured in the grid's font, a table's worth and more.
    static constexpr std::size_t kKeptTextWidths = 512;
    mutable std::unordered_map<std::string, int> textWidths_;
    int elastic_ = -1;
    int fittedGridWidth_ = 0;     // the grid's width when the columns began to fit
    bool pressMovedCell_ = false; // the last press moved the current cell, and said so
};

} // namespace toolkit
