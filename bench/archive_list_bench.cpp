// SPDX-License-Identifier: GPL-3.0-or-later
// The archive list with 10,000 archives: a rebuild of the main window's list, painted, against
// the floor (readdir of the same folder and a sort of the bare names), in turns and compared by
// their fastest repetitions, since the machine's load slows either by up to half; and the
// program's peak memory against an empty folder.
#include "core/names.h"
#include "mainwindow/tform1.h"
#include "ratio_report.h"
#include "toolkit/message_box.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

constexpr int kArchives = 10'000;

// A game folder; with `archives`, that many archives of varied names and numbers.
std::string MakeGameFolder(int archives) {
    std::string pattern = (std::filesystem::current_path() / "keldrun-bench-XXXXXX").string();
    const std::string game = std::string(::mkdtemp(pattern.data())) + "/";
    std::filesystem::create_directory(game + "Archives");
    for (int i = 0; i < archives; ++i) {
        std::ofstream(game + "Archives/Sc\xC3\xA8ne " + std::to_string(i * 7919 % archives) + "." +
                      core::SaveNumberText(static_cast<std::uint16_t>(i % 1200)))
            << "archive";
    }
    return game;
}

// The program's windows on a game folder, as main() makes them.
struct Windows {
    explicit Windows(const std::string& game) : form1(game + "keldrun-archive") {
        form1.attachWindows(&form2, &form3, &form4);
    }
    keldrun::TForm1 form1;
    keldrun::TForm2 form2;
    keldrun::TForm3 form3;
    keldrun::TForm4 form4;
};

std::string bigFolder;

// The floor: the folder read with readdir and the bare names sorted, nothing more.
void ReadAndSortNames(benchmark::State& state) {
    const std::string folder = bigFolder + "Archives";
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            state.SkipWithError("the archive folder cannot be read");
            break;
        }
        while (const dirent* entry = ::readdir(dir)) {
            names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(ReadAndSortNames)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(11);

void RebuildArchiveList(benchmark::State& state) {
    Windows windows(bigFolder);
    windows.form1.show();
    QCoreApplication::processEvents();
    windows.form1.Program.ListsReady = true;
    for (auto _ : state) {
        windows.form1.FileListBox2.reread(); // its notification rebuilds the list
        QCoreApplication::processEvents();   // and the window paints it
    }
    if (windows.form1.Program.ArchiveCount != kArchives) {
        state.SkipWithError("the list does not hold every archive");
    }
}
BENCHMARK(RebuildArchiveList)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(11);

// The child's side: opens the program on a folder, waits for the lists, prints its peak.
int ReportPeakMemory(const std::string& game) {
    Windows windows(game);
    windows.form1.show();
    QElapsedTimer timer;
    timer.start();
    while (!windows.form1.Program.ListsReady || timer.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("%lld\n", std::stoll(line.substr(6)));
        }
    }
    return 0;
}

double PeakMemoryKiB(const std::string& game) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-memory"), QString::fromStdString(game)});
    child.waitForFinished(60'000);
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    toolkit::SetMessageResponder(
        [](const toolkit::MessageRequest&) { return toolkit::MessageResult::Ok; });
    if (argc == 3 && std::string(argv[1]) == "--peak-memory") {
        return ReportPeakMemory(argv[2]);
    }
    bigFolder = MakeGameFolder(kArchives);
    const std::string emptyFolder = MakeGameFolder(0);
    const int result =
        bench::RunAndPrintRatios(argc, argv, {{"RebuildArchiveList", "ReadAndSortNames", 1.5}});

    const double empty = PeakMemoryKiB(emptyFolder);
    const double full = PeakMemoryKiB(bigFolder);
    std::printf("peak memory: %.0f KiB with %d archives, %.0f KiB with none\n", full, kArchives,
                empty);
    if (empty > 0) {
        const double ratio = full / empty;
        std::printf("ratio peak memory %d archives / none: %.3f (goal: at most 1.30) %s\n",
                    kArchives, ratio, ratio <= 1.30 ? "met" : "NOT MET");
    }
    std::filesystem::remove_all(bigFolder);
    std::filesystem::remove_all(emptyFolder);
    return result;
}
