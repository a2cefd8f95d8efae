// SPDX-License-Identifier: GPL-3.0-or-later
#include "string_grid.h"

#include "error_report.h"
#include "qtext.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QValidator>

#include <algorithm>
#include <map>
#include <utility>

namespace toolkit {

// Row 0 of the grid is the horizontal header; model row r is grid row r + 1.
class GridModel : public QAbstractTableModel {
public:
    GridModel(int columns, int rows, QObject* parent)
        : QAbstractTableModel(parent), columns_(columns),
          cells_(static_cast<std::size_t>(rows),
                 std::vector<std::string>(static_cast<std::size_t>(columns))) {}

    int rowCount(const QModelIndex& parent = {}) const override {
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
        const bool changed = text != at(index.column(), index.row() + 1);
        set(index.column(), index.row() + 1, std::move(text));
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
        if (editable && !(fixedFirstColumn && index.column() == 0)) {
            f |= Qt::ItemIsEditable;
        }
        return f;
    }

    const std::string& at(int column, int row) const {
        return cells_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }

    void set(int column, int row, std::string text) {
        cells_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) =
            std::move(text);
        if (row == 0) {
            Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
        } else {
            const auto i = index(row - 1, column);
            Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
        }
    }

    int gridRows() const { return static_cast<int>(cells_.size()); }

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
        if (pixels <= 0) {
            reserved_.erase({column, row});
        } else {
            reserved_[{column, row}] = pixels;
        }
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
        const int last = firstRow + static_cast<int>(texts.size()) - 1;
        (void)at(column, last); // the whole run is inside the grid
        for (std::size_t i = 0; i < texts.size(); ++i) {
            cells_[static_cast<std::size_t>(firstRow) + i][static_cast<std::size_t>(column)] =
                std::move(texts[i]);
        }
        if (firstRow == 0) {
            Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
            ++firstRow;
        }
        if (firstRow <= last) {
            Q_EMIT dataChanged(index(firstRow - 1, column), index(last - 1, column),
                               {Qt::DisplayRole});
        }
    }

    void resize(int rows) {
        const int old = gridRows();
        if (rows == old) {
            return;
        }
        if (rows > old) {
            beginInsertRows({}, old - 1, rows - 2);
            cells_.resize(static_cast<std::size_t>(rows),
                          std::vector<std::string>(static_cast<std::size_t>(columns_)));
            endInsertRows();
        } else {
            beginRemoveRows({}, rows - 1, old - 2);
            cells_.resize(static_cast<std::size_t>(rows));
            const auto gone = [rows](const auto& cell) { return cell.first.second >= rows; };
            std::erase_if(notes_, gone);
            std::erase_if(reserved_, gone);
            endRemoveRows();
        }
    }

    bool editable = false;
    bool fixedFirstColumn = false;
    std::function<void(int, int)> edited; // column and grid row of a cell the user changed

private:
    int columns_;
    std::vector<std::vector<std::string>> cells_;
    // By column and grid row.
    std::map<std::pair<int, int>, QString> notes_;
    std::map<std::pair<int, int>, int> reserved_;
};

// Text that enters the cell editor by any other way than a key (pasted, dropped, composed)
// passes the key hook character by character, as if typed. The editor's text before the change
// is kept as it is.
class InsertionFilter : public QValidator {
public:
    InsertionFilter(const StringGrid* grid, QObject* parent) : QValidator(parent), grid_(grid) {}

    // The editor's text as the cell gave it.
    void setBase(const QString& text) { base_ = text; }

