// SPDX-License-Identifier: GPL-3.0-or-later
// Renumbering under faults: the archive ends either as it was or fully renumbered, name and
// header together, and every renumbering that did not happen reports why.
#include "core/header.h"
#include "fs_faults.h"

#include "disk_contents.h"
#include "renumbered_text.h"
#include "savegame_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace core;

namespace {

// Both bytes of the number change (259 = 0x0103, 524 = 0x020C), so a half-written number
// shows.
constexpr std::uint16_t kOldNumber = 259;
constexpr std::uint16_t kNewNumber = 524;
const std::string kOldName = "Le pont.259";
const std::string kNewName = "Le pont.524";

const std::string kOldBytes = SavegameBytes("Le pont", kOldNumber,
                                            "donn\xE9"
                                            "es du jeu");
const std::string kNewBytes = SavegameBytes("Le pont", kNewNumber,
                                            "donn\xE9"
                                            "es du jeu");

// One renumbering of a fresh archive with `faults` injected.
struct Outcome {
    std::string result;
    std::string problem; // as ProblemOf says it
    std::vector<FsCall> calls;
    std::map<std::string, std::string> folder; // name -> bytes
};

Outcome Renumber(const std::vector<Fault>& faults, const std::string& bytes = kOldBytes) {
    TempFolder dir;
    dir.write(kOldName, bytes);
    FaultyFileSystem fs;
    for (const auto& fault : faults) {
        fs.Inject(fault);
    }
    Outcome run;
    {
        ScopedFileSystem installed(fs);
        const CopyState copying;
        const Renumbered renumbered = RenumberArchive(dir.text() + kOldName, kNewNumber, copying);
        run.result = renumbered.number;
        run.problem = ProblemOf(renumbered);
    }
    run.calls = fs.Calls();
    for (const auto& name : NamesIn(dir.path())) {
        run.folder[name] = Contents(dir.path() / name);
    }
    return run;
}

// A fault that strikes the call at `index` of a recorded run.
struct Candidate {
    std::string label;
    Fault fault;
    std::size_t index;
};

// Every fault that can strike one of the calls of a recorded run from `from` on: an error of
// every kind the operation meets and, for a write, one cut short. Each strikes once.
std::vector<Candidate> FaultsAlong(const std::vector<FsCall>& calls, std::size_t from) {
    std::vector<Candidate> candidates;
    std::map<FsOperation, int> seen;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const FsOperation operation = calls[i].operation;
        const int occurrence = seen[operation]++;
        const auto add = [&](const std::string& label, Fault fault) {
            fault.skip = occurrence;
            fault.times = 1;
            candidates.push_back({label + " at call " + std::to_string(i), fault, i});
        };
        if (i < from) {
            continue;
        }
        add("EIO", Fault::Error(operation, "", EIO));
        if (operation == FsOperation::RenameNoReplace) {
            add("name taken", Fault::Error(operation, "", kFileExistsError));
            add("name too long", Fault::Error(operation, "", ENAMETOOLONG));
        }
        if (operation == FsOperation::Write) {
            add("nothing written", Fault::ShortWrite("", 0));
            add("one byte written", Fault::ShortWrite("", 1));
        }
    }
    return candidates;
}

// Old name with old bytes, or new name with only bytes 75-76 changed; nothing else in the
// folder, every file closed, and a problem reported exactly when the archive kept its old
// number.
void ExpectOldOrNew(const Outcome& run) {
    const bool old = run.folder == std::map<std::string, std::string>{{kOldName, kOldBytes}};
    const bool renumbered = run.folder == std::map<std::string, std::string>{{kNewName, kNewBytes}};
    EXPECT_TRUE(old || renumbered) << "left: " << ::testing::PrintToString(run.folder);
    if (old) {
        EXPECT_EQ(run.result, "");
        EXPECT_NE(run.problem, "");
    }
    if (renumbered) {
        EXPECT_EQ(run.result, "524");
        EXPECT_EQ(run.problem, "");
    }
    int opened = 0, closed = 0;
    for (const auto& call : run.calls) {
        opened += call.operation == FsOperation::Open && call.error == 0;
        closed += call.operation == FsOperation::Close;
    }
    EXPECT_EQ(opened, closed);
}

} // namespace

TEST(RenumberingFaults, AnyTwoFaultsLeaveTheArchiveOldOrNew) {
    const Outcome clean = Renumber({});
    ASSERT_EQ(clean.folder, (std::map<std::string, std::string>{{kNewName, kNewBytes}}));
    ASSERT_GE(clean.calls.size(), 5u);

    int waysBack = 0; // pairs whose second fault strikes the putting back of the old number
    for (const auto& first : FaultsAlong(clean.calls, 0)) {
        SCOPED_TRACE(first.label);
        const Outcome once = Renumber({first.fault});
        ExpectOldOrNew(once);
        // The second fault strikes a later call of the run the first one changed, the way
        // back included.
        for (const auto& second : FaultsAlong(once.calls, first.index + 1)) {
            SCOPED_TRACE("then " + second.label);
            ExpectOldOrNew(Renumber({first.fault, second.fault}));
            waysBack += second.index >= clean.calls.size();
        }
    }
    EXPECT_GT(waysBack, 0);
}

TEST(RenumberingFaults, TheProblemFollowsTheError) {
    struct Case {
        const char* label;
        std::vector<Fault> faults;
        std::string problem;
        std::string left; // the bytes left under the old name
    };
    const Case cases[] = {
        {"name taken",
         {Fault::Error(FsOperation::RenameNoReplace, "", kFileExistsError)},
         "name taken " + kNewName,
         kOldBytes},
        {"name too long",
         {Fault::Error(FsOperation::RenameNoReplace, "", ENAMETOOLONG)},
         "not modified",
         kOldBytes},
        {"other volume",
         {Fault::Error(FsOperation::RenameNoReplace, "", EXDEV)},
         "not modified",
         kOldBytes},
        {"flush", {Fault::Error(FsOperation::Flush, "", EIO, 1)}, "not modified", kOldBytes},
        // The way back fails for good: the problem says what the archive now holds.
        {"rename, then no way back",
         {Fault::Error(FsOperation::RenameNoReplace, "", EXDEV),
          {FsOperation::Open, "", EACCES, std::nullopt, 1, -1}},
         "header left behind 524",
         kNewBytes},
        {"one byte of two, then no way back",
         {Fault::ShortWrite("", 1, 1), {FsOperation::Write, "", EIO, std::nullopt, 1, -1}},
         "header left behind 268", // 0x010C: the new low byte, the old high one
         SavegameBytes("Le pont", 0x010C,
                       "donn\xE9"
                       "es du jeu")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome run = Renumber(c.faults);
        EXPECT_EQ(run.result, "");
        EXPECT_EQ(run.problem, c.problem);
        EXPECT_EQ(run.folder, (std::map<std::string, std::string>{{kOldName, c.left}}));
    }
}

TEST(RenumberingFaults, AReadErrorIsAProblemButAShortHeaderIsNot) {
    const Outcome failed = Renumber({Fault::Error(FsOperation::Read, "", EIO)});
    EXPECT_EQ(failed.problem, "read failed " + std::to_string(EIO));
    EXPECT_EQ(failed.folder, (std::map<std::string, std::string>{{kOldName, kOldBytes}}));

    const Outcome shortHeader = Renumber({}, kOldBytes.substr(0, 76));
    EXPECT_EQ(shortHeader.problem, "");
    EXPECT_EQ(shortHeader.result, "");
    EXPECT_EQ(shortHeader.folder,
              (std::map<std::string, std::string>{{kOldName, kOldBytes.substr(0, 76)}}));
}

#ifndef _WIN32
TEST(RenumberingFaults, ANameTooLongForTheDiskIsNoNameTaken) {
    // 255 bytes is the longest name here: one more digit is too long.
    TempFolder dir;
    const std::string name = std::string(251, 'x') + ".003";
    dir.write(name, kOldBytes);
    const CopyState copying;
    const Renumbered renumbered = RenumberArchive(dir.text() + name, 1000, copying);
    EXPECT_EQ(renumbered.number, "");
    EXPECT_EQ(ProblemOf(renumbered), "not modified");
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{name});
    EXPECT_EQ(Contents(dir.path() / name), kOldBytes);
}
#endif
