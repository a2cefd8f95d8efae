// SPDX-License-Identifier: GPL-3.0-or-later
// The archives panel: the sorted list of the archives, marking them with the mouse, and their
// export as savegames.
#include "tform1.h"

#include "core/copier.h"
#include "core/names.h"
#include "core/undo.h"
#include "core_messages.h"
#include "toolkit/error_report.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"
#include "window_texts.h"
#include "windows/tform4.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kEmptyArchiveRows = 5; // the heading and four empty rows
constexpr int kMostMarkedArchives = 15;
} // namespace

void TForm1::connectArchivePanel() {
    connectGrid(*StringGrid2, &TForm1::StringGrid2DrawCell, &TForm1::StringGrid2MouseUp,
                &TForm1::StringGrid2KeyPress);
    connect(BtExporter, &QPushButton::clicked, this,
            toolkit::Guarded([this] { BtExporterClick(); }));
    connect(BtIndexer, &QPushButton::clicked, this, toolkit::Guarded([this] { BtIndexerClick(); }));
}

void TForm1::RefreshArchiveList() {
    // Marks follow their archive's file, not their row number.
    std::vector<std::string> marked;
    const int listed = std::min(StringGrid2->rowCount() - 1, static_cast<int>(ListBox1.size()));
    for (int row = 1; row <= listed; ++row) {
        if (StringGrid2->cell(0, row) == kSelectionMark) {
            marked.push_back(ListBox1[static_cast<std::size_t>(row - 1)].fileName);
        }
    }
    std::sort(marked.begin(), marked.end());

    // Entries are made once, in the storage of the last list, and sorted through keys parsed
    // once: with thousands of archives the order and fresh memory are most of the cost.
    const auto& names = FileListBox2.items();
    ListBox1.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        ListBox1[i].entry = core::ArchiveEntryFromFileName(names[i]);
        ListBox1[i].fileName = names[i];
    }
    // The keys' storage is kept from one rebuild to the next: with thousands of archives, fresh
    // pages cost more to touch than the sort.
    auto& keys = archiveKeys_;
    keys.clear();
    keys.reserve(ListBox1.size());
    for (std::size_t i = 0; i < ListBox1.size(); ++i) {
        keys.emplace_back(core::MakeArchiveEntryKey(ListBox1[i].entry), i);
    }
    // Two names can give one entry ("a.b c" and "c.b a" ...): the file name decides.
    std::sort(keys.begin(), keys.end(), [this](const auto& a, const auto& b) {
        const int order = core::CompareArchiveEntryKeys(a.first, b.first);
        return order != 0 ? order < 0 : ListBox1[a.second].fileName < ListBox1[b.second].fileName;
    });
    // Each row takes the item its key came from, following the cycles of that permutation.
    constexpr std::size_t kPlaced = SIZE_MAX;
    for (std::size_t start = 0; start < keys.size(); ++start) {
        if (keys[start].second == kPlaced) {
            continue;
        }
        ArchiveItem held = std::move(ListBox1[start]);
        for (std::size_t to = start;;) {
            const std::size_t from = std::exchange(keys[to].second, kPlaced);
            if (from == start) {
                ListBox1[to] = std::move(held);
                break;
            }
            ListBox1[to] = std::move(ListBox1[from]);
            to = from;
        }
    }
    keys.clear(); // they view the entries as they were; the storage stays
    Program.ArchiveCount = static_cast<int>(ListBox1.size());
    Label6->setText(QString::number(Program.ArchiveCount));

    // No archive: the grids go back to their heading and four empty rows.
    const int rows = Program.ArchiveCount > 0 ? Program.ArchiveCount + 1 : kEmptyArchiveRows;
    std::vector<std::string> marks(static_cast<std::size_t>(rows - 1));
    std::vector<std::string> numbers(marks.size());
    std::vector<std::string> entries(marks.size());
    int selected = 0;
    for (std::size_t i = 0; i < ListBox1.size(); ++i) {
        entries[i] = ListBox1[i].entry;
        numbers[i] = std::string(core::NumberPart(ListBox1[i].entry));
        if (std::binary_search(marked.begin(), marked.end(), ListBox1[i].fileName)) {
            marks[i] = std::string(kSelectionMark);
            ++selected;
        }
    }
    StringGrid2->setRowCount(rows);
    StringGrid2->setColumn(0, 1, std::move(marks));
    StringGrid2->setColumn(1, 1, entries);
    if (reindex_ != nullptr) {
        reindex_->setArchiveCount(Program.ArchiveCount);
        reindex_->StringGrid2->setRowCount(rows);
        reindex_->StringGrid2->setColumn(0, 1, std::move(numbers));
        reindex_->StringGrid2->setColumn(1, 1, std::move(entries));
    }
    showArchiveSelection(selected);
    ShowFreeSpace();
    BtIndexer->setEnabled(Program.ArchiveCount > 0);
    // Archiving, export, renumbering and the undo all end here: the savegames' state follows.
    archiveNames_.reset();
    showArchivedState();
}