    State validate(QString& input, int& position) const override {
        const qsizetype common = std::min(base_.size(), input.size());
        qsizetype prefix = 0;
        while (prefix < common && base_[prefix] == input[prefix]) {
            ++prefix;
        }
        qsizetype suffix = 0;
        while (suffix < common - prefix &&
               base_[base_.size() - 1 - suffix] == input[input.size() - 1 - suffix]) {
            ++suffix;
        }
        const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
        const QString kept = grid_->typedPart(inserted);
        if (kept != inserted) {
            input = input.left(prefix) + kept + input.right(suffix);
            position = static_cast<int>(prefix + kept.size());
        }
        base_ = input;
        return Acceptable;
    }

private:
    const StringGrid* grid_;
    mutable QString base_;
};

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->installEventFilter(grid_); // typed characters pass the key hook there too
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setValidator(new InsertionFilter(grid_, line));
            // Said as soon as typed: Return may act on the window before the editor commits.
            QObject::connect(
                line, &QLineEdit::textEdited, grid_,
                [grid = grid_, cell = QPersistentModelIndex(index)](const QString& text) {
                    const int row = cell.row() + 1;
                    if (cell.isValid() && FromQ(text) != grid->cell(cell.column(), row)) {
                        Q_EMIT grid->cellTextEdited(cell.column(), row);
                    }
                });
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* filter = editor->findChild<InsertionFilter*>()) {
            filter->setBase(index.data(Qt::EditRole).toString());
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (grid_->fixedFirstColumn_ && index.column() == 0) {
            // A fixed cell: button face, never drawn selected.
            painter->fillRect(option.rect, option.palette.button());
            painter->setPen(option.palette.buttonText().color());
            painter->drawText(option.rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data().toString());
            grid_->drawn(0, index.row() + 1, option.rect, false, *painter);
        } else {
            QStyleOptionViewItem opt = option;
            opt.state &= ~QStyle::State_HasFocus; // the grid draws its own frame, below
            if (index.column() == grid_->elastic_) {
                opt.textElideMode = Qt::ElideRight;
            }
            if (const int reserved = grid_->model_->reservedAt(index.column(), index.row() + 1);
                reserved > 0) {
                painter->fillRect(option.rect, option.palette.base());
                opt.rect.adjust(0, 0, -reserved, 0);
            }
            QStyledItemDelegate::paint(painter, opt, index);
            grid_->drawn(index.column(), index.row() + 1, option.rect, selected, *painter);
        }
        grid_->drawFocusFrame(index, option, *painter);
    }

private:
    StringGrid* grid_;
};

class GridHeader : public QHeaderView {
public:
    explicit GridHeader(StringGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

protected:
    // Measured in the header's own face. Qt measures a section in bold, the face of a
    // highlighted one: this header highlights none, and the grid would load that face at
    // start-up for nothing.
    QSize sectionSizeFromContents(int logicalIndex) const override {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        option.text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        grid_->drawn(logicalIndex, 0, rect, false, *painter);
    }

private:
    StringGrid* grid_;
};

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
    horizontalHeader()->viewport()->installEventFilter(this);
    // A width the program did not set is one the user dragged.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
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
                const bool shown = roles.isEmpty() || roles.contains(Qt::DisplayRole);
                if (shown && std::any_of(fitted_.begin(), fitted_.end(), [&](int column) {
                        return column >= first.column() && column <= last.column();
                    })) {
                    refit();
                }
            });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!programMove_) {
            Q_EMIT clickNotified();
        }
    });
    connect(this, &QAbstractItemView::clicked, this, [this] {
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
    const bool outer = std::exchange(programMove_, true);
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

void StringGrid::setColumnWidths(const std::vector<int>& widths) {
    setWidths_ = widths;
    dragged_.assign(widths.size(), false);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        setSectionWidth(static_cast<int>(i), widths[i]);
    }
    refit();
}

void StringGrid::setSectionWidth(int column, int width) {
    const bool outer = std::exchange(settingWidths_, true);
    horizontalHeader()->resizeSection(column, width + 1);
    settingWidths_ = outer;
}

void StringGrid::fitColumns(std::vector<int> fitted, int elastic) {
    fitted_ = std::move(fitted);
    elastic_ = elastic;
    fittedGridWidth_ = width();
    refit();
    viewport()->update();
}

int StringGrid::textWidth(const std::string& text) const {
    // Shaping a text is the costly part of a rebuild, and the texts of a table seldom change.
    if (const auto known = textWidths_.find(text); known != textWidths_.end()) {
        return known->second;
    }
    if (textWidths_.size() >= kKeptTextWidths) {
        textWidths_.clear();
    }
    // The margins the style leaves on each side of a cell's text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int width = fontMetrics().horizontalAdvance(ToQ(text)) + 2 * margin;
    textWidths_.emplace(text, width);
    return width;
}

void StringGrid::refit() {
    const auto set = [this](int column) {
        return column < static_cast<int>(setWidths_.size())
                   ? setWidths_[static_cast<std::size_t>(column)]
                   : columnWidth(column) - 1;
    };
    const auto dragged = [this](int column) {
        return column < static_cast<int>(dragged_.size()) &&
               dragged_[static_cast<std::size_t>(column)];
    };
    if (elastic_ < 0) {
        return;
    }
    int taken = 0;
    for (const int column : fitted_) {
        if (dragged(column)) {
            continue;
        }
        int width = set(column);
        for (int row = 1; row < rowCount(); ++row) {
            width = std::max(width, textWidth(cell(column, row)) + model_->reservedAt(column, row));
        }
        taken += width - set(column);
        setSectionWidth(column, width);
    }
    if (!dragged(elastic_)) {
        const int least = horizontalHeader()->minimumSectionSize();
        setSectionWidth(elastic_,
                        std::max(least, set(elastic_) + width() - fittedGridWidth_ - taken));
    }
}

void StringGrid::setRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height + 1);
    horizontalHeader()->setFixedHeight(height + 1);
}

