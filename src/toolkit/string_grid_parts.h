// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pieces the grid's view is made of: how its cells are drawn and edited, and its header.
#include "string_grid.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QValidator>

namespace toolkit {

// Text that enters the cell editor by any other way than a key (pasted, dropped, composed)
// passes the key hook character by character, as if typed. The editor's text before the change
// is kept as it is.
class InsertionFilter : public QValidator {
public:
    InsertionFilter(const StringGrid* grid, QObject* parent) : QValidator(parent), grid_(grid) {}

    // The editor's text as the cell gave it.
    void setBase(const QString& text) { base_ = text; }

    State validate(QString& input, int& position) const override;

private:
    const StringGrid* grid_;
    mutable QString base_;
};

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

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
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    StringGrid* grid_;
};

} // namespace toolkit
