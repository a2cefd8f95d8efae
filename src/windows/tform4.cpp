// SPDX-License-Identifier: GPL-3.0-or-later
#include "tform4.h"

#include "core/names.h"
#include "core/numbers.h"
#include "toolkit/error_report.h"
#include "toolkit/fonts.h"
#include "toolkit/mark_image.h"
#include "toolkit/message_box.h"
#include "toolkit/pictures.h"
#include "toolkit/qtext.h"
#include "toolkit/screen.h"
#include "toolkit/string_grid.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <map>
#include <utility>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {
// Lets the user type a new index beside each title and opens Valider only for rows that passed a
// check. Vérifier commits the open editor, runs CheckIndexes and, on success, keeps a copy of the
// rows in checked_. A click or an edit in the grid drops that copy and disables Valider. On each
// showing the copy is compared with the rows then present, so a check holds only for the files and
// texts it saw.
constexpr auto kOk = static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok);
}

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Réindexage des archives"_s);
    setFont(toolkit::DesktopFont(11));
    toolkit::SetOuterSize(*this, {304, 265});

    StringGrid2 = new toolkit::StringGrid(2, 2, this);
    StringGrid2->setObjectName(u"StringGrid2"_s);
    StringGrid2->setGeometry(5, 8, 284, 185);
    StringGrid2->setColumnWidths({48, 211});
    StringGrid2->setEditing(false);
    // The titles are shown, never typed over; Tab walks the indexes and then leaves the grid.
    StringGrid2->setTypingColumn(0);

    BtValider = new QPushButton(toolkit::ProgramIcon(toolkit::kOkPicture), u"&Valider"_s, this);
    BtValider->setGeometry(8, 208, 75, 25);
    // While it is disabled, the default button ignores Enter, so the dialog cannot be accepted
    // before a check.
    BtValider->setEnabled(false);
    BtValider->setDefault(true);
    BtVerifier = new QPushButton(toolkit::ProgramIcon(toolkit::kHelpPicture), u"Vé&rifier"_s, this);
    BtVerifier->setGeometry(112, 208, 75, 25);
    // A button in a dialog is otherwise an automatic default: with the focus on it, Enter would
    // press it in place of Valider.
    BtVerifier->setAutoDefault(false);
    BitBtn2 = new QPushButton(toolkit::ProgramIcon(toolkit::kCancelPicture), u"A&nnuler"_s, this);
    BitBtn2->setGeometry(216, 208, 75, 25);
    BitBtn2->setAutoDefault(false);
    Image1 = toolkit::MakeMarkImage(this, {8, 240});
    QWidget::setTabOrder(StringGrid2, BtValider);
    QWidget::setTabOrder(BtValider, BtVerifier);
    QWidget::setTabOrder(BtVerifier, BitBtn2);

    StringGrid2->setMouseUpHook([this](Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                       QPoint at) { StringGrid2MouseUp(button, shift, at); });
    StringGrid2->setKeyPressHook([this](char& key) { StringGrid2KeyPress(key); });
    StringGrid2->setDrawHook(
        [this](int column, int row, const QRect& rect, bool selected, QPainter& painter) {
            StringGrid2DrawCell(column, row, rect, selected, painter);
        });
    connect(StringGrid2, &toolkit::StringGrid::clickNotified, this,
            toolkit::Guarded([this] { StringGrid2Click(); }));
    connect(StringGrid2, &toolkit::StringGrid::cellTextEdited, this,
            toolkit::Guarded([this] { StringGrid2SetEditText(); }));
    connect(BtValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtVerifier, &QPushButton::clicked, this,
            toolkit::Guarded([this] { BtVerifierClick(); }));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Writes the column titles into the grid, so it needs the grid built.
    toolkit::RunGuarded([this] { FormCreate(); });
}

void TForm4::FormCreate() {
    StringGrid2->setCell(0, 0, "Change");
    // The byte E9 is é in Latin-1. The escape ends there because the next letter, r, is no
    // hexadecimal digit.
    StringGrid2->setCell(1, 0, "       Num\xE9ro et titre");
}

void TForm4::showEvent(QShowEvent* event) {
    // The rows are filled again for every opening: indexes nobody checked are never one
    // keystroke from use.
    if (checked_ && *checked_ != rows()) {
        forgetCheck();
    }
    // The keyboard starts in the first index, where a digit typed goes in at once.
    if (StringGrid2->rowCount() > 1) {
        // Opens the index column without the click that StringGrid2MouseUp otherwise waits for.
        StringGrid2->setEditing(true);
        StringGrid2->setCurrentCell(0, 1);
        StringGrid2->setTopRow(1);
        StringGrid2->setFocus();
    }
    QDialog::showEvent(event);
}

// Accepting, cancelling and closing the window all pass through here. IndexValues is therefore
// empty once the dialog has ended, while the checked indexes remain as texts in the grid.
void TForm4::done(int result) {
    toolkit::RunGuarded([this] { FormClose(); });
    QDialog::done(result);
}

void TForm4::FormClose() {
    IndexValues.clear();
}

void TForm4::StringGrid2MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint at) {
    if (archiveCount_ == 0) {
        return;
    }
    const auto cell = StringGrid2->cellAt(at);
    // A row without a title holds no entry, and a click on it leaves editing as it was.
    if (!cell || StringGrid2->cell(1, cell->row).empty()) {
        return;
    }
    // Only the index column can be edited, and only once it was clicked.
    StringGrid2->setEditing(cell->column == 0);
    StringGrid2->repaintNow();
}