void StringGrid::setFixedFirstColumn(bool fixed) {
    fixedFirstColumn_ = fixed;
    model_->fixedFirstColumn = fixed;
    viewport()->update();
}

void StringGrid::setColumnsResizable(bool resizable) {
    horizontalHeader()->setSectionResizeMode(resizable ? QHeaderView::Interactive
                                                       : QHeaderView::Fixed);
}

void StringGrid::setEditing(bool editing) {
    editing_ = editing;
    model_->editable = editing;
    setEditTriggers(editing
                        ? (QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked)
                        : QAbstractItemView::NoEditTriggers);
    if (!editing && state() == QAbstractItemView::EditingState) {
        // An open editor commits and closes when it loses the focus.
        setFocus();
    }
}

QPoint StringGrid::toGrid(QPoint widgetPoint) const {
    return widgetPoint - QPoint(frameWidth(), frameWidth());
}

QPoint StringGrid::fromGrid(QPoint gridPoint) const {
    return gridPoint + QPoint(frameWidth(), frameWidth());
}

std::optional<GridCell> StringGrid::cellAt(QPoint point) const {
    const int headerHeight = horizontalHeader()->height();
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
    if (row == 0) {
        return QRect(columnViewportPosition(column), 0, columnWidth(column), headerHeight);
    }
    QRect r = visualRect(model_->index(row - 1, column));
    return r.isValid() ? r.translated(0, headerHeight) : QRect();
}

int StringGrid::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

void StringGrid::setCurrentRow(int row) {
    setCurrentCell(std::max(currentIndex().column(), 0), row);
}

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
    const QModelIndex to = QTableView::moveCursor(action, modifiers);
    if (fixedFirstColumn_ && to.isValid() && to.column() == 0 && columnCount() > 1) {
        return model_->index(to.row(), 1);
    }
    return to;
}

int StringGrid::topRow() const {
    const int modelRow = rowAt(0);
    return modelRow < 0 ? 0 : modelRow + 1;
}

void StringGrid::setTopRow(int row) {
    if (row >= 1 && row < rowCount()) {
        scrollTo(model_->index(row - 1, 0), QAbstractItemView::PositionAtTop);
    }
}

void StringGrid::repaintNow() {
    horizontalHeader()->viewport()->repaint();
    viewport()->repaint();
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(event);
    pressMovedCell_ = currentIndex() != before;
    if (fixedFirstColumn_ && currentIndex().isValid() && currentIndex().column() == 0) {
        setCurrentCell(1, currentRow()); // a press on the fixed cell moves to its row
    }
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    refit();
}

void StringGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        textWidths_.clear();
        refit();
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
    if (watched != horizontalHeader()->viewport() && event->type() == QEvent::KeyPress &&
        !keyPasses(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        mouseUp(mouse->button(), mouse->modifiers(),
                horizontalHeader()->viewport()->mapTo(this, mouse->position().toPoint()));
    }
    return QTableView::eventFilter(watched, event);
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    if (keyPasses(*event)) {
        QTableView::keyPressEvent(event);
    }
}

bool StringGrid::keyPasses(const QKeyEvent& event) const {
    const QString text = event.text();
    // A key held with Ctrl or Alt is a shortcut (Ctrl+V pastes), not a typed character.
    if (!keyPressHook_ || text.size() != 1 ||
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
        (text[0].unicode() < 0x20 && text[0].unicode() != '\b') || text[0].unicode() == 0x7F) {
        return true;
    }
    char key = FromQ(text).front();
    RunGuarded([&] { keyPressHook_(key); });
    return key != 0;
}

QString StringGrid::typedPart(const QString& text) const {
    if (!keyPressHook_) {
        return text;
    }
    QString kept;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            continue; // a control character is never typed into a cell
        }
        char key = FromQ(QString(c)).front();
        RunGuarded([&] { keyPressHook_(key); });
        if (key != 0) {
            kept += c;
        }
    }
    return kept;
}

void StringGrid::mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                         QPoint widgetPoint) {
    if (mouseUpHook_) {
        RunGuarded([&] { mouseUpHook_(button, modifiers, toGrid(widgetPoint)); });
    }
}

void StringGrid::drawFocusFrame(const QModelIndex& index, const QStyleOptionViewItem& option,
                                QPainter& painter) const {
    if (!hasFocus() || index != currentIndex()) {
        return;
    }
    // Drawn whichever way the focus came: the style otherwise waits for a Tab.
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(option);
    frame.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    frame.backgroundColor = option.palette.color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void StringGrid::drawn(int column, int row, const QRect& rect, bool selected,
                       QPainter& painter) const {
    if (drawHook_) {
        RunGuarded([&] { drawHook_(column, row, rect, selected, painter); });
    }
}

} // namespace toolkit
