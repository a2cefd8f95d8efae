// The copier against a plain loop of the same block size that also puts its copy on the disk,
// on a 64 MiB file; and reading the headers of a full game folder.
#include "core/copier.h"
#include "core/header.h"
#include "core/names.h"
#include "ratio_report.h"
#include "toolkit/message_box.h"

#include <QApplication>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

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
    for (auto _ : state) {
        if (core::CopyFileBlocks(folder->path() + "savegame.0", folder->path() + "Copie.001", 0) !=
            0) {
            state.SkipWithError("the copy failed");
        }
    }
}
BENCHMARK(CopyFileBlocks64MiB)->Unit(benchmark::kMillisecond)->Iterations(8);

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
BENCHMARK(PlainCopy64MiB)->Unit(benchmark::kMillisecond)->Iterations(8);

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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv); // the copier yields to a real event loop, as in the program
    toolkit::InstallCoreHooks();
    const BenchFolder bench;
    folder = &bench;
    return bench::RunAndPrintRatios(argc, argv, {{"CopyFileBlocks64MiB", "PlainCopy64MiB", 1.15}});
}
