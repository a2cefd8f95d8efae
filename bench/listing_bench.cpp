// Reading a large Archives folder: the folder listing alone, and the listing turned into
// archive entries. Prints the second against the first, measured in the same run.
#include "core/names.h"
#include "toolkit/directory_listing.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// The folder is made on the first call and shared by both cases through the static, so its 10,000
// files are written once.
const std::string& ArchiveFolder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keldrun-bench-XXXXXX").string();
        const std::string path = ::mkdtemp(pattern.data());
        for (int i = 0; i < 10'000; ++i) {
            // 7919 shares no factor with 10,000, so the names are all distinct but created out of
            // order: i = 1 gives 7919, i = 2 gives 5838. Each temporary stream leaves an empty
            // file.
            std::ofstream(path + "/Sc\xC3\xA8ne " + std::to_string(i * 7919 % 10'000) + "." +
                          core::SaveNumberText(static_cast<std::uint16_t>(i % 1000)));
        }
        return path + "/";
    }();
    return folder;
}

void ListingAlone(benchmark::State& state) {
    toolkit::DirectoryListing listing;
    // Set before the loop, so that making the folder on first use stays out of the timing.
    listing.setFolder(ArchiveFolder());
    for (auto _ : state) {
        listing.reread();
        benchmark::DoNotOptimize(listing.items().data());
    }
}
BENCHMARK(ListingAlone)->Unit(benchmark::kMillisecond);

void ListingToEntries(benchmark::State& state) {
    toolkit::DirectoryListing listing;
    listing.setFolder(ArchiveFolder());
    std::vector<std::string> entries;
    for (auto _ : state) {
        listing.reread();
        // Clearing keeps the vector's capacity, so later iterations time the conversion without
        // regrowing it.
        entries.clear();
        for (const auto& name : listing.items()) {
            entries.push_back(core::ArchiveEntryFromFileName(name));
        }
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(ListingToEntries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a filter ran neither case, this call itself makes the folder before removing it.
    std::filesystem::remove_all(ArchiveFolder());
    return 0;
}
