// SPDX-License-Identifier: GPL-3.0-or-later
// The savegames panel: the table of the game folder's savegames, marking them with the mouse,
// archiving and deleting the marked ones.
#include "tform1.h"

#include "core/copier.h"
#include "core/fs.h"
#include "core/header.h"
#include "core/hooks.h"
#include "core/names.h"
#include "core/trash.h"
#include "core/undo.h"
#include "core_messages.h"
#include "toolkit/error_report.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"
#include "window_texts.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

// One row per slot: the same number sizes the array filled by slot and bounds the loops over the
// rows, so the table has room for a save in each slot.
constexpr int kSaveRows = core::kSlotCount; // rows 1 to 15 below the heading
// Column 0 holds the mark, 1 the file name, 2 the description and 3 the save number.
constexpr int kSaveColumns = 4;
constexpr auto kYesNo = toolkit::MessageButton::Yes | toolkit::MessageButton::No;

} // namespace

void TForm1::connectSavegamePanel() {
    connectGrid(*StringGrid1, &TForm1::StringGrid1DrawCell, &TForm1::StringGrid1MouseUp,
                &TForm1::StringGrid1KeyPress);
    connect(BtCommencer, &QPushButton::clicked, this,
            toolkit::Guarded([this] { BtCommencerClick(); }));
    connect(Supprimer, &QAction::triggered, this, toolkit::Guarded([this] { SupprimerClick(); }));
    connect(EffacerSelections1, &QAction::triggered, this,
            toolkit::Guarded([this] { SupprimerClick(); }));
}

// Rebuilds the whole table from the names in FileListBox1. Saves are first sorted by slot in an
// array, then written without gaps from row 1. Column 0 is emptied on every row, so a refresh
// drops all marks.
void TForm1::RefreshSaveTable() {
    Program.SaveCount = 0;
    std::array<SaveToArchive, kSaveRows> bySlot;
    for (const auto& name : FileListBox1.items()) {
        const auto slot = core::SavegameSlotOf(name);
        if (!slot) {
            continue;
        }
        // Counts names, not rows: two names for one slot add 2 here but fill a single row. The
        // count can therefore exceed the filled rows, though it never falls below them.
        ++Program.SaveCount;
        // A header that cannot be read leaves the number empty: never another save's number.
        SaveToArchive row{name, {}, {}};
        const std::string path = Program.ProgramFolder + name;
        // A failed read does not drop the save: its row is still shown under its file name.
        // quietHeaders_ silences only the message.
        if (const int error = core::ReadSaveHeader(path, row.description, row.number);
            error != 0 && !quietHeaders_) {
            ShowOpenFailure(error, path);
        }
        if (!row.number.empty()) {
            row.number = core::PadNumberText(row.number);
        }
        // The slot is used directly as an index, so it must lie between 0 and kSaveRows - 1.
        bySlot[static_cast<std::size_t>(*slot)] = std::move(row); // the name listed last wins
    }
    // The slots found fill rows 1 to n in slot order; the rows below are empty.
    int row = 1;
    // Saves in slots 0, 4 and 9 land on rows 1, 2 and 3, so a row number does not tell the slot;
    // the name in column 1 identifies the save. An empty name means that nothing was found for the
    // slot.
    for (auto& save : bySlot) {
        if (!save.name.empty()) {
            StringGrid1->setCell(0, row, {});
            StringGrid1->setCell(1, row, std::move(save.name));
            StringGrid1->setCell(2, row, std::move(save.description));
            StringGrid1->setCell(3, row, std::move(save.number));
            ++row;
        }
    }
    // Continues from the first unused row, so that saves from a longer earlier list do not linger
    // at the bottom.
    for (; row <= kSaveRows; ++row) {
        for (int column = 0; column < kSaveColumns; ++column) {
            StringGrid1->setCell(column, row, {});
        }
    }
    showArchivedState();
    // Every mark is gone, so the count and the commands say so.
    showSaveSelection(0);
    ShowFreeSpace();
}

// Count, label and commands change together here, so archiving and deleting are offered only while
// at least one row is marked.
void TForm1::showSaveSelection(int count) {
    Program.SelectedSaveCount = count;
    LabelSelections->setText(QString::number(count));
    BtCommencer->setEnabled(count > 0);
    Supprimer->setEnabled(count > 0);
    EffacerSelections1->setEnabled(count > 0);
}

void TForm1::drawMark(const toolkit::StringGrid& grid, int column, int row, const QRect& rect,
                      bool selected, QPainter& painter) const {
    if (row > 0 && column == 0 && grid.cell(0, row) == kSelectionMark && !selected) {
        painter.drawPixmap(rect.topLeft() + QPoint(2, 1), markPicture());
    }
}

void TForm1::StringGrid1DrawCell(int column, int row, const QRect& rect, bool selected,
                                 QPainter& painter) {
    drawMark(*StringGrid1, column, row, rect, selected, painter);
    drawArchived(column, row, rect, painter);
}

void TForm1::StringGrid1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at) {
    if (button == Qt::RightButton) {
        return;
    }
    if (const auto cell = StringGrid1->cellAt(at)) {
        markSaveRow(cell->row);
    }
}

void TForm1::StringGrid1KeyPress(char& key) {
    if (key == ' ') {
        // Zero goes back through the reference, so the caller no longer sees a space to act on.
        key = 0;
        markSaveRow(StringGrid1->currentRow());
    }
}

