// SPDX-License-Identifier: GPL-3.0-or-later
// After a game with automatic archiving on: fifteen savegames of 256 KiB, all new, archived
// from the end of the game to the notice shown (the table read again, the archives written with
// their undo record, the archive list and the savegames' archived state rebuilt), against the
// copier alone making the same fifteen archives, in turns and compared by their fastest
// repetitions, and against the archiving command for the same savegames; beside them, the same
// copies made together as that archiving makes them, to show what it adds to its copies; then
// the longest stillness of the window meanwhile.
#include "core/copier.h"
#include "core/names.h"
#include "mainwindow/tform1.h"
#include "ratio_report.h"
#include "stillness_meter.h"
#include "toolkit/message_box.h"
#include "toolkit/string_grid.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

constexpr int kSavegames = 15;
constexpr std::size_t kSavegameBytes = 256 * 1024;
constexpr int kStillnessRuns = 5;

std::string SceneOf(int slot) {
    return "Scene " + std::to_string(slot);
}

std::string ArchiveNameOf(int slot) {
    return core::MakeArchiveFileName(SceneOf(slot), core::SaveNumberText(100 + slot));
}

// A game folder beside the build, on the disk the program would use, with fifteen savegames
// that no archive holds.
std::string MakeGameFolder() {
    std::string pattern = (std::filesystem::current_path() / "keldrun-bench-XXXXXX").string();
    const std::string game = std::string(::mkdtemp(pattern.data())) + "/";
    std::filesystem::create_directory(game + "Archives");
    for (int slot = 0; slot < kSavegames; ++slot) {
        std::string bytes = SceneOf(slot);
        bytes.resize(75, '\0');
        bytes += static_cast<char>(100 + slot);
        bytes += '\0';
        for (std::size_t i = bytes.size(); i < kSavegameBytes; ++i) {
            bytes += static_cast<char>((i * 2654435761u + static_cast<unsigned>(slot)) >> 24);
        }
        std::ofstream(game + core::SavegameFileName(slot), std::ios::binary) << bytes;
    }
    return game;
}

void RemoveArchives(const std::string& game) {
    for (int slot = 0; slot < kSavegames; ++slot) {
        std::filesystem::remove(game + "Archives/" + ArchiveNameOf(slot));
    }
}

struct Windows {
    explicit Windows(const std::string& game) : form1(game + "keldrun-archive") {
        form1.attachWindows(&form2, &form3, &form4);
        form1.show();
        while (!form1.Program.ListsReady) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        form1.ArchiverAuto1->setChecked(true);
    }
    keldrun::TForm1 form1;
    keldrun::TForm2 form2;
    keldrun::TForm3 form3;
    keldrun::TForm4 form4;
};

std::string gameFolder;
std::unique_ptr<Windows> windows;

// The window shows what the set-up changed before the timed part starts: the player's window
// is at rest when the game ends, and its paints from the set-up are not the run's.
void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
const QString kAllArchived = QStringLiteral("Après la partie : 15 sauvegardes archivées");

