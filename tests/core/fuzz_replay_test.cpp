// SPDX-License-Identifier: GPL-3.0-or-later
// Every seed input of the fuzz targets, and every input they once found failing, goes through
// the same property checks on each test run, so a fault found by fuzzing stays found.
#include "checks/checks.h"

#include "disk_contents.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

const std::filesystem::path kInputs = KELDRUN_FUZZ_INPUTS;

// The kept inputs of a target: its seed corpus, then its regressions (none is fine).
std::vector<std::filesystem::path> InputsOf(const std::string& target, const char* kind) {
    std::vector<std::filesystem::path> files;
    const auto folder = kInputs / kind / target;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

struct Target {
    const char* name;
    // The header check needs a folder of its own; the others ignore it.
    std::string (*check)(std::string_view input, const std::string& folder);
};

void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, KeptInputsKeepEveryProperty) {
    const auto& [target, check] = GetParam();
    const auto corpus = InputsOf(target, "corpus");
    EXPECT_FALSE(corpus.empty()) << "no seed corpus in " << kInputs / "corpus" / target;
    auto inputs = InputsOf(target, "regressions");
    inputs.insert(inputs.begin(), corpus.begin(), corpus.end());
    const TempFolder dir;
    for (const auto& file : inputs) {
        EXPECT_EQ(check(Contents(file), dir.text()), "") << file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzReplay,
    ::testing::Values(Target{"header", fuzz::CheckHeader},
                      Target{"names", [](std::string_view input,
                                         const std::string&) { return fuzz::CheckNames(input); }},
                      Target{"text", [](std::string_view input,
                                        const std::string&) { return fuzz::CheckText(input); }}),
    [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });
