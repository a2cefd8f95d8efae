// SPDX-License-Identifier: GPL-3.0-or-later
// The copier against a plain loop of the same block size that also puts its copy on the disk,
// on a 64 MiB file, in turns and compared by their fastest repetitions, since a shared disk
// flushes at an uneven pace; reading the headers of a full game folder; and the longest stillness
// of the main window while it archives a 1 GiB savegame with its own command, anew and over its
// archive, and while it exports the archive over the savegame.
#include "core/copier.h"
#include "core/header.h"
#include "core/names.h"
#include "mainwindow/tform1.h"
#include "ratio_report.h"
#include "stillness_meter.h"
#include "toolkit/message_box.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kFileSize = 64u << 20;

// A folder beside the build, on the disk the program would use (not a memory file system).
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::current_path() / "keldrun-bench-XXXXXX").string();
        path_ = std::string(::mkdtemp(pattern.data())) + "/";
        std::string block(1 << 20, '\0');
        std::ofstream out(path_ + "savegame.0", std::ios::binary);
        for (std::size_t written = 0; written < kFileSize; written += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = static_cast<char>((written + i) * 2654435761u >> 24);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        for (int slot = 0; slot < core::kSlotCount; ++slot) {
            std::string header(core::kHeaderSize + 200'000, '\0');
            header.replace(0, 12, "Le pont \x82troit");
            header[core::kSaveNumberOffset] = static_cast<char>(slot);
            std::filesystem::create_directories(path_ + "Games");
            std::ofstream(path_ + "Games/" + core::SavegameFileName(slot), std::ios::binary)
                << header;
        }
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const BenchFolder* folder = nullptr;

void CopyFileBlocks64MiB(benchmark::State& state) {
    core::CopyState copying;
    for (auto _ : state) {
        if (core::CopyFileBlocks(folder->path() + "savegame.0", folder->path() + "Copie.001", 0,
                                 copying) != 0) {
            state.SkipWithError("the copy failed");
        }
    }
}
BENCHMARK(CopyFileBlocks64MiB)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(15);

void PlainCopy64MiB(benchmark::State& state) {
    std::array<char, core::kCopyBlockSize> block;
    const std::string source = folder->path() + "savegame.0";
    const std::string target = folder->path() + "Simple.001";
    for (auto _ : state) {
        ::unlink(target.c_str());
        const int in = ::open(source.c_str(), O_RDONLY);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ssize_t n = 0;
        while ((n = ::read(in, block.data(), block.size())) > 0) {
            if (::write(out, block.data(), static_cast<std::size_t>(n)) != n) {
                state.SkipWithError("the write failed");
                break;
            }
        }
        ::fsync(out);
        ::close(out);
        ::close(in);
    }
}
BENCHMARK(PlainCopy64MiB)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(15);

void ReadFifteenHeaders(benchmark::State& state) {
    std::string description, number;
    for (auto _ : state) {
        for (int slot = 0; slot < core::kSlotCount; ++slot) {
            core::ReadSaveHeader(folder->path() + "Games/" + core::SavegameFileName(slot),
                                 description, number);
        }
        benchmark::DoNotOptimize(description.data());
    }
}
BENCHMARK(ReadFifteenHeaders)->Unit(benchmark::kMicrosecond);

constexpr std::uintmax_t kLargeSavegame = 1ull << 30;
constexpr int kArchivingRuns = 5;

// Writes a savegame of `size` bytes and puts it on the disk, so that its write-back does not
// run during the measure.
bool WriteLargeSavegame(const std::string& path, std::uintmax_t size) {
    std::string block(1 << 20, '\0');
    block.replace(0, 13, "Le grand pont");
    block[core::kSaveNumberOffset] = 7;
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool written = out >= 0;
    for (std::uintmax_t done = 0; written && done < size; done += block.size()) {
        written = ::write(out, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        std::fill(block.begin(), block.begin() + 64, static_cast<char>(done >> 20));
    }
    written = written && ::fsync(out) == 0;
    return ::close(out) == 0 && written;
}

struct Stillness {
    double archiving = -1; // negative when the archive was not made
    double idle = 0;       // the event loop alone over the same time: what the machine allows
};

enum class Command { Archiving, Export };

// The longest stillness of the window while it archives its one savegame, or exports its one
// archive over the savegame, marked by a click, from the start of the command to its end; then
// of the idle event loop for as long. The archive is deleted afterwards, or kept for the next
// run to archive over it: that run first compares the two, keeps the old archive for the undo,
// and frees the one kept before. An export likewise keeps the savegame it replaces.
Stillness MeasureStillness(const std::string& game, std::uintmax_t size, Command command,
                           bool keepArchive) {
    Stillness result;
    // The program's windows, as main() makes them.
    keldrun::TForm1 form1(game + "keldrun-archive");
    keldrun::TForm2 form2;
    keldrun::TForm3 form3;
    keldrun::TForm4 form4;
    form1.attachWindows(&form2, &form3, &form4);
    form1.show();
    while (!form1.Program.ListsReady) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const bool archiving = command == Command::Archiving;
    toolkit::StringGrid& grid = archiving ? *form1.StringGrid1 : *form1.StringGrid2;
    const QPoint firstRow = grid.cellRect(archiving ? 2 : 1, 1).center();
    if (archiving) {
        form1.StringGrid1MouseUp(Qt::LeftButton, Qt::NoModifier, firstRow);
    } else {
        form1.StringGrid2MouseUp(Qt::LeftButton, Qt::NoModifier, firstRow);
    }
    if (grid.cell(0, 1) != "S") {
        return result;
    }
    QElapsedTimer duration;
    duration.start();
    bench::StillnessMeter meter;
    if (archiving) {
        form1.BtCommencerClick();
    } else {
        form1.BtExporterClick();
    }
    const double longest = meter.stop();
    const std::string archive = game + "Archives/Le grand pont.007";
    const std::string written = archiving ? archive : game + "savegame.0";
    std::error_code error;
    if (std::filesystem::file_size(written, error) != size || error) {
        return result;
    }
    result.archiving = longest;
    QEventLoop idle;
    QTimer::singleShot(static_cast<int>(duration.elapsed()), &idle, &QEventLoop::quit);
    bench::StillnessMeter idleMeter;
    idle.exec();
    result.idle = idleMeter.stop();
    if (!keepArchive) {
        std::filesystem::remove(archive);
    }
    return result;
}

// The longest stillness of the idle event loop while another thread writes `size` bytes to
// the disk and flushes them: what any window of this machine shows meanwhile.
double StillnessWhileTheDiskWrites(const std::string& path, std::uintmax_t size) {
    std::atomic<bool> written{false};
    bench::StillnessMeter meter;
    std::thread writer([&] {
        WriteLargeSavegame(path, size);
        written = true;
    });
    while (!written) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    writer.join();
    std::filesystem::remove(path);
    return meter.stop();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `doing` and `where`: "archiving", "" gives "while archiving 1024 MiB, median ...".
void PrintStillness(const char* doing, const char* where, std::uintmax_t size,
                    const std::vector<double>& runs) {
    const double median = Median(runs);
    std::printf("longest stillness of the window while %s %ju MiB%s, median of %zu: %.1f ms "
                "(worst %.1f ms) (goal: at most 16 ms) %s\n",
                doing, size >> 20, where, runs.size(), median,
                *std::max_element(runs.begin(), runs.end()), median <= 16 ? "met" : "NOT MET");
}

// Archives a 1 GiB savegame several times (less when the disk lacks room), then as many times
// over its archive, exports the archive as many times over the savegame, and prints the
// longest stillness of the window against its goal.
void ReportStillnessWhileArchiving() {
    std::string pattern = (std::filesystem::current_path() / "keldrun-bench-XXXXXX").string();
    const std::string game = std::string(::mkdtemp(pattern.data())) + "/";
    // The savegame, the archive, the copy replacing it, the old one kept for the undo, and
    // room to spare.
    std::uintmax_t size = kLargeSavegame;
    const std::uintmax_t available = std::filesystem::space(game).available;
    while (size > (64u << 20) && 5 * size > available) {
        size /= 2;
    }
    if (size != kLargeSavegame) {
        std::printf("only %ju MiB free on the disk: the savegame archived has %ju MiB, not %ju\n",
                    available >> 20, size >> 20, kLargeSavegame >> 20);
    }
    std::vector<double> archiving, idle, overArchive, exports;
    bool made = WriteLargeSavegame(game + "savegame.0", size);
    for (int run = 0; made && run < kArchivingRuns; ++run) {
        const Stillness stillness = MeasureStillness(game, size, Command::Archiving, false);
        made = stillness.archiving >= 0;
        archiving.push_back(stillness.archiving);
        idle.push_back(stillness.idle);
    }
    // The first archive over which the others are made is not measured, nor the first export,
    // which has no savegame of its own kept before it to free.
    for (const Command command : {Command::Archiving, Command::Export}) {
        for (int run = -1; made && run < kArchivingRuns; ++run) {
            const Stillness stillness = MeasureStillness(game, size, command, true);
            made = stillness.archiving >= 0;
            if (run >= 0) {
                (command == Command::Archiving ? overArchive : exports)
                    .push_back(stillness.archiving);
            }
        }
    }
    const double diskWrites = made ? StillnessWhileTheDiskWrites(game + "plain", size) : 0;
    std::filesystem::remove_all(game);
    if (!made) {
        std::printf("archiving the %ju MiB savegame failed\n", size >> 20);
        return;
    }
    // What the machine itself allows, for comparison: the idle event loop alone, and while
    // another thread writes and flushes as much.
    std::printf("stillness of the idle event loop: %.1f ms alone (median of %d), %.1f ms while "
                "a plain thread writes and flushes %ju MiB\n",
                Median(idle), kArchivingRuns, diskWrites, size >> 20);
    PrintStillness("archiving", "", size, archiving);
    PrintStillness("archiving", " over an archive of the same name", size, overArchive);
    PrintStillness("exporting", " over the savegame", size, exports);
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
    int result = 0;
    {
        const BenchFolder bench;
        folder = &bench;
        result =
            bench::RunAndPrintRatios(argc, argv, {{"CopyFileBlocks64MiB", "PlainCopy64MiB", 1.05}});
    }
    ReportStillnessWhileArchiving();
    return result;
}