// The game has just ended: from there to the notice.
void ArchivingAfterTheGame(benchmark::State& state) {
    keldrun::TForm1& form = windows->form1;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveArchives(gameFolder);
        form.FileListBox2.reread();
        Settle();
        state.ResumeTiming();
        form.afterGame({});
        state.PauseTiming();
        if (!form.LabelNotice->text().startsWith(kAllArchived)) {
            state.SkipWithError(form.LabelNotice->text().toStdString().c_str());
        }
        state.ResumeTiming();
    }
}
BENCHMARK(ArchivingAfterTheGame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(9);

// For comparison, not against the goal: the same fifteen savegames marked and archived by
// "Archiver =>>", which keeps the same undo record.
void ArchivingTheMarkedSavegames(benchmark::State& state) {
    keldrun::TForm1& form = windows->form1;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveArchives(gameFolder);
        form.FileListBox2.reread();
        form.FileListBox1.reread();
        for (int row = 1; row <= kSavegames; ++row) {
            form.StringGrid1->setCell(0, row, "S");
        }
        Settle();
        state.ResumeTiming();
        form.BtCommencerClick();
        state.PauseTiming();
        if (form.archiveOfRow(kSavegames).empty()) {
            state.SkipWithError("the last savegame was not archived");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(ArchivingTheMarkedSavegames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(9);

// The floor: the copier alone, making the same fifteen archives.
void CopierAloneForTheSameFiles(benchmark::State& state) {
    core::CopyState copying;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveArchives(gameFolder);
        state.ResumeTiming();
        for (int slot = 0; slot < kSavegames; ++slot) {
            if (core::CopyFileBlocks(gameFolder + core::SavegameFileName(slot),
                                     gameFolder + "Archives/" + ArchiveNameOf(slot), 0,
                                     copying) != 0) {
                state.SkipWithError("the copy failed");
            }
        }
    }
}
BENCHMARK(CopierAloneForTheSameFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(9);

// The copies as the archiving after a game makes them, together with one wait on the disk and
// one sync of their folder: what that archiving adds to its own copies.
void CopiesMadeTogetherForTheSameFiles(benchmark::State& state) {
    core::CopyState copying;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveArchives(gameFolder);
        std::vector<core::RunCopy> copies;
        for (int slot = 0; slot < kSavegames; ++slot) {
            copies.push_back({gameFolder + core::SavegameFileName(slot),
                              gameFolder + "Archives/" + ArchiveNameOf(slot)});
        }
        state.ResumeTiming();
        core::FolderSyncs syncs(copying);
        core::CopyWholeFiles(copies, core::CopyPlacement::ReplaceEveryCase, copying,
                             [](std::size_t) { return core::Placing::Place; });
        if (syncs.Sync() != 0 || !std::all_of(copies.begin(), copies.end(),
                                              [](const auto& copy) { return copy.placed; })) {
            state.SkipWithError("the copies failed");
        }
    }
}
BENCHMARK(CopiesMadeTogetherForTheSameFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(9);

void ReportStillness() {
    keldrun::TForm1& form = windows->form1;
    std::vector<double> runs;
    for (int run = 0; run < kStillnessRuns; ++run) {
        RemoveArchives(gameFolder);
        form.FileListBox2.reread();
        Settle();
        bench::StillnessMeter meter;
        form.afterGame({});
        runs.push_back(meter.stop());
        if (!form.LabelNotice->text().startsWith(kAllArchived)) {
            std::printf("the savegames were not archived: %s\n",
                        form.LabelNotice->text().toStdString().c_str());
            return;
        }
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    std::printf("longest stillness of the window while archiving %d savegames of %zu KiB after a "
                "game, median of %d: %.1f ms (worst %.1f ms) (goal: at most 16 ms) %s\n",
                kSavegames, kSavegameBytes >> 10, kStillnessRuns, median, runs.back(),
                median <= 16 ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv); // the copier yields to a real event loop, as in the program
    toolkit::InstallCoreHooks();
    toolkit::SetMessageResponder(
        [](const toolkit::MessageRequest&) { return toolkit::MessageResult::Ok; });
    gameFolder = MakeGameFolder();
    windows = std::make_unique<Windows>(gameFolder);
    const int result = bench::RunAndPrintRatios(
        argc, argv,
        {{"ArchivingAfterTheGame", "CopierAloneForTheSameFiles", 1.2},
         // The archiving after a game costs what the archiving command costs, and no more.
         {"ArchivingAfterTheGame", "ArchivingTheMarkedSavegames", 1.1},
         {"ArchivingAfterTheGame", "CopiesMadeTogetherForTheSameFiles", std::nullopt}});
    ReportStillness();
    windows.reset();
    std::filesystem::remove_all(gameFolder);
    return result;
}
