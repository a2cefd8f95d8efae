// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/content.h"
#include "core/copier.h"
#include "core/hooks.h"
#include "core/program_state.h"
#include "fs_faults.h"

#include "platform_errors.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using namespace core;

namespace {

// A source and a target folder, a count of the yields, and the copier's view of the disk.
class CopierTest : public ::testing::Test {
protected:
    // The hook refers to this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    void SetUp() override {
        SetYieldHook([this] { ++yields; });
    }
    void TearDown() override { SetYieldHook(nullptr); }

    // Contents of `size` bytes; compared with EXPECT_TRUE, as a failure would print them all.
    static std::string Bytes(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // i * 7 alone repeats every 256 bytes, which would make all blocks of 8192 alike;
            // adding the block number tells them apart. Byte 0 is 0 and byte 8192 is 1, so a block
            // lost, doubled or misplaced shows up.
            bytes[i] = static_cast<char>(i * 7 + i / 8192);
        }
        return bytes;
    }
    // A file that cannot be opened reads as empty here; whether it exists is for Names() to tell.
    std::string Contents(const std::string& name) const {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists whatever is in the folder, so a temporary copy left behind shows up as an extra name.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // Every file the copier opened or created was closed again.
    static void ExpectAllClosed(const FaultyFileSystem& fs) {
        int opened = 0, closed = 0;
        for (const auto& call : fs.Calls()) {
            // Only an open that succeeded leaves something to close. Closes are counted whatever
            // they returned, so one made to fail still counts as made.
            opened +=
                (call.operation == FsOperation::Open || call.operation == FsOperation::CreateNew) &&
                call.error == 0;
            closed += call.operation == FsOperation::Close;
        }
        EXPECT_EQ(opened, closed);
    }

    // Counts the reads; they are made on the copier's own thread.
    struct ReadCounter final : ForwardingFileSystem {
        ReadCounter() : ForwardingFileSystem(PlatformFileSystem()) {}
        Transfer Read(FileHandle f, void* b, std::size_t n) override {
            ++reads;
            return inner_.Read(f, b, n);
        }
        int reads = 0;
    };

    TempFolder dir;
    CopyState copying;
    int yields = 0;
};

} // namespace

TEST_F(CopierTest, CopiesInBlocksWithAYieldBeforeEach) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> reads;
    };
    // The last read of each case returns 0 and marks the end of the file: 20000 bytes are 8192 +
    // 8192 + 3616, then 0. At 16384 the last block is full, so only that extra read finds the end;
    // an empty file has nothing but that read.
    const Case cases[] = {
        {0, {0}},
        {20000, {8192, 8192, 3616, 0}},
        {16384, {8192, 8192, 0}},
        {1, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        dir.write("savegame.4", Bytes(c.size));
        ReadCounter counter;
        FaultyFileSystem fs(counter);
        // Declared last and so destroyed first, while the two file systems it relies on still
        // exist.
        ScopedFileSystem installed(fs);
        // The reads done at each yield: one yield before every block, and then only the
        // turns of the window while the copy goes to the disk.
        std::vector<int> readsAtYield;
        // Takes the place of the hook from SetUp. It refers to variables of this pass, so nothing
        // may yield between the end of one pass and the next SetYieldHook.
        SetYieldHook([&] { readsAtYield.push_back(counter.reads); });
        EXPECT_EQ(CopyFileBlocks(dir.text() + "savegame.4", dir.text() + "Ville.007", 0, copying),
                  0);
        EXPECT_EQ(fs.Moved(FsOperation::Read), c.reads);
        const int blocks = static_cast<int>(c.reads.size());
        ASSERT_GE(readsAtYield.size(), c.reads.size());
        for (int i = 0; i < static_cast<int>(readsAtYield.size()); ++i) {
            // For 20000 bytes there are four reads, so the yields must see 0, 1, 2, 3 and then 4
            // however often the window still turns. A yield missing before a block would make the
            // count jump.
            EXPECT_EQ(readsAtYield[i], std::min(i, blocks));
        }
        EXPECT_TRUE(Contents("Ville.007") == Bytes(c.size));
        ExpectAllClosed(fs);
        // Takes the target away so that the next size also starts without one; what remains must
        // be the source alone.
        std::filesystem::remove(dir.path() / "Ville.007");
        EXPECT_EQ(Names(), std::set<std::string>{"savegame.4"});
    }
    EXPECT_FALSE(copying.CopyErrorFlag);
}

