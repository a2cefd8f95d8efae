// Reindexing: every archive gets a new save number, typed by hand in the reindex window or
// given in list order, in its header and in its file name.
#include "tform1.h"

#include "core/errors.h"
#include "core/header.h"
#include "core/names.h"
#include "core/numbers.h"
#include "program_state.h"
#include "toolkit/error_report.h"
#include "toolkit/message_box.h"
#include "windows/tform4.h"

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

void TForm1::BtIndexerClick() {
    if (Program.CopyRunning) {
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
    // A number out of range stops the renumbering before its archive is touched; the folders
    // are shown as they now are all the same.
    try {
        if (way == toolkit::MessageResult::Yes) {
            renumberByHand();
        } else if (way == toolkit::MessageResult::No) {
            renumberInListOrder();
        }
    } catch (const core::RangeError& error) {
        toolkit::ReportError(error);
    }
    refreshAfterReindexing();
}

void TForm1::renumberByHand() {
    if (reindex_->exec() != QDialog::Accepted) {
        return;
    }
    Program.ArchiveCount = static_cast<int>(ListBox1.size());
    const auto& grid = *reindex_->StringGrid2;
    std::int32_t index = 0;
    for (int row = 1; row <= Program.ArchiveCount; ++row) {
        const std::string fileName = core::ArchiveFileNameFromEntry(grid.cell(1, row));
        if (const std::string& text = grid.cell(0, row); core::IsIndexText(text)) {
            index = core::ToInt32(text);
        }
        const std::string number =
            core::RenumberArchive(Program.ArchiveFolder + fileName, core::ToSaveNumber(index));
        if (number.empty()) {
            return;
        }
        StringGrid2->setCell(1, row, number + fileName);
        index = static_cast<std::int32_t>(core::ToSaveNumber(index)) + 1;
    }
}

void TForm1::renumberInListOrder() {
    Program.ArchiveCount = static_cast<int>(ListBox1.size());
    for (int row = 1; row <= Program.ArchiveCount; ++row) {
        const std::string fileName = core::ArchiveFileNameFromEntry(StringGrid2->cell(1, row));
        const std::string number =
            core::RenumberArchive(Program.ArchiveFolder + fileName, core::ToSaveNumber(row));
        if (number.empty()) {
            return;
        }
        StringGrid2->setCell(1, row, number + fileName);
    }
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