// Toggles the mark of one row. The heading, empty rows and a running copy are refused, so a mark
// always stands beside a file name.
void TForm1::markSaveRow(int row) {
    if (Program.SaveCount == 0 || Program.CopyRunning || row <= 0 ||
        StringGrid1->cell(1, row).empty()) {
        return;
    }
    StringGrid1->setCell(0, row,
                         StringGrid1->cell(0, row).empty() ? std::string(kSelectionMark) : "");
    // Counted afresh from the cells rather than adjusted by one, so the total cannot drift from
    // the marks shown.
    int count = 0;
    for (int other = 1; other <= kSaveRows; ++other) {
        count += StringGrid1->cell(0, other) == kSelectionMark;
    }
    showSaveSelection(count);
    StringGrid1->repaintNow();
}

void TForm1::BtCommencerClick() {
    if (!beginCommand()) {
        return;
    }
    startCopies();
    ArchiveSelectedSaves();
    if (Program.CopyErrorFlag) {
        toolkit::ShowMessage(toolkit::MessageKind::Confirmation,
                             u"Il y a des erreurs ! "_s + copyFailureLines(), kYesNo);
    }
    // Done after a failure too: saves archived before the run stopped must appear in the list.
    RefreshArchiveList();
    FileListBox2.reread();
}

void TForm1::ArchiveSelectedSaves() {
    // The marked rows are taken before the first copy: the window may rebuild the table
    // while a copy yields to it.
    std::vector<SaveToArchive> marked;
    // Filled rows are contiguous from row 1, so this range covers them all. The cap matters when
    // several names share a slot and SaveCount passes the last row.
    for (int row = 1; row <= std::min(Program.SaveCount, kSaveRows); ++row) {
        if (StringGrid1->cell(0, row) == kSelectionMark) {
            marked.push_back(
                {StringGrid1->cell(1, row), StringGrid1->cell(2, row), StringGrid1->cell(3, row)});
        }
    }
    const core::CopyRun run(Program);
    core::UndoRecording recording(Program, core::UndoCommand::Archiving);
    const QString title = u"Archivage des sauvegardes…"_s;
    showProgress(title, 0, marked.size());
    for (std::size_t i = 0; i < marked.size(); ++i) {
        // A false result ends the run, and later saves are not tried. The recording is still
        // finished below, with what was done so far.
        if (!archiveSave(recording, marked[i])) {
            break;
        }
        showProgress(title, i + 1, marked.size());
    }
    finishRecording(recording);
    endProgress();
    ShowFreeSpace();
}

// True only if the trash can take every marked save; one refusal is enough for the question to
// mention the set-aside folder. With no mark it is true.
bool TForm1::marksGoToTrash() const {
    for (int row = 1; row <= kSaveRows; ++row) {
        if (StringGrid1->cell(0, row) == kSelectionMark &&
            !(core::HasTrash() &&
              core::TrashCanTake(Program.ProgramFolder + StringGrid1->cell(1, row)))) {
            return false;
        }
    }
    return true;
}

void TForm1::SupprimerClick() {
    if (!beginCommand()) {
        return;
    }
    QString question = u"Etes vous sur de vouloir supprimer\r\n  les fichiers sélectionnés ?"_s;
    if (const QString unarchived = unarchivedMarkedSaves(); !unarchived.isEmpty()) {
        question += u"\r\nAttention : ces sauvegardes ne sont dans aucune archive :"_s + unarchived;
    }
    if (!marksGoToTrash()) {
        question += u"\r\nAucune corbeille ne peut les prendre : elles seront gardées dans <"_s +
                    toolkit::ToQ(Program.ArchiveFolder + std::string(core::kSetAsideFolderName)) +
                    u">."_s;
    }
    if (toolkit::ShowMessage(toolkit::MessageKind::Confirmation, question, kYesNo) !=
        toolkit::MessageResult::Yes) {
        return;
    }
    std::vector<std::string> kept;
    core::UndoRecording recording(Program, core::UndoCommand::Deletion);
    const QString title = u"Suppression des sauvegardes…"_s;
    std::size_t marks = 0;
    // The total is taken beforehand because the next loop clears marks as it goes.
    for (int row = 1; row <= kSaveRows; ++row) {
        marks += StringGrid1->cell(0, row) == kSelectionMark;
    }
    std::size_t deleted = 0;
    for (int row = 1; row <= kSaveRows; ++row) {
        if (StringGrid1->cell(0, row) == kSelectionMark) {
            // Shown before each deletion, so three marks give 0, 1 and 2 out of 3.
            showProgress(title, deleted++, marks);
            const std::string& name = StringGrid1->cell(1, row);
            const auto deletion = recording.Delete(core::UndoPlace::GameFolder, name);
            ShowUndoNotices(recording.TakeNotices());
            // Stopped abandons the remaining rows, while Failed only notes the name for the report
            // and goes on to the next mark.
            if (deletion == core::UndoRecording::Deletion::Stopped) {
                break;
            }
            if (deletion == core::UndoRecording::Deletion::Failed) {
                kept.push_back(name);
            }
            StringGrid1->setCell(0, row, {});
        }
    }
    finishRecording(recording);
    endProgress();
    reportFailedFiles(u"Impossible de supprimer :"_s, kept);
    // The keyboard stays on its savegame, which moves up when one above it is gone.
    KeepingPlace(
        *StringGrid1, [this](int row) { return StringGrid1->cell(1, row); },
        [this] { FileListBox1.reread(); });
    Supprimer->setEnabled(false);
}

} // namespace keldrun