void TForm4::StringGrid2KeyPress(char& key) {
    // Only digits and backspace pass unchanged; a minus sign or a blank becomes 0.
    if (key != '\b' && (key < '0' || key > '9')) {
        key = 0;
    }
}

void TForm4::StringGrid2Click() {
    // Even a click that changes no text calls for another check.
    forgetCheck();
}

void TForm4::StringGrid2SetEditText() {
    forgetCheck();
}

// The two go together: Valider is enabled only while checked_ holds a copy.
void TForm4::forgetCheck() {
    checked_.reset();
    BtValider->setEnabled(false);
}

TForm4::Rows TForm4::rows() const {
    // The files and archive marks are copied too, so a row that now stands for another file counts
    // as changed even if its texts are the same.
    Rows now{RowFiles, ArchiveRows, {}};
    for (int row = 1; row < StringGrid2->rowCount(); ++row) {
        now.cells.push_back(StringGrid2->cell(0, row));
        now.cells.push_back(StringGrid2->cell(1, row));
    }
    return now;
}

void TForm4::StringGrid2DrawCell(int column, int row, const QRect& rect, bool selected,
                                 QPainter& painter) {
    // The index column never holds the selection mark, so this draws nothing in practice.
    if (row > 0 && column == 0 && StringGrid2->cell(0, row) == "S" && !selected) {
        painter.drawPixmap(rect.topLeft() + QPoint(2, 1), Image1->pixmap());
    }
}

void TForm4::BtVerifierClick() {
    StringGrid2->commitEdit(); // Alt+R leaves the focus in the editor
    if (CheckIndexes()) {
        // Copied after the check, because a good check rewrites the indexes with padding and the
        // copy must match the padded texts.
        checked_ = rows();
        BtValider->setEnabled(true);
    } else {
        forgetCheck();
    }
}

// Looks at the range first, then at duplicates, and stops at the first kind of error with a
// message. Cells are rewritten only after both tests pass, so a failed check leaves the texts as
// typed.
bool TForm4::CheckIndexes() {
    const int rows = StringGrid2->rowCount();
    IndexValues.clear();
    // A row that is not a number repeats the row above; row 1 is then 0, as the renumbering
    // gives it.
    const auto isArchive = [this](int row) {
        // Grid row 1 is entry 0 of ArchiveRows, since row 0 holds the titles.
        const auto index = static_cast<std::size_t>(row - 1);
        return index >= ArchiveRows.size() || ArchiveRows[index];
    };
    std::int32_t value = 0;
    std::vector<int> valueRows; // the grid row of each value
    for (int row = 1; row < rows; ++row) {
        if (!isArchive(row)) {
            continue;
        }
        const std::string& text = StringGrid2->cell(0, row);
        // With the texts 5, x and 7 the values are 5, 5 and 7, so the second row is then reported
        // as a duplicate of the first. Rows that are no archive are skipped and leave the carried
        // value alone.
        if (core::IsIndexText(text)) {
            value = core::ToInt32(text);
        }
        IndexValues.push_back(value);
        // Skipped rows have no entry in IndexValues, so a position there is not a grid row; this
        // list, filled in step, leads back to it.
        valueRows.push_back(row);
    }
    const bool outOfRange = std::any_of(IndexValues.begin(), IndexValues.end(),
                                        [](std::int32_t v) { return v < 0 || v > 65535; });
    if (outOfRange) {
        toolkit::ShowMessage(toolkit::MessageKind::Error,
                             u"Les indexes doivent être compris entre 0 et 65535 !"_s, kOk);
        return false;
    }
    // The rows of each index that more than one row holds, in the order the rows come.
    std::map<std::int32_t, std::vector<int>> rowsOf;
    for (std::size_t i = 0; i < IndexValues.size(); ++i) {
        rowsOf[IndexValues[i]].push_back(valueRows[i]);
    }
    std::vector<std::pair<std::int32_t, std::vector<int>>> equal;
    for (auto& [index, indexRows] : rowsOf) {
        if (indexRows.size() > 1) {
            equal.emplace_back(index, std::move(indexRows));
        }
    }
    if (!equal.empty()) {
        // The map lists groups by index, the message by first row. Indexes 9, 3, 3, 9 in rows 1 to
        // 4 give 9 first, then 3. No row is in two groups, so first rows never tie.
        std::sort(equal.begin(), equal.end(),
                  [](const auto& a, const auto& b) { return a.second.front() < b.second.front(); });
        QString text = u"Plusieur indexes sont identiques !\n\r"
                       u"Tous les indexes doivent être differents"_s;
        for (const auto& [index, indexRows] : equal) {
            text += u"\n\nIndex %1 :"_s.arg(index);
            for (const int row : indexRows) {
                text += u"\n    "_s + toolkit::ToQ(StringGrid2->cell(1, row));
            }
        }
        // Takes the user to the first row in conflict, before the message opens.
        StringGrid2->setCurrentCell(0, equal.front().second.front());
        toolkit::ShowMessage(toolkit::MessageKind::Error, text, kOk);
        return false;
    }
    for (int row = 1; row < rows; ++row) {
        if (isArchive(row)) {
            StringGrid2->setCell(0, row, core::PadNumberText(StringGrid2->cell(0, row)));
        }
    }
    return true;
}

} // namespace keldrun