void TForm1::showArchiveSelection(int count) {
    Program.SelectedArchiveCount = count;
    Label3->setText(QString::number(count));
    BtExporter->setEnabled(count > 0);
}

void TForm1::StringGrid2DrawCell(int column, int row, const QRect& rect, bool selected,
                                 QPainter& painter) {
    drawMark(*StringGrid2, column, row, rect, selected, painter);
}

void TForm1::StringGrid2MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint at) {
    if (const auto cell = StringGrid2->cellAt(at)) {
        markArchiveRow(cell->row);
    }
}

void TForm1::StringGrid2KeyPress(char& key) {
    if (key == ' ') {
        key = 0;
        markArchiveRow(StringGrid2->currentRow());
    }
}

void TForm1::markArchiveRow(int clicked) {
    Program.ArchiveCount = static_cast<int>(ListBox1.size());
    if (Program.ArchiveCount == 0 || Program.CopyRunning || clicked <= 0 ||
        StringGrid2->cell(1, clicked).empty()) {
        return;
    }
    StringGrid2->setCell(0, clicked,
                         StringGrid2->cell(0, clicked).empty() ? std::string(kSelectionMark) : "");
    Program.SelectedArchiveCount = 0;
    StringGrid2->repaintNow();
    int count = 0;
    for (int row = 1; row <= Program.ArchiveCount; ++row) {
        if (StringGrid2->cell(0, row) != kSelectionMark) {
            continue;
        }
        if (count == kMostMarkedArchives) {
            toolkit::ShowMessage(toolkit::MessageKind::Warning,
                                 u"Vous ne pouvez sélectionner plus de 15 archives"_s,
                                 static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
            StringGrid2->setCell(0, clicked, {});
        } else {
            ++count;
        }
    }
    showArchiveSelection(count);
}

void TForm1::BtExporterClick() {
    if (!beginCommand()) {
        return;
    }
    Program.ArchiveCount = static_cast<int>(ListBox1.size());
    std::vector<std::string> sources;
    for (int row = 1; row <= Program.ArchiveCount; ++row) {
        if (StringGrid2->cell(0, row) == kSelectionMark) {
            sources.push_back(ListBox1[static_cast<std::size_t>(row - 1)].fileName);
        }
    }
    // What the game could not load never takes a savegame's place: the export does not take
    // place, before anything is copied.
    QString noArchives;
    for (const auto& source : sources) {
        if (const auto why = whyNoArchive(source)) {
            noArchives += u"\r\n"_s + toolkit::ToQ(source) + u" : "_s + *why;
        }
    }
    if (!noArchives.isEmpty()) {
        toolkit::ShowMessage(
            toolkit::MessageKind::Error,
            u"Ces fichiers ne sont pas des archives : l'export n'a pas eu lieu."_s + noArchives,
            static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
        sources.clear(); // the table is read again all the same, as after any export
    }
    std::vector<std::string> failed;
    // Archiving first, where the player asks for it, is part of the export: one undo takes both.
    core::UndoRecording recording(Program, core::UndoCommand::Export);
    const ExportGuard guard = guardExport(recording, sources.size());
    if (guard == ExportGuard::Cancel) {
        return;
    }
    if (guard == ExportGuard::Stop) {
        sources.clear();
    }
    {
        const core::CopyRun run(Program);
        const QString title = u"Export des archives…"_s;
        for (std::size_t slot = 0; slot < sources.size(); ++slot) {
            showProgress(title, slot, sources.size());
            const std::string target = core::SavegameFileName(static_cast<int>(slot));
            const bool recorded = recording.BeforeWrite(
                core::UndoPlace::GameFolder, target, core::UndoPlace::ArchiveFolder, sources[slot]);
            ShowUndoNotices(recording.TakeNotices());
            if (!recorded) {
                break;
            }
            Program.CopyErrorFlag = false;
            const int error = core::CopyFileBlocks(Program.ArchiveFolder + sources[slot],
                                                   Program.ProgramFolder + target, 0, Program);
            if (error != 0 || Program.CopyErrorFlag) {
                failed.push_back(sources[slot]);
                continue;
            }
        }
        finishRecording(recording); // it may free a large kept copy, the window turning
        endProgress();
    }
    reportFailedFiles(u"Impossible d'exporter :"_s, failed);
    FileListBox1.reread();
    StringGrid1->setCurrentRow(1);
    StringGrid1->setTopRow(1);
    StringGrid1->setFocus();
}

void TForm1::reportFailedFiles(const QString& heading, const std::vector<std::string>& names,
                               toolkit::MessageKind kind) {
    if (names.empty()) {
        return;
    }
    QString text = heading;
    for (const auto& name : names) {
        text += u"\r\n"_s + toolkit::ToQ(name);
    }
    toolkit::ShowMessage(kind, text,
                         static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
}

} // namespace keldrun
