// SPDX-License-Identifier: GPL-3.0-or-later
// The savegame table with the archived state: fifteen savegames of 256 KiB, each held by one of
// 10,000 archives, against the same rebuild with no archive to look at, in turns and compared
// by their fastest repetitions. Every rebuild ends with the state of each row known. The files
// were written more than two seconds before, as a player's are: comparisons of files changed
// later are never kept.
#include "core/names.h"
#include "mainwindow/tform1.h"
#include "ratio_report.h"
#include "toolkit/message_box.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <stdlib.h>

namespace {

constexpr int kSavegames = 15;
constexpr int kArchives = 10'000;
constexpr std::size_t kSavegameBytes = 256 * 1024;

std::string SavegameBytes(int slot) {
    std::string bytes = "Scene " + std::to_string(slot);
    bytes.resize(75, '\0');
    bytes += static_cast<char>(100 + slot);
    bytes += '\0';
    bytes.resize(kSavegameBytes, static_cast<char>('a' + slot));
    return bytes;
}

// A game folder with the fifteen savegames; with `archives`, that many archives, fifteen of
// them the savegames' own.
std::string MakeGameFolder(int archives) {
    std::string pattern = (std::filesystem::current_path() / "keldrun-bench-XXXXXX").string();
    const std::string game = std::string(::mkdtemp(pattern.data())) + "/";
    std::filesystem::create_directory(game + "Archives");
    for (int slot = 0; slot < kSavegames; ++slot) {
        std::ofstream(game + core::SavegameFileName(slot)) << SavegameBytes(slot);
        if (archives > 0) {
            std::ofstream(game + "Archives/" +
                          core::MakeArchiveFileName("Scene " + std::to_string(slot),
                                                    core::SaveNumberText(100 + slot)))
                << SavegameBytes(slot);
        }
    }
    for (int i = kSavegames; i < archives; ++i) {
        std::ofstream(game + "Archives/Sc\xC3\xA8ne " + std::to_string(i * 7919 % archives) + "." +
                      core::SaveNumberText(static_cast<std::uint16_t>(i % 1200)))
            << "archive";
    }
    return game;
}

struct Windows {
    explicit Windows(const std::string& game) : form1(game + "keldrun-archive") {
        form1.attachWindows(&form2, &form3, &form4);
    }
    keldrun::TForm1 form1;
    keldrun::TForm2 form2;
    keldrun::TForm3 form3;
    keldrun::TForm4 form4;
};

std::string archivedFolder;
std::string bareFolder;

void Rebuild(benchmark::State& state, const std::string& game, bool archived) {
    Windows windows(game);
    windows.form1.show();
    QCoreApplication::processEvents();
    windows.form1.Program.ListsReady = true;
    windows.form1.FileListBox2.reread(); // the archive list, as at start-up
    for (auto _ : state) {
        windows.form1.FileListBox1.reread(); // its notification rebuilds the table
        QCoreApplication::processEvents();   // and the window paints it
    }
    for (int row = 1; row <= kSavegames; ++row) {
        if (windows.form1.archiveOfRow(row).empty() == archived) {
            state.SkipWithError("a row does not show its state");
            break;
        }
    }
}

void RebuildWithArchivedState(benchmark::State& state) {
    Rebuild(state, archivedFolder, true);
}
BENCHMARK(RebuildWithArchivedState)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(11);

// The floor: the same table with no archive at all, so no archive is looked at or read.
void RebuildWithoutArchives(benchmark::State& state) {
    Rebuild(state, bareFolder, false);
}
BENCHMARK(RebuildWithoutArchives)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(11);

// For the record, not against a goal: the first rebuild of a window, which knows no comparison
// yet and reads the fifteen savegames and their archives whole.
void FirstRebuildWithArchivedState(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Windows windows(archivedFolder);
            windows.form1.Program.ListsReady = true;
            windows.form1.FileListBox2.reread();
            state.ResumeTiming();
            windows.form1.FileListBox1.reread();
            state.PauseTiming();
            if (windows.form1.archiveOfRow(kSavegames).empty()) {
                state.SkipWithError("the last row is not shown archived");
            }
        }
        state.ResumeTiming();
    }
}
BENCHMARK(FirstRebuildWithArchivedState)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    toolkit::SetMessageResponder(
        [](const toolkit::MessageRequest&) { return toolkit::MessageResult::Ok; });
    archivedFolder = MakeGameFolder(kArchives);
    bareFolder = MakeGameFolder(0);
    // Files changed in the last two seconds are compared at every rebuild.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const int result = bench::RunAndPrintRatios(
        argc, argv, {{"RebuildWithArchivedState", "RebuildWithoutArchives", 1.3}});
    std::filesystem::remove_all(archivedFolder);
    std::filesystem::remove_all(bareFolder);
    return result;
}
