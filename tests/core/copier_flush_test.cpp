// SPDX-License-Identifier: GPL-3.0-or-later
// The waits on the disk: the window keeps turning while a copy goes to the disk (and the target
// is replaced only once it is there), while a command frees a large file, and while two files
// are compared.
#include "core/copier.h"
#include "core/hooks.h"
#include "core/program_state.h"
#include "fs_faults.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace core;

namespace {

// A flush, or a deletion, that ends only once the window has turned while it ran. Should the
// window never turn, it gives up after a long while and says so.
class AwaitingTheWindow final : public ForwardingFileSystem {
public:
    explicit AwaitingTheWindow(FsOperation awaiting)
        : ForwardingFileSystem(PlatformFileSystem()), awaiting_(awaiting) {}

    int Flush(FileHandle file) override {
        Await(FsOperation::Flush);
        return inner_.Flush(file);
    }
    int Delete(const std::string& path) override {
        Await(FsOperation::Delete);
        return inner_.Delete(path);
    }
    // A turn of the window: what the yield hook does.
    void Turn() {
        const std::lock_guard lock(mutex_);
        if (waiting_) {
            ++turns_;
            turned_.notify_all();
        }
    }
    bool TurnedMeanwhile() {
        const std::lock_guard lock(mutex_);
        return turnedMeanwhile_;
    }

private:
    void Await(FsOperation operation) {
        if (operation != awaiting_) {
            return;
        }
        std::unique_lock lock(mutex_);
        waiting_ = true;
        turnedMeanwhile_ =
            turned_.wait_for(lock, std::chrono::seconds(10), [this] { return turns_ > 0; });
        waiting_ = false;
    }

    const FsOperation awaiting_;
    std::mutex mutex_;
    std::condition_variable turned_;
    bool waiting_ = false;
    int turns_ = 0;
    bool turnedMeanwhile_ = false;
};

std::size_t IndexOf(const std::vector<FsCall>& calls, FsOperation operation) {
    return static_cast<std::size_t>(
        std::find_if(calls.begin(), calls.end(),
                     [&](const FsCall& call) { return call.operation == operation; }) -
        calls.begin());
}

} // namespace

TEST(CopierFlushTest, TheWindowTurnsWhileTheCopyGoesToTheDiskAndOnlyThenReplacesTheTarget) {
    CopyState copying;
    TempFolder dir;
    dir.write("savegame.4", std::string(100000, 'n'));
    dir.write("Ville.007", "ancien");
    AwaitingTheWindow awaiting(FsOperation::Flush);
    FaultyFileSystem fs(awaiting);
    ScopedFileSystem installed(fs);
    SetYieldHook([&] { awaiting.Turn(); });

    EXPECT_EQ(CopyFileBlocks(dir.text() + "savegame.4", dir.text() + "Ville.007", 0, copying), 0);
    SetYieldHook(nullptr);

    EXPECT_TRUE(awaiting.TurnedMeanwhile());
    // The flush of the temporary copy ended before the copy was closed and moved over the
    // target.
    const auto& calls = fs.Calls();
    const std::size_t flush = IndexOf(calls, FsOperation::Flush);
    const std::size_t replace = IndexOf(calls, FsOperation::Replace);
    ASSERT_LT(replace, calls.size());
    ASSERT_LT(flush, replace);
    EXPECT_EQ(calls[flush].error, 0);
    EXPECT_EQ(calls[flush].path, calls[replace].path);
    const auto closed = std::find_if(
        calls.begin() + static_cast<std::ptrdiff_t>(flush), calls.end(), [&](const FsCall& call) {
            return call.operation == FsOperation::Close && call.path == calls[flush].path;
        });
    EXPECT_LT(closed - calls.begin(), static_cast<std::ptrdiff_t>(replace));
    std::ifstream copy(dir.path() / "Ville.007", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(copy), {}) == std::string(100000, 'n'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Replacing an archive leaves the old one in the undo record; the next command frees it, and
// freeing a large file takes the disk a while.
TEST(CopierFlushTest, TheWindowTurnsWhileACommandDeletesAFile) {
    CopyState copying;
    TempFolder dir;
    dir.write("garde-1", std::string(100000, 'g'));
    AwaitingTheWindow awaiting(FsOperation::Delete);
    ScopedFileSystem installed(awaiting);
    SetYieldHook([&] { awaiting.Turn(); });
    {
        const CopyRun run(copying);
        EXPECT_EQ(DeleteWhileYielding(dir.text() + "garde-1", copying), 0);
        EXPECT_TRUE(awaiting.TurnedMeanwhile());
        EXPECT_NE(DeleteWhileYielding(dir.text() + "absent", copying), 0); // the error comes back
    }
    SetYieldHook(nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "garde-1"));
}

TEST(CopierFlushTest, ComparingTwoFilesYieldsBeforeEachBlock) {
    TempFolder dir;
    const std::string bytes(10 * kReadBlockSize, 'c');
    dir.write("savegame.2", bytes);
    dir.write("Pont.002", bytes);
    dir.write("Autre.002", bytes.substr(1) + 'd');
    int turns = 0;
    SetYieldHook([&] { ++turns; });
    EXPECT_TRUE(SameBytes(dir.text() + "savegame.2", dir.text() + "Pont.002"));
    EXPECT_GE(turns, 10);
    EXPECT_FALSE(SameBytes(dir.text() + "savegame.2", dir.text() + "Autre.002"));
    SetYieldHook(nullptr);
}
