// SPDX-License-Identifier: GPL-3.0-or-later
// Renumbering 10,000 archives with its undo recorded, and the undo, against the floor: a plain
// loop that gives each archive that changes its new name and its two save-number bytes, one
// fsync per file and one of the folder. Once where every archive changes, once where 8 do. Each
// case also gives the longest stretch in which the core did not yield to the window.
#include "core/fs.h"
#include "core/header.h"
#include "core/hooks.h"
#include "core/names.h"
#include "core/program_state.h"
#include "core/renumbering.h"
#include "core/undo.h"
#include "ratio_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kArchives = 10'000;
constexpr int kFewChange = 8;

std::string game;
std::string archives;
core::ProgramState program;

// An archive of the scene "Scene <i>" with its save number, and some game data.
std::string Archive(int i, std::uint16_t number) {
    std::string bytes(core::kHeaderSize, '\0');
    const std::string scene = "Scene " + std::to_string(i);
    bytes.replace(0, scene.size(), scene);
    bytes[core::kSaveNumberOffset] = static_cast<char>(number & 0xFF);
    bytes[core::kSaveNumberOffset + 1] = static_cast<char>(number >> 8);
    bytes.append(2000 + static_cast<std::size_t>(i) * 7919 % 6000, static_cast<char>(i));
    return bytes;
}

std::string Name(int i, std::uint16_t number) {
    return "Scene " + std::to_string(i) + "." + core::SaveNumberText(number);
}

// Archive i holds number i + 1, but for `few` of them spread over the list, which hold
// 20,000 + i: numbered in list order, every archive keeps its number but those.
std::uint16_t NumberOf(int i, bool few) {
    const bool moved = few && i % (kArchives / kFewChange) == 0;
    return static_cast<std::uint16_t>(moved ? 20'000 + i : 1 + i);
}

void Lay(bool few) {
    std::filesystem::remove_all(archives);
    std::filesystem::create_directories(archives);
    for (int i = 0; i < kArchives; ++i) {
        const auto number = NumberOf(i, few);
        std::ofstream(archives + Name(i, number), std::ios::binary) << Archive(i, number);
    }
    ::sync();
}

// The run the window asks for: every archive in list order, numbered from 1; where all change,
// each gets the number of the next one.
std::vector<core::ArchiveRenumbering> Run(bool few) {
    std::vector<core::ArchiveRenumbering> run;
    for (int i = 0; i < kArchives; ++i) {
        run.push_back({Name(i, NumberOf(i, few)), static_cast<std::uint16_t>(few ? 1 + i : 2 + i)});
    }
    return run;
}

void TurnIfMeasuring();

void Fail(benchmark::State& state, const char* why) {
    state.SkipWithError(why);
}

// The floor, in either direction: rename, two bytes, fsync, for each archive that changes.
bool Floor(bool few, bool back, bool listFolder) {
    if (listFolder) {
        DIR* dir = ::opendir(archives.c_str());
        int names = 0;
        while (dir != nullptr && ::readdir(dir) != nullptr) {
            ++names;
        }
        if (dir != nullptr) {
            ::closedir(dir);
        }
        benchmark::DoNotOptimize(names);
    }
    const auto run = Run(few);
    for (const auto& archive : run) {
        const std::string before = archives + archive.fileName;
        const std::string after =
            archives +
            core::WithExtension(archive.fileName, core::SaveNumberText(archive.saveNumber));
        if (before == after) {
            continue;
        }
        const std::string& from = back ? after : before;
        const std::string& to = back ? before : after;
        const std::uint16_t number =
            back ? static_cast<std::uint16_t>(std::stoi(from.substr(from.size() - 3)))
                 : archive.saveNumber;
        if (::rename(from.c_str(), to.c_str()) != 0) {
            return false;
        }
        const int fd = ::open(to.c_str(), O_RDWR | O_CLOEXEC);
        const unsigned char bytes[2] = {static_cast<unsigned char>(number & 0xFF),
                                        static_cast<unsigned char>(number >> 8)};
        const bool written =
            fd >= 0 && ::pwrite(fd, bytes, 2, core::kSaveNumberOffset) == 2 && ::fsync(fd) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!written) {
            return false;
        }
    }
    const int dir = ::open(archives.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) {
        ::close(dir);
    }
    return synced;
}

