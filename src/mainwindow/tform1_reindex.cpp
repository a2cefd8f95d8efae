// SPDX-License-Identifier: GPL-3.0-or-later
// Reindexing: every archive gets a new save number, typed by hand in the reindex window or
// given in list order, in its header and in its file name.
#include "tform1.h"

#include "core/errors.h"
#include "core/fs.h"
#include "core/header.h"
#include "core/names.h"
#include "core/numbers.h"
#include "core/renumbering.h"
#include "core/undo.h"
#include "core_messages.h"
#include "error_causes.h"
#include "toolkit/error_report.h"
#include "toolkit/event_loop.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"
#include "windows/tform4.h"

#include <QStringList>

#include <algorithm>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

void TForm1::BtIndexerClick() {
    if (!beginCommand()) {
        return;
    }
    const auto way = toolkit::ShowMessage(
        toolkit::MessageKind::Confirmation,
        u"Vous vous appréter à réindexer les archives par odre numérique !\n\r"
        u"Le programme fait un réindexage automatique! Voulez vous \n\r"
        u"choisir vous même les indexes ?"_s,
        toolkit::MessageButton::Yes | toolkit::MessageButton::No | toolkit::MessageButton::Abort);
    if (way == toolkit::MessageResult::Abort) {
        return;
    }
    if (toolkit::ShowMessage(toolkit::MessageKind::Warning,
                             u"AVEZ VOUS PENSE A FAIRE UNE SAUVEGARDE DES ARCHIVES AVANT DE "
                             u"POURSUIVRE ?"_s,
                             toolkit::MessageButton::Yes | toolkit::MessageButton::No) ==
        toolkit::MessageResult::No) {
        return;
    }
    // A number out of range, or an index too large to be a number, stops the renumbering
    // before any archive is touched; the folders are shown as they now are all the same.
    // The record's own names sit in the archive folder too: one listing answers for them all.
    const core::HeldListing held(core::Fs(), Program.ArchiveFolder);
    core::UndoRecording recording(Program, core::UndoCommand::Reindexing);
    try {
        if (way == toolkit::MessageResult::Yes) {
            renumberByHand(recording);
        } else if (way == toolkit::MessageResult::No) {
            renumberInListOrder(recording);
        }
    } catch (const core::AppError& error) {
        toolkit::ReportError(error);
    }
    finishRecording(recording);
    refreshAfterReindexing();
}

namespace {

// Only a file named and made like an archive is renumbered: any other file of the folder (a
// readme, notes) keeps its name and every byte.
bool IsRenumberable(const std::string& archiveFolder, const std::string& fileName) {
    return core::IsArchiveFileName(fileName) && !core::LacksSaveHeader(archiveFolder + fileName);
}

// An archive that cannot be renumbered, and why.
QString LineOf(const core::RenumberingObstacle& obstacle) {
    QStringList causes;
    if (obstacle.openError != 0) {
        causes.append(u"elle ne s'ouvre pas en écriture (%1)"_s.arg(CauseOf(obstacle.openError)));
    }
    if (!obstacle.takenBy.empty()) {
        QString cause = u"son nouveau nom %1 est déjà pris"_s.arg(toolkit::ToQ(obstacle.newName));
        if (obstacle.takenBy != obstacle.newName) {
            cause += u" par %1"_s.arg(toolkit::ToQ(obstacle.takenBy));
        }
        causes.append(cause);
    }
    return toolkit::ToQ(obstacle.fileName) + u" : "_s + causes.join(u", et "_s) + u'.';
}

} // namespace

std::vector<std::string> TForm1::archiveFiles() const {
    std::vector<std::string> files;
    files.reserve(ListBox1.size());
    for (const auto& item : ListBox1) {
        files.push_back(item.fileName);
    }
    return files;
}

