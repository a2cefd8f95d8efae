// SPDX-License-Identifier: GPL-3.0-or-later
// The check of an archive folder of 10,000 archives, by the core alone and in its window with
// the progress shown, against the floor: the folder read with readdir and each file opened for
// its 77 bytes, in turns and compared by their fastest repetitions.
#include "core/archive_check.h"
#include "core/header.h"
#include "core/names.h"
#include "core/undo.h"
#include "ratio_report.h"
#include "toolkit/message_box.h"
#include "windows/tform5.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kArchives = 10'000;

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A savegame of the scene "Scène <i>" and the save number, with game data of `dataSize` bytes.
std::string Savegame(int i, std::uint16_t number, std::size_t dataSize) {
    std::string bytes(core::kHeaderSize, '\0');
    const std::string scene = "Sc\x8Ane " + std::to_string(i);
    bytes.replace(0, scene.size(), scene);
    bytes[core::kSaveNumberOffset] = static_cast<char>(number & 0xFF);
    bytes[core::kSaveNumberOffset + 1] = static_cast<char>(number >> 8);
    for (std::size_t k = 0; k < dataSize; ++k) {
        bytes += static_cast<char>((k * 131 + static_cast<std::size_t>(i)) & 0xFF);
    }
    return bytes;
}

// An archive folder of `kArchives` archives of varied sizes and distinct save numbers, and a
// few of each case the check finds, beside the undo record.
std::string MakeArchiveFolder() {
    std::string pattern = (std::filesystem::current_path() / "keldrun-bench-XXXXXX").string();
    const std::string folder = std::string(::mkdtemp(pattern.data())) + "/";
    for (int i = 0; i < kArchives; ++i) {
        const auto number = static_cast<std::uint16_t>(i * 6 + 1);
        Write(folder + "Sc\xC3\xA8ne " + std::to_string(i) + "." + core::SaveNumberText(number),
              Savegame(i, number, 200 + static_cast<std::size_t>(i) * 7919 % 8000));
    }
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        Write(folder + "Court " + n + ".002", "trop court");
        Write(folder + "Mal nomm\xC3\xA9 " + n + ".004", Savegame(i, 3, 5000));
        Write(folder + "Doublon " + n + ".007", Savegame(i, 7, 5000));
        Write(folder + "Copie " + n + ".013", Savegame(2, 13, 5000));
        Write(folder + "Notes " + n + ".txt", "mes archives");
    }
    std::filesystem::create_directories(folder + std::string(core::kUndoFolderName));
    Write(folder + std::string(core::kUndoFolderName) + "/releve", "Archivage");
    return folder;
}

std::string folder;

// The floor: every name of the folder, and the first 77 bytes of each file.
void OpenAndReadHeaders(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            state.SkipWithError("the archive folder cannot be read");
            break;
        }
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_type == DT_REG) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
        std::array<char, core::kHeaderSize> header{};
        for (const auto& name : names) {
            const int fd = ::open((folder + name).c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, header.data(), header.size()));
            ::close(fd);
        }
        benchmark::DoNotOptimize(header.data());
    }
}
BENCHMARK(OpenAndReadHeaders)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(11);

void CheckArchiveFolder(benchmark::State& state) {
    for (auto _ : state) {
        const auto check = core::CheckArchives(
            folder, [](core::ArchiveCheckRound, std::size_t, std::size_t) { return true; });
        if (!check || check->fileCount != kArchives + 25 || check->sameContent.size() != 1) {
            state.SkipWithError("the check did not find what the folder holds");
            break;
        }
    }
}
BENCHMARK(CheckArchiveFolder)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(11);

// As the user sees it once the window is open: the bar moves, the windows take their events,
// and the groups are laid out as text and shown.
void CheckInWindow(benchmark::State& state) {
    keldrun::TForm5 window;
    window.Check(folder);
    for (auto _ : state) {
        window.Check(folder);
        QCoreApplication::processEvents(); // and painted
    }
    if (!window.Memo1->toPlainText().contains(u"Copie 4.013")) {
        state.SkipWithError("the window does not show what the folder holds");
    }
}
BENCHMARK(CheckInWindow)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(11);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    toolkit::SetMessageResponder(
        [](const toolkit::MessageRequest&) { return toolkit::MessageResult::Ok; });
    folder = MakeArchiveFolder();
    const int result = bench::RunAndPrintRatios(argc, argv,
                                                {{"CheckArchiveFolder", "OpenAndReadHeaders", 1.5},
                                                 {"CheckInWindow", "OpenAndReadHeaders", 1.5}});
    std::filesystem::remove_all(folder);
    return result;
}