TEST_F(CopierTest, ReplacesTheTargetAndMakesItAnOrdinaryFile) {
    dir.write("savegame.4", Bytes(100));
    dir.write("SAVEGAME.0", Bytes(50000)); // the same slot in another A-Z case
    using std::filesystem::perms;
    // The source is made read-only to show that the target gets the attributes passed in the call,
    // not those of its source.
    std::filesystem::permissions(dir.path() / "savegame.4", perms::owner_read);
    EXPECT_EQ(CopyFileBlocks(dir.text() + "savegame.4", dir.text() + "savegame.0", 0, copying), 0);
    EXPECT_EQ(Names().size(), 2u); // one file for the slot
    EXPECT_TRUE(Contents("savegame.0") == Bytes(100));
    // A value other than the expected ones, so that a call that leaves it untouched does not pass
    // for a right answer.
    unsigned attributes = 99;
    EXPECT_EQ(Fs().GetAttributes(dir.text() + "savegame.0", attributes), 0);
    EXPECT_EQ(Compared(attributes), 0u);

    EXPECT_EQ(CopyFileBlocks(dir.text() + "savegame.4", dir.text() + "Ville.007",
                             kAttributeReadOnly, copying),
              0);
    EXPECT_EQ(Fs().GetAttributes(dir.text() + "Ville.007", attributes), 0);
    EXPECT_EQ(Compared(attributes), kAttributeReadOnly);
}

// For the user's copies a missing source is not an error code: the call returns 0 and only
// CopyErrorFlag tells. The second call has no existing target, and must not create one.
TEST_F(CopierTest, AMissingSourceIsFlaggedAndTouchesNoTarget) {
    dir.write("Ville.007", "ancien");
    EXPECT_EQ(CopyFileBlocks(dir.text() + "savegame.4", dir.text() + "Ville.007", 0, copying), 0);
    EXPECT_TRUE(copying.CopyErrorFlag);
    EXPECT_EQ(CopyFileBlocks(dir.text() + "savegame.4", dir.text() + "Neuf.008", 0, copying), 0);
    EXPECT_EQ(Names(), std::set<std::string>{"Ville.007"});
    EXPECT_EQ(Contents("Ville.007"), "ancien");
    // The copier gave up before the first block, so it never came to a yield.
    EXPECT_EQ(yields, 0);
}

// The program's own copies keep out of the user's flag: one set before fails none of them, and
// a source that cannot be opened is an error of its own.
TEST_F(CopierTest, AWholeFileCopyNeitherReadsNorSetsTheFlag) {
    dir.write("savegame.4", "nouveau");
    // The second pass starts with the flag set and with the target of the first already there, so
    // it covers a replacement as well.
    for (const bool flagged : {false, true}) {
        copying.CopyErrorFlag = flagged;
        EXPECT_EQ(CopyWholeFile(dir.text() + "savegame.4", dir.text() + "Ville.007",
                                CopyPlacement::ReplaceEveryCase, copying),
                  0);
        EXPECT_EQ(Contents("Ville.007"), "nouveau");
        EXPECT_EQ(CopyWholeFile(dir.text() + "absent.4", dir.text() + "Neuf.008",
                                CopyPlacement::NewName, copying),
                  kNotFound);
        EXPECT_EQ(copying.CopyErrorFlag, flagged);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"savegame.4", "Ville.007"}));
}

