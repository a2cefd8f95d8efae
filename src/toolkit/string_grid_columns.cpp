// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's column widths: set by the program, fitted to the texts, or dragged by the user.
#include "qtext.h"
#include "string_grid.h"
#include "string_grid_model.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace toolkit {

// Keeps the widths the layout gave apart from those on screen, and works out the latter anew from
// the former, so that repeated refits do not add up. Widths here exclude the grid line, which
// setSectionWidth adds while flagging the change as the program's. New texts, rows, fonts or grid
// sizes lead to refit, which widens the fitted columns and takes that room from the elastic one.
// Setting the widths anew also forgets the user's drags.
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
    // Later changes of the grid's width are measured from here, so the set widths should suit the
    // grid as it is at this call.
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

// For example, a fitted column set to 40 whose longest text needs 55 takes 15. If the grid has
// grown from 400 to 430, an elastic column set to 200 then gets 200 + 30 - 15 = 215.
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
        // A dragged column keeps its width and adds nothing to what the elastic column gives up.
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
        // At the least width the elastic column gives no more, and the columns together may
        // outgrow the grid.
        setSectionWidth(elastic_,
                        std::max(least, set(elastic_) + width() - fittedGridWidth_ - taken));
    }
}

void StringGrid::setRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height + 1);
    horizontalHeader()->setFixedHeight(height + 1);
}

void StringGrid::setColumnsResizable(bool resizable) {
    horizontalHeader()->setSectionResizeMode(resizable ? QHeaderView::Interactive
                                                       : QHeaderView::Fixed);
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    refit();
}

void StringGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The kept widths hold the old font's advances and the old style's margins, so they must
        // go before refit measures again.
        textWidths_.clear();
        refit();
    }
}

} // namespace toolkit
