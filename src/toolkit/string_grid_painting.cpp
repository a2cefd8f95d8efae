// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the grid: its cells, its header, the focus frame and the program's drawing hook.
#include "error_report.h"
#include "string_grid_model.h"
#include "string_grid_parts.h"

#include <QPainter>
#include <QStyleOption>

namespace toolkit {

// Paints each cell in layers: its background and text, then whatever the program's hook adds, then
// the focus frame on top. The header follows the same path without the frame, and reports itself
// to the hook as grid row 0, so model rows are passed on as row + 1. All hook calls meet in
// StringGrid::drawn, which does nothing when no hook is set.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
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
        // The reserved strip is filled with the base colour first, then the item is drawn in a
        // narrower rectangle, so text and selection stop short of the strip. The hook still gets
        // the whole cell and can draw there.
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

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    // The empty size leaves the style to measure the text and font metrics in the option, so both
    // must be filled in before.
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The base class may change the painter's pen or font; restoring it hands the hook the painter
    // as it came.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    grid_->drawn(logicalIndex, 0, rect, false, *painter);
}

void StringGrid::drawFocusFrame(const QModelIndex& index, const QStyleOptionViewItem& option,
                                QPainter& painter) const {
    // Only the current cell gets a frame, and only while the grid itself has the focus; with the
    // focus in a cell editor there is none.
    if (!hasFocus() || index != currentIndex()) {
        return;
    }
    // Drawn whichever way the focus came: the style otherwise waits for a Tab.
    QStyleOptionFocusRect frame;
    // Copies just the part the two option types share, among it the cell's rectangle and palette.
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