// Each case breaks one step of the copy. The faults on the writing side name the folder, since the
// bytes go first to a temporary file there and not to the target itself.
TEST_F(CopierTest, EveryFailureLeavesTheOldTargetAndNothingElse) {
    const std::string source = dir.text() + "savegame.4";
    const std::string target = dir.text() + "Ville.007";
    struct Case {
        const char* label;
        std::string target;
        std::optional<Fault> fault;
        int error;
    };
    const Case cases[] = {
        {"folder missing", dir.text() + "Absent/Ville.007", std::nullopt, kFolderMissing},
        {"name refused", dir.text() + "Vi?le.007", std::nullopt, kInvalidNameError},
        {"read error", target, Fault::Error(FsOperation::Read, source, EIO), EIO},
        {"write error", target, Fault::Error(FsOperation::Write, dir.text(), ENOSPC), ENOSPC},
        {"write cut short", target, Fault::ShortWrite(dir.text(), 100), kDiskFullError},
        {"nothing written", target, Fault::ShortWrite(dir.text(), 0), kDiskFullError},
        {"flush", target, Fault::Error(FsOperation::Flush, dir.text(), EIO), EIO},
        {"close", target, Fault::Error(FsOperation::Close, dir.text(), EIO), EIO},
        {"move", target, Fault::Error(FsOperation::Replace, dir.text(), EXDEV), EXDEV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both files are written anew, so each case starts from the same folder whatever the one
        // before did.
        dir.write("savegame.4", Bytes(20000));
        dir.write("Ville.007", "ancien");
        FaultyFileSystem fs;
        if (c.fault) {
            Fault fault = *c.fault;
            // Reads and short writes let the first block through and fail on the second, when part
            // of the temporary copy is already written and has to be removed. The other faults
            // strike at the first call of their kind.
            fault.skip = fault.operation == FsOperation::Read || fault.shortWrite ? 1 : 0;
            fs.Inject(fault);
        }
        ScopedFileSystem installed(fs);
        EXPECT_EQ(CopyFileBlocks(source, c.target, 0, copying), c.error);
        // Names() lists folders too, so this also shows that the missing target folder was not
        // created along the way.
        EXPECT_EQ(Names(), (std::set<std::string>{"Ville.007", "savegame.4"}));
        EXPECT_EQ(Contents("Ville.007"), "ancien");
        EXPECT_TRUE(Contents("savegame.4") == Bytes(20000));
        ExpectAllClosed(fs);
    }

    // A read-only target resists its replacement.
    std::filesystem::permissions(dir.path() / "Ville.007", std::filesystem::perms::owner_read);
    // The loop's faulty file system is gone by now, so nothing is injected. On POSIX a rename over
    // a read-only file would succeed, as only the folder's permissions count; the refusal has to
    // come from the program itself.
    EXPECT_EQ(CopyFileBlocks(source, target, 0, copying), kAccessDenied);
    EXPECT_EQ(Contents("Ville.007"), "ancien");
    EXPECT_EQ(Names(), (std::set<std::string>{"Ville.007", "savegame.4"}));
    // All these failures came back as return values; the flag is kept for a source that cannot be
    // opened.
    EXPECT_FALSE(copying.CopyErrorFlag);
}

// The target's folder is synced after the move; when that fails the new bytes are in place, but
// the copy says it failed.
TEST_F(CopierTest, AFailedFolderSyncIsReportedWithTheNewBytesInPlace) {
    dir.write("savegame.4", Bytes(20000));
    dir.write("Ville.007", "ancien");
    FaultyFileSystem fs;
    fs.Inject(Fault::Error(FsOperation::SyncFolder, dir.text(), EIO));
    ScopedFileSystem installed(fs);
    // An error from the copier is thus no proof that the old target is still there: this one comes
    // after the move.
    EXPECT_EQ(CopyFileBlocks(dir.text() + "savegame.4", dir.text() + "Ville.007", 0, copying), EIO);
    EXPECT_TRUE(Contents("Ville.007") == Bytes(20000));
    EXPECT_EQ(Names(), (std::set<std::string>{"Ville.007", "savegame.4"}));
    ExpectAllClosed(fs);
    // The last call: after the move, on the target's folder.
    ASSERT_FALSE(fs.Calls().empty());
    EXPECT_EQ(fs.Calls().back().operation, FsOperation::SyncFolder);
    EXPECT_EQ(fs.Calls().back().path, dir.text());
}

// Copies made together: a failure of one, at any step, is its own, its target left as it was;
// one left before its placing is that one alone, a stop leaves it and the ones after untried;
// nothing else stays beside the targets.
TEST_F(CopierTest, CopiesMadeTogetherFailAndStopOneByOne) {
    std::filesystem::create_directory(dir.path() / "parties");
    const std::string from = dir.text() + "parties" + dir.text().back();
    const std::vector<std::string> targets = {"Ville.007", "Pont.008", "Tour.009"};
    const auto bytesOf = [](std::size_t i) { return Bytes(20000 + i); }; // three writes each
    // The copies asked about before they take their target's place: the ones whose bytes are
    // on the disk, up to a stop.
    using Asked = std::vector<std::size_t>;
    struct Case {
        const char* label;
        std::optional<Fault> fault; // on the second copy
        int error;
        Asked asked;
        std::size_t stop = 3;  // the copy the run stops at
        std::size_t leave = 3; // the copy left
    };
    const Case cases[] = {
        {"all copied", std::nullopt, 0, {0, 1, 2}},
        {"source missing", std::nullopt, kNotFound, {0, 2}},
        {"read error", Fault::Error(FsOperation::Read, from + "savegame.1", EIO), EIO, {0, 2}},
        {"write error",
         Fault{FsOperation::Write, dir.text(), ENOSPC, std::nullopt, 3, 1},
         ENOSPC,
         {0, 2}},
        {"flush", Fault{FsOperation::Flush, dir.text(), EIO, std::nullopt, 1, 1}, EIO, {0, 2}},
        {"close", Fault{FsOperation::Close, dir.text(), EIO, std::nullopt, 1, 1}, EIO, {0, 1, 2}},
        {"move",
         Fault{FsOperation::Replace, dir.text(), EXDEV, std::nullopt, 1, 1},
         EXDEV,
         {0, 1, 2}},
        {"stopped", std::nullopt, 0, {0, 1}, 1},
        {"one left", std::nullopt, 0, {0, 1, 2}, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<RunCopy> copies;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            dir.write("parties/savegame." + std::to_string(i), bytesOf(i));
            dir.write(targets[i], "ancien");
            copies.push_back({from + "savegame." + std::to_string(i), dir.text() + targets[i]});
        }
        if (c.error == kNotFound) {
            std::filesystem::remove(dir.path() / "parties" / "savegame.1");
        }
        FaultyFileSystem fs;
        if (c.fault) {
            fs.Inject(*c.fault);
        }
        std::vector<std::size_t> asked;
        {
            ScopedFileSystem installed(fs);
            CopyWholeFiles(copies, CopyPlacement::ReplaceEveryCase, copying, [&](std::size_t i) {
                asked.push_back(i);
                return i == c.stop ? Placing::Stop
                                   : (i == c.leave ? Placing::Leave : Placing::Place);
            });
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            SCOPED_TRACE(targets[i]);
            const bool failed = i == 1 && c.error != 0;
            const bool untried = i >= c.stop || i == c.leave;
            EXPECT_EQ(copies[i].error, failed ? c.error : 0);
            EXPECT_EQ(copies[i].placed, !failed && !untried);
            if (copies[i].placed) {
                EXPECT_TRUE(Contents(targets[i]) == bytesOf(i));
                EXPECT_EQ(copies[i].written, ContentOf(dir.text() + targets[i]));
            } else {
                EXPECT_EQ(Contents(targets[i]), "ancien");
            }
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Names(), (std::set<std::string>{"parties", "Pont.008", "Tour.009", "Ville.007"}));
        EXPECT_FALSE(copying.CopyErrorFlag);
        ExpectAllClosed(fs);
    }
}

TEST_F(CopierTest, ContentsCompareByteForByte) {
    dir.write("a", Bytes(20000));
    dir.write("b", Bytes(20000));
    std::string changed = Bytes(20000);
    changed[19999] ^= 1;
    dir.write("c", changed);
    dir.write("d", Bytes(19999));
    EXPECT_TRUE(SameBytes(dir.text() + "a", dir.text() + "b"));
    EXPECT_FALSE(SameBytes(dir.text() + "a", dir.text() + "c"));
    EXPECT_FALSE(SameBytes(dir.text() + "a", dir.text() + "d"));
    EXPECT_FALSE(SameBytes(dir.text() + "a", dir.text() + "absent"));
}

// Bytes set apart across the end of a block: a change in them alone keeps the files alike, one
// beside them does not.
TEST_F(CopierTest, BytesSetApartMayDifferAlone) {
    const ByteRange apart{kCopyBlockSize - 2, 4};
    const struct {
        const char* what;
        std::vector<std::int64_t> changed; // the bytes of the second file made other
        Likeness likeness;
    } cases[] = {
        {"none", {}, Likeness::Same},
        {"the first set apart", {kCopyBlockSize - 2}, Likeness::SameButSetApart},
        {"two set apart, one per block",
         {kCopyBlockSize - 1, kCopyBlockSize + 1},
         Likeness::SameButSetApart},
        {"the one before", {kCopyBlockSize - 3}, Likeness::Different},
        {"the one after", {kCopyBlockSize + 2}, Likeness::Different},
        {"one set apart and the last", {kCopyBlockSize, 19999}, Likeness::Different},
    };
    dir.write("a", Bytes(20000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string changed = Bytes(20000);
        for (const std::int64_t at : c.changed) {
            changed[static_cast<std::size_t>(at)] ^= 1;
        }
        dir.write("b", changed);
        EXPECT_EQ(CompareBytes(dir.text() + "a", dir.text() + "b", apart), c.likeness);
    }
    dir.write("b", Bytes(19999));
    EXPECT_EQ(CompareBytes(dir.text() + "a", dir.text() + "b", apart), Likeness::Different);
    EXPECT_EQ(CompareBytes(dir.text() + "a", dir.text() + "absent", apart), Likeness::Unread);
}

#ifndef _WIN32
TEST_F(CopierTest, AFullDiskLeavesTheOldTarget) {
    // Files may not grow beyond 64 KiB: the write then fails with EFBIG.
    dir.write("savegame.4", Bytes(200000));
    dir.write("Ville.007", Bytes(30000));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result =
        CopyFileBlocks(dir.text() + "savegame.4", dir.text() + "Ville.007", 0, copying);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, EFBIG);
    EXPECT_TRUE(Contents("Ville.007") == Bytes(30000));
    EXPECT_EQ(Names(), (std::set<std::string>{"Ville.007", "savegame.4"}));
}
#endif