void TForm1::showRenumbered(const RowNumber& row, const core::RenumberingStep& step) {
    const std::string& fileName = row.fileName;
    ShowRenumberingProblem(Program.ArchiveFolder + fileName, step.renumbered);
    const std::string& text = step.renumbered.number;
    if (text.empty()) {
        return;
    }
    // The row shows the archive as the list will, and its item takes the new name, so that a
    // mark on it follows the archive.
    const auto item = static_cast<std::size_t>(row.row - 1);
    if (item < ListBox1.size() && ListBox1[item].fileName == fileName) {
        ListBox1[item].fileName = core::WithExtension(fileName, text);
        ListBox1[item].entry = core::ArchiveEntryFromFileName(ListBox1[item].fileName);
        StringGrid2->setCell(1, row.row, ListBox1[item].entry);
    }
}

void TForm1::renumberRows(core::UndoRecording& recording, const std::vector<RowNumber>& rows) {
    std::vector<core::ArchiveRenumbering> run;
    run.reserve(rows.size());
    for (const auto& row : rows) {
        run.push_back({row.fileName, row.saveNumber});
    }
    // The question just answered is gone from the screen before the first archive changes; the
    // commands and the tables wait for the run, whose yields let the windows repaint.
    toolkit::Yield();
    const core::CopyRun running(Program);
    const QString title = u"Réindexage des archives…"_s;
    const auto [obstacles, notices] = core::RenumberArchives(
        Program.ArchiveFolder, run, recording, Program, [&](const core::RenumberingStep& step) {
            if (step.position > 0) {
                showRenumbered(rows[step.index], step);
            }
            showProgress(title, step.position, step.total);
        });
    endProgress();
    ShowUndoNotices(notices);
    if (!obstacles.empty()) {
        QString text = u"Aucune archive n'a été réindexée : ces archives ne peuvent pas prendre "
                       u"leur nouveau numéro."_s;
        for (const auto& obstacle : obstacles) {
            text += u"\r\n"_s + LineOf(obstacle);
        }
        toolkit::ShowMessage(toolkit::MessageKind::Error, text,
                             static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
    }
}

void TForm1::renumberByHand(core::UndoRecording& recording) {
    const auto files = archiveFiles();
    std::vector<bool> archives;
    for (const auto& fileName : files) {
        archives.push_back(IsRenumberable(Program.ArchiveFolder, fileName));
    }
    reindex_->ArchiveRows = archives;
    reindex_->RowFiles = files;
    if (reindex_->exec() != QDialog::Accepted) {
        return;
    }
    Program.ArchiveCount = static_cast<int>(std::min(ListBox1.size(), files.size()));
    const auto& grid = *reindex_->StringGrid2;
    // Every number is known, and in range, before the first archive changes.
    std::vector<RowNumber> rows;
    std::int32_t index = 0;
    for (int row = 1; row <= Program.ArchiveCount; ++row) {
        const auto item = static_cast<std::size_t>(row - 1);
        if (!archives[item]) {
            continue; // its index cell is not read
        }
        if (const std::string& text = grid.cell(0, row); core::IsIndexText(text)) {
            index = core::ToInt32(text);
        }
        const std::uint16_t saveNumber = core::ToSaveNumber(index);
        rows.push_back({row, files[item], saveNumber});
        index = static_cast<std::int32_t>(saveNumber) + 1;
    }
    renumberRows(recording, rows);
}

void TForm1::renumberInListOrder(core::UndoRecording& recording) {
    Program.ArchiveCount = static_cast<int>(ListBox1.size());
    const auto files = archiveFiles();
    std::vector<RowNumber> rows;
    std::int64_t number = 0; // no number is spent on a file that is no archive
    for (int row = 1; row <= Program.ArchiveCount; ++row) {
        const std::string& fileName = files[static_cast<std::size_t>(row - 1)];
        if (IsRenumberable(Program.ArchiveFolder, fileName)) {
            rows.push_back({row, fileName, core::ToSaveNumber(++number)});
        }
    }
    renumberRows(recording, rows);
}

void TForm1::refreshAfterReindexing() {
    FileListBox1.reread();
    StringGrid1->setCurrentRow(1);
    StringGrid1->setTopRow(1);
    StringGrid1->setFocus();
    Program.ListsReady = true;
    FileListBox1.reread();
    FileListBox2.reread();
    RefreshSaveTable();
}

} // namespace keldrun
