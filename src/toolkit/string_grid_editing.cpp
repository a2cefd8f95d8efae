// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into the grid: the key hook every typed character passes, and the cell editor.
#include "error_report.h"
#include "qtext.h"
#include "string_grid_model.h"
#include "string_grid_parts.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace toolkit {

QValidator::State InsertionFilter::validate(QString& input, int& position) const {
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

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    editor->installEventFilter(grid_); // typed characters pass the key hook there too
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setValidator(new InsertionFilter(grid_, line));
        // Said as soon as typed: Return may act on the window before the editor commits.
        QObject::connect(line, &QLineEdit::textEdited, grid_,
                         [grid = grid_, cell = QPersistentModelIndex(index)](const QString& text) {
                             const int row = cell.row() + 1;
                             if (cell.isValid() && FromQ(text) != grid->cell(cell.column(), row)) {
                                 Q_EMIT grid->cellTextEdited(cell.column(), row);
                             }
                         });
    }
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* filter = editor->findChild<InsertionFilter*>()) {
        filter->setBase(index.data(Qt::EditRole).toString());
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void StringGrid::setEditing(bool editing) {
    editing_ = editing;
    model_->editable = editing;
    setEditTriggers(editing
                        ? (QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked)
                        : QAbstractItemView::NoEditTriggers);
    if (!editing) {
        commitEdit();
    }
}

void StringGrid::commitEdit() {
    if (state() == QAbstractItemView::EditingState) {
        // An open editor commits and closes when it loses the focus.
        setFocus();
    }
}

void StringGrid::setTypingColumn(int column) {
    typingColumn_ = column;
    model_->typingColumn = column;
}

bool StringGrid::tabLeaves(bool next) const {
    const int row = currentRow();
    return next ? row >= rowCount() - 1 : row <= 1;
}

bool StringGrid::focusNextPrevChild(bool next) {
    // Tab on the grid itself, without an open editor.
    if (typingColumn_ >= 0 && hasFocus() && currentIndex().isValid() && !tabLeaves(next)) {
        setCurrentCell(typingColumn_, currentRow() + (next ? 1 : -1));
        if (editing_) {
            edit(currentIndex());
        }
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in an open editor: the editor's text is committed by now.
    const bool tab = hint == QAbstractItemDelegate::EditNextItem ||
                     hint == QAbstractItemDelegate::EditPreviousItem;
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    if (typingColumn_ >= 0 && tab && tabLeaves(next)) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        QWidget::focusNextPrevChild(next);
        return;
    }
    QTableView::closeEditor(editor, hint);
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

} // namespace toolkit