bool Renumber(bool few) {
    const core::HeldListing held(core::Fs(), archives); // as the window holds it
    core::UndoRecording recording(program, core::UndoCommand::Reindexing);
    bool fine = true;
    const auto outcome = core::RenumberArchives(
        archives, Run(few), recording, program, [&fine](const core::RenumberingStep& step) {
            fine = fine && step.renumbered.problem == core::Renumbered::Problem::None;
            TurnIfMeasuring();
        });
    recording.Finish();
    return fine && outcome.obstacles.empty() && outcome.notices.empty() &&
           recording.TakeNotices().empty();
}

bool Undo() {
    const core::CopyRun run(program); // as the window holds the commands back
    const auto done = core::TakeBack(program, [](std::size_t, std::size_t) { TurnIfMeasuring(); });
    return done.leftAlone.empty();
}

using Clock = std::chrono::steady_clock;

// The longest time the window would go without a turn: between two yields of the core, or
// from the start or to the end of the work.
// The window also turns at each step the core reports.
class Stretches;
Stretches* measuring = nullptr;

class Stretches {
public:
    Stretches() {
        measuring = this;
        core::SetYieldHook([this] { Turn(); });
    }
    ~Stretches() {
        core::SetYieldHook({});
        measuring = nullptr;
    }
    Stretches(const Stretches&) = delete;
    Stretches& operator=(const Stretches&) = delete;
    void Turn() {
        const auto now = Clock::now();
        longest_ =
            std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    double Longest() {
        Turn();
        return longest_;
    }

private:
    Clock::time_point last_ = Clock::now();
    double longest_ = 0;
};

void TurnIfMeasuring() {
    if (measuring != nullptr) {
        measuring->Turn();
    }
}

// Each iteration times one way and puts the folder back the other way, untimed. The undo's
// cases go the untimed way once first, so that there is something to take back.
template <typename Timed, typename Untimed>
void Alternate(benchmark::State& state, bool few, Timed timed, Untimed untimed,
               bool untimedFirst = false) {
    Lay(few);
    if (untimedFirst && !untimed()) {
        Fail(state, "the archives were not renumbered");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        bool fine = false;
        {
            Stretches stretches;
            fine = timed();
            longest = std::max(longest, stretches.Longest());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!fine || !untimed()) {
            Fail(state, "the archives were not renumbered, or not put back");
            break;
        }
    }
    state.counters["longest_stretch_ms"] = longest;
}

void FloorAll(benchmark::State& state) {
    Alternate(
        state, false, [] { return Floor(false, false, false); },
        [] { return Floor(false, true, false); });
}
void RenumberAll(benchmark::State& state) {
    Alternate(
        state, false, [] { return Renumber(false); }, [] { return Undo(); });
}
void UndoAll(benchmark::State& state) {
    Alternate(
        state, false, [] { return Undo(); }, [] { return Renumber(false); }, true);
}
void FloorFew(benchmark::State& state) {
    Alternate(
        state, true, [] { return Floor(true, false, true); },
        [] { return Floor(true, true, false); });
}
void RenumberFew(benchmark::State& state) {
    Alternate(
        state, true, [] { return Renumber(true); }, [] { return Undo(); });
}
void UndoFew(benchmark::State& state) {
    Alternate(
        state, true, [] { return Undo(); }, [] { return Renumber(true); }, true);
}

// Every case lays its own folder; a few repetitions, each of one renumbering of 10,000.
#define RENUMBER_BENCH(name)                                                                       \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3)
RENUMBER_BENCH(FloorAll);
RENUMBER_BENCH(RenumberAll);
RENUMBER_BENCH(UndoAll);
RENUMBER_BENCH(FloorFew);
RENUMBER_BENCH(RenumberFew);
RENUMBER_BENCH(UndoFew);

} // namespace

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::current_path() / "keldrun-bench-XXXXXX").string();
    game = std::string(::mkdtemp(pattern.data())) + "/";
    archives = game + "Archives/";
    program.ProgramFolder = game;
    program.ArchiveFolder = archives;
    const int result = bench::RunAndPrintRatios(argc, argv,
                                                {{"RenumberAll", "FloorAll", 1.5},
                                                 {"UndoAll", "FloorAll", 1.5},
                                                 {"RenumberFew", "FloorFew", 1.5},
                                                 {"UndoFew", "FloorFew", 1.5}});
    std::filesystem::remove_all(game);
    return result;
}
