// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text.h"
#include "core/trash.h"
#include "fs_faults.h"

#include "disk_contents.h"
#ifndef _WIN32
#include "memory_disk.h"
#endif
#include "platform_errors.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace core;
namespace fs = std::filesystem;

namespace {

#ifndef _WIN32

// Program text of a path the test made: its bytes on disk read as UTF-8.
std::string Text(const fs::path& path) {
    return AnsiFromUtf8(path.string());
}

// Sets or clears an environment variable for a while.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    ~ScopedVariable() { Set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

// A home and a data folder of their own, and a game folder beside them on the same disk.
struct Sandbox {
    TempFolder root;
    fs::path data = root.path() / "share";
    fs::path game = root.path() / "jeu";
    ScopedVariable home{"HOME", (root.path() / "maison").string()};
    ScopedVariable xdg{"XDG_DATA_HOME", data.string()};
    Sandbox() {
        fs::create_directories(data);
        fs::create_directories(game);
    }
    fs::path files() const { return data / "Trash" / "files"; }
    fs::path info() const { return data / "Trash" / "info"; }
    // A file in the game folder, and its path as program text.
    std::string savegame(const std::string& name, const std::string& bytes) const {
        std::ofstream(game / name, std::ios::binary) << bytes;
        return Text(game / name);
    }
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The time a note's DeletionDate names, read as local time.
std::time_t DeletionTime(const std::string& line) {
    std::tm local{};
    const char* rest = ::strptime(line.c_str(), "DeletionDate=%Y-%m-%dT%H:%M:%S", &local);
    if (rest == nullptr || *rest != '\0') {
        return -1;
    }
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// A time zone far from UTC, so that a date written in UTC is seen.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : variable_("TZ", zone) { ::tzset(); }

private:
    struct ReadAgain {
        ~ReadAgain() { ::tzset(); }
    } readAgain_; // last to go, once TZ is back as it was
    ScopedVariable variable_;
};

TEST(Trash, TakesAFileAsIfAnotherHadBeenDeletedAndGivesItBack) {
    const Sandbox box;
    const ScopedTimeZone zone("KLD-5");
    const fs::path place = box.game / "Jeux d'\xC3\xA9t\xC3\xA9"; // UTF-8 on disk
    fs::create_directories(place);
    const fs::path kept = box.root.path() / "Archives" / ".annulation" / "garde-3";
    fs::create_directories(kept.parent_path());
    std::ofstream(kept, std::ios::binary) << "vieux octets";
    const std::string original = Text(box.game) + "/Jeux d'\xE9t\xE9/savegame.0";

    const auto trashed = MoveToDesktopTrash(Text(kept), original);
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(trashed);
    EXPECT_EQ(*trashed, Text(box.files() / "savegame.0"));
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(Contents(box.files() / "savegame.0"), "vieux octets");
    const auto note = LinesOf(Contents(box.info() / "savegame.0.trashinfo"));
    ASSERT_EQ(note.size(), 3u);
    EXPECT_EQ(note[0], "[Trash Info]");
    EXPECT_EQ(note[1], "Path=" + box.game.string() + "/Jeux%20d%27%C3%A9t%C3%A9/savegame.0");
    EXPECT_LE(std::abs(now - DeletionTime(note[2])), 5) << note[2];
    for (const auto& folder : {box.data / "Trash", box.files(), box.info()}) {
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
            << folder;
    }
    EXPECT_TRUE(IsInTrash(*trashed, original));

    EXPECT_EQ(TakeFromTrash(*trashed, original), 0);
    EXPECT_EQ(Contents(place / "savegame.0"), "vieux octets");
    EXPECT_TRUE(NamesIn(box.files()).empty());
    EXPECT_TRUE(NamesIn(box.info()).empty());
    EXPECT_FALSE(IsInTrash(*trashed, original));
}

// A name taken in the trash, by a note or by a file left there without one, is passed over.
TEST(Trash, FilesOfOneNameGetNamesOfTheirOwn) {
    const Sandbox box;
    const std::string original = Text(box.game / "savegame.0");
    std::vector<std::string> trashed;
    for (const std::string bytes : {"un", "deux", "trois"}) {
        if (bytes == "trois") {
            fs::create_directories(box.files());
            std::ofstream(box.files() / "savegame.0.3") << "sans note";
        }
        const auto answer = MoveToDesktopTrash(box.savegame("savegame.0", bytes), original);
        ASSERT_TRUE(answer) << bytes;
        EXPECT_EQ(Contents(*answer), bytes);
        trashed.push_back(*answer);
    }
    const std::string files = Text(box.files()) + '/';
    EXPECT_EQ(trashed, (std::vector<std::string>{files + "savegame.0", files + "savegame.0.2",
                                                 files + "savegame.0.4"}));
    EXPECT_EQ(NamesIn(box.info()),
              (std::set<std::string>{"savegame.0.trashinfo", "savegame.0.2.trashinfo",
                                     "savegame.0.4.trashinfo"}));
    EXPECT_EQ(Contents(box.files() / "savegame.0.3"), "sans note");
    for (const auto& path : trashed) {
        EXPECT_TRUE(IsInTrash(path, original)) << path;
    }
}

enum class NoTrash { NoDataFolder, RelativeDataFolder, NoHome, FileAsTrash, LinkAsTrash };

std::string NoTrashName(const testing::TestParamInfo<NoTrash>& info) {
    constexpr const char* kNames[] = {"NoDataFolder", "RelativeDataFolder", "NoHome", "FileAsTrash",
                                      "LinkAsTrash"};
    return kNames[static_cast<int>(info.param)];
}

class TrashWithout : public testing::TestWithParam<NoTrash> {};

// Where there is no trash to be had, the file stays, and nothing is made: not in the working
// folder, nor a data folder, nor a trash where a link leads.
TEST_P(TrashWithout, LeavesTheFileAndMakesNothing) {
    const Sandbox box;
    const TempFolder working;
    const TempFolder elsewhere;
    fs::create_directory(working.path() / "share");
    std::optional<ScopedVariable> xdg;
    std::optional<ScopedVariable> home;
    switch (GetParam()) {
    case NoTrash::NoDataFolder:
        xdg.emplace("XDG_DATA_HOME", (box.root.path() / "absent").string());
        break;
    case NoTrash::RelativeDataFolder: // ignored: the home has no data folder either
        xdg.emplace("XDG_DATA_HOME", "share");
        break;
    case NoTrash::NoHome:
        xdg.emplace("XDG_DATA_HOME", std::nullopt);
        home.emplace("HOME", std::nullopt);
        break;
    case NoTrash::FileAsTrash:
        std::ofstream(box.data / "Trash") << "pas une corbeille";
        break;
    case NoTrash::LinkAsTrash:
        fs::create_directory_symlink(elsewhere.path(), box.data / "Trash");
        break;
    }
    const std::string path = box.savegame("savegame.0", "partie");
    const fs::path previous = fs::current_path();
    fs::current_path(working.path());
    const auto trashed = MoveToDesktopTrash(path, path);
    fs::current_path(previous);

    EXPECT_FALSE(trashed);
    EXPECT_EQ(Contents(box.game / "savegame.0"), "partie");
    EXPECT_EQ(NamesIn(working.path()), (std::set<std::string>{"share"}));
    EXPECT_TRUE(NamesIn(working.path() / "share").empty());
    EXPECT_TRUE(NamesIn(elsewhere.path()).empty());
    EXPECT_FALSE(fs::exists(box.root.path() / "absent"));
    EXPECT_FALSE(fs::exists(box.root.path() / "maison"));
    EXPECT_FALSE(fs::is_directory(box.data / "Trash") && !fs::is_symlink(box.data / "Trash"));
}

INSTANTIATE_TEST_SUITE_P(Trash, TrashWithout,
                         testing::Values(NoTrash::NoDataFolder, NoTrash::RelativeDataFolder,
                                         NoTrash::NoHome, NoTrash::FileAsTrash,
                                         NoTrash::LinkAsTrash),
                         NoTrashName);

// Only a file that is in a trash's files folder by exactly its name, with its own note,
// counts as trashed, and only such a file is taken back.
TEST(Trash, KnowsATrashedFileByItsPlaceAndItsNote) {
    const Sandbox box;
    fs::create_directories(box.files());
    fs::create_directories(box.info());
    const auto put = [&](const fs::path& path) { std::ofstream(path) << "octets"; };
    const auto note = [&](const std::string& name) { put(box.info() / (name + ".trashinfo")); };
    put(box.files() / "savegame.0");
    note("savegame.0");
    put(box.files() / "sans-note.0");
    note("sans-fichier.0");
    fs::create_directory(box.files() / "dossier.0");
    note("dossier.0");
    fs::create_symlink(box.files() / "savegame.0", box.files() / "lien.0");
    note("lien.0");
    put(box.files() / "SAVEGAME.1");
    note("SAVEGAME.1");
    put(box.files() / "savegame.2");
    note("SAVEGAME.2");
    fs::create_directories(box.root.path() / "Files");
    put(box.root.path() / "Files" / "savegame.3");
    fs::create_directories(box.root.path() / "info");
    put(box.root.path() / "info" / "savegame.3.trashinfo");
    put(box.game / "savegame.4");

    const std::string files = Text(box.files()) + '/';
    const struct {
        std::string path;
        bool inTrash;
    } cases[] = {
        {files + "savegame.0", true},
        {files + "sans-note.0", false},
        {files + "sans-fichier.0", false},
        {files + "dossier.0", false},
        {files + "lien.0", true},      // a deleted link goes there as a link
        {files + "savegame.1", false}, // only a case twin is there
        {files + "savegame.2", false}, // with a case twin's note
        {Text(box.root.path() / "Files" / "savegame.3"), false},
        {Text(box.game / "savegame.4"), false},
        {files, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsInTrash(c.path, Text(box.game / "savegame.0")), c.inTrash) << c.path;
        if (!c.inTrash) {
            const std::string target = Text(box.game / "repris");
            EXPECT_EQ(TakeFromTrash(c.path, target), kNotFound) << c.path;
            EXPECT_FALSE(fs::exists(box.game / "repris")) << c.path;
        }
    }
    EXPECT_EQ(NamesIn(box.files()).size(), 6u);
    EXPECT_EQ(NamesIn(box.info()).size(), 6u);
}

// A name taken since, in any A-Z case, is never replaced: the file stays in the trash with its
// note.
TEST(Trash, TakesNothingBackOverAnotherFile) {
    const Sandbox box;
    const std::string original = box.savegame("savegame.0", "ancienne");
    const auto trashed = MoveToDesktopTrash(original, original);
    ASSERT_TRUE(trashed);
    for (const std::string taken : {"savegame.0", "SAVEGAME.0"}) {
        box.savegame(taken, "nouvelle");
        EXPECT_EQ(TakeFromTrash(*trashed, original), kFileExistsError) << taken;
        EXPECT_EQ(Contents(box.game / taken), "nouvelle");
        EXPECT_TRUE(IsInTrash(*trashed, original));
        fs::remove(box.game / taken);
    }
}

// Faults the disk cannot be made to show here: each leaves the file where it was and no note,
// and none makes the trash try name after name. Each strikes a bounded number of times, so a
// trash that kept trying would get through and be seen.
TEST(Trash, GivesUpAtOnceOnAFault) {
    const Sandbox box;
    fs::create_directories(box.files());
    fs::create_directories(box.info());
    const std::string info = Text(box.info()) + '/';
    const std::string note = info + "savegame.0.trashinfo";
    const struct {
        const char* what;
        Fault fault;
        std::size_t notesTried;
    } cases[] = {
        {"read-only", Fault::Error(FsOperation::CreateNew, info, EROFS, 1), 1},
        {"no inode", Fault::Error(FsOperation::CreateNew, info, ENOSPC, 1), 1},
        {"note unwritten", Fault::Error(FsOperation::Write, note, ENOSPC, 1), 1},
        {"note unflushed", Fault::Error(FsOperation::Flush, note, EIO, 1), 1},
        {"another disk", Fault::Error(FsOperation::RenameNoReplace, "", EXDEV, 1), 1},
        {"every name taken", Fault::Error(FsOperation::CreateNew, info, EEXIST, 150), 100},
    };
    for (const auto& c : cases) {
        const std::string path = box.savegame("savegame.0", "partie");
        FaultyFileSystem faulty;
        faulty.Inject(c.fault);
        std::optional<std::string> trashed;
        {
            const ScopedFileSystem installed(faulty);
            trashed = MoveToDesktopTrash(path, path);
        }
        EXPECT_FALSE(trashed) << c.what;
        EXPECT_EQ(Contents(box.game / "savegame.0"), "partie") << c.what;
        EXPECT_TRUE(NamesIn(box.files()).empty()) << c.what;
        EXPECT_TRUE(NamesIn(box.info()).empty()) << c.what;
        EXPECT_EQ(faulty.OpenFiles(), 0u) << c.what;
        std::size_t tried = 0;
        for (const auto& call : faulty.Calls()) {
            tried += call.operation == FsOperation::CreateNew ? 1 : 0;
        }
        EXPECT_EQ(tried, c.notesTried) << c.what;
    }
}

// What moves names, in order, with paths as the test made them.
class NameLog final : public ForwardingFileSystem {
public:
    NameLog() : ForwardingFileSystem(PlatformFileSystem()) {}
    std::vector<std::string> log;

    int CreatePrivateFolder(const std::string& p) override {
        return Note("mkdir " + p, inner_.CreatePrivateFolder(p));
    }
    int CreateNew(const std::string& p, FileHandle& f) override {
        return Note("create " + p, inner_.CreateNew(p, f));
    }
    int RenameNoReplace(const std::string& a, const std::string& b) override {
        return Note("rename " + a + " " + b, inner_.RenameNoReplace(a, b));
    }
    int Delete(const std::string& p) override { return Note("delete " + p, inner_.Delete(p)); }
    int SyncFolder(const std::string& f) override {
        std::string folder = f;
        if (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return Note("sync " + folder, inner_.SyncFolder(f));
    }

private:
    int Note(std::string what, int error) {
        log.push_back(std::move(what));
        return error;
    }
};

// Durable names: each folder made is synced in its parent before anything goes in it, the
// note before the file follows it, and both folders of every move after it.
TEST(Trash, PutsEveryNameItMovesOnTheDisk) {
    const Sandbox box;
    const std::string path = box.savegame("savegame.0", "partie");
    const std::string data = Text(box.data), game = Text(box.game);
    const std::string trash = data + "/Trash", files = trash + "/files", info = trash + "/info";
    const std::string note = info + "/savegame.0.trashinfo", trashed = files + "/savegame.0";
    NameLog names;
    const ScopedFileSystem installed(names);

    ASSERT_EQ(MoveToDesktopTrash(path, path), trashed);
    EXPECT_EQ(names.log, (std::vector<std::string>{
                             "mkdir " + trash, "sync " + data, "mkdir " + files, "sync " + trash,
                             "mkdir " + info, "sync " + trash, "create " + note, "sync " + info,
                             "rename " + path + " " + trashed, "sync " + files, "sync " + game}));
    names.log.clear();
    ASSERT_EQ(TakeFromTrash(trashed, path), 0);
    EXPECT_EQ(names.log,
              (std::vector<std::string>{"rename " + trashed + " " + path, "sync " + game,
                                        "sync " + files, "delete " + note, "sync " + info}));
}

// The home's name and the game folder's are bytes on disk: a home in UTF-8 with an accent,
// and a folder "é" beside a folder whose UTF-8 name reads "Ã©". The file trashed is the one
// named, and the path answered is where it went.
TEST(Trash, SpellsPathsAsTheirBytesOnDisk) {
    const Sandbox box;
    const ScopedVariable noXdg("XDG_DATA_HOME", std::nullopt);
    const fs::path home = box.root.path() / "maison-\xC3\xA9";
    const ScopedVariable homeVariable("HOME", home.string());
    fs::create_directories(home / ".local" / "share");
    const struct {
        std::string onDisk;
        std::string text;
        std::string encoded;
    } folders[] = {
        {"\xC3\xA9", "\xE9", "%C3%A9"},
        {"\xC3\x83\xC2\xA9", "\xC3\xA9", "%C3%83%C2%A9"},
        // Not UTF-8 (a folder from an old zip), and a character outside the code page.
        {"Ch\xE2teau", TextOfDiskName("Ch\xE2teau"), "Ch%E2teau"},
        {"\xC5\x82", TextOfDiskName("\xC5\x82"), "%C5%82"},
    };
    for (const auto& folder : folders) {
        fs::create_directory(box.game / folder.onDisk);
        std::ofstream(box.game / folder.onDisk / "savegame.0") << folder.encoded;
    }
    const fs::path files = home / ".local" / "share" / "Trash" / "files";
    EXPECT_EQ(Text(files), Text(box.root.path()) + "/maison-\xE9/.local/share/Trash/files");
    for (const auto& folder : folders) {
        const std::string path = Text(box.game) + '/' + folder.text + "/savegame.0";
        const auto trashed = MoveToDesktopTrash(path, path);
        ASSERT_TRUE(trashed) << folder.encoded;
        EXPECT_EQ(*trashed, Text(files / "savegame.0")) << folder.encoded;
        EXPECT_EQ(Contents(files / "savegame.0"), folder.encoded);
        EXPECT_FALSE(fs::exists(box.game / folder.onDisk / "savegame.0")) << folder.encoded;
        const auto note = LinesOf(Contents(files.parent_path() / "info" / "savegame.0.trashinfo"));
        ASSERT_GE(note.size(), 2u);
        EXPECT_EQ(note[1], "Path=" + box.game.string() + '/' + folder.encoded + "/savegame.0");

        EXPECT_EQ(TakeFromTrash(*trashed, path), 0) << folder.encoded;
        for (const auto& each : folders) {
            EXPECT_EQ(Contents(box.game / each.onDisk / "savegame.0"), each.encoded);
        }
    }
}

// A file on another disk than the home goes to the trash at the top of its own disk, as file
// managers look for it: the shared `.Trash/$uid` when the disk's owner made `.Trash` a sticky
// folder, else `.Trash-$uid`, made private; never through a link.
TEST(Trash, AFileOnAnotherDiskGoesToTheTrashOfItsDisk) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a disk needs root";
    }
    const Sandbox box;
    const fs::path stick = box.root.path() / "cle";
    MemoryDisk disk(stick, "size=1m");
    ASSERT_TRUE(disk.mounted());
    const TempFolder elsewhere;
    const std::string uid = std::to_string(::getuid());
    enum class Top { Nothing, StickyShared, PlainShared, OwnIsALink };
    const struct {
        Top top;
        fs::path trash; // relative to the disk; empty: no trash
    } cases[] = {
        {Top::Nothing, ".Trash-" + uid},
        {Top::StickyShared, fs::path(".Trash") / uid},
        {Top::PlainShared, ".Trash-" + uid},
        {Top::OwnIsALink, {}},
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(stick)) {
            fs::remove_all(entry.path());
        }
        switch (c.top) {
        case Top::Nothing:
            break;
        case Top::StickyShared:
        case Top::PlainShared:
            fs::create_directory(stick / ".Trash");
            fs::permissions(stick / ".Trash", c.top == Top::StickyShared
                                                  ? fs::perms::all | fs::perms::sticky_bit
                                                  : fs::perms::all);
            break;
        case Top::OwnIsALink:
            fs::create_directory_symlink(elsewhere.path(), stick / (".Trash-" + uid));
            break;
        }
        fs::create_directories(stick / "Jeu");
        std::ofstream(stick / "Jeu" / "savegame.0") << "partie";
        const std::string path = Text(stick / "Jeu" / "savegame.0");
        const auto trashed = MoveToDesktopTrash(path, path);
        const auto row = static_cast<int>(c.top);
        EXPECT_FALSE(fs::exists(box.data / "Trash")) << row;
        if (c.trash.empty()) {
            EXPECT_FALSE(trashed) << row;
            EXPECT_EQ(Contents(stick / "Jeu" / "savegame.0"), "partie") << row;
            EXPECT_TRUE(NamesIn(elsewhere.path()).empty()) << row;
            continue;
        }
        ASSERT_TRUE(trashed) << row;
        const fs::path trash = stick / c.trash;
        EXPECT_EQ(*trashed, Text(trash / "files" / "savegame.0")) << row;
        EXPECT_EQ(Contents(trash / "files" / "savegame.0"), "partie") << row;
        EXPECT_EQ(LinesOf(Contents(trash / "info" / "savegame.0.trashinfo"))[1],
                  "Path=" + (stick / "Jeu" / "savegame.0").string())
            << row;
        EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all) << row;
        EXPECT_TRUE(IsInTrash(*trashed, path)) << row;
        EXPECT_EQ(TakeFromTrash(*trashed, path), 0) << row;
        EXPECT_EQ(Contents(stick / "Jeu" / "savegame.0"), "partie") << row;
        EXPECT_TRUE(NamesIn(trash / "files").empty()) << row;
        EXPECT_TRUE(NamesIn(trash / "info").empty()) << row;
    }
    EXPECT_EQ(disk.unmount(), "");
}

// A record names where a file went; only a trash the program itself would use for that place,
// reached through real folders, is one to take a file back from.
TEST(Trash, ATrashReachedThroughALinkIsNoTrash) {
    const Sandbox box;
    const TempFolder elsewhere;
    for (const char* folder : {"files", "info"}) {
        fs::create_directories(elsewhere.path() / "Trash" / folder);
    }
    std::ofstream(elsewhere.path() / "Trash" / "files" / "savegame.0") << "d'ailleurs";
    std::ofstream(elsewhere.path() / "Trash" / "info" / "savegame.0.trashinfo") << "note";
    const std::string original = Text(box.game / "savegame.0");
    const std::string trashed = Text(box.files() / "savegame.0");
    for (const bool wholeTrash : {true, false}) {
        fs::remove_all(box.data / "Trash");
        if (wholeTrash) {
            fs::create_directory_symlink(elsewhere.path() / "Trash", box.data / "Trash");
        } else {
            fs::create_directories(box.info());
            fs::create_directory_symlink(elsewhere.path() / "Trash" / "files", box.files());
            std::ofstream(box.info() / "savegame.0.trashinfo") << "note";
        }
        EXPECT_FALSE(IsInTrash(trashed, original)) << wholeTrash;
        EXPECT_EQ(TakeFromTrash(trashed, original), kNotFound) << wholeTrash;
        EXPECT_FALSE(fs::exists(box.game / "savegame.0")) << wholeTrash;
        EXPECT_EQ(Contents(elsewhere.path() / "Trash" / "files" / "savegame.0"), "d'ailleurs");
    }
}

// Runs the move on a thread of its own and waits a second at most: a move that loops fails
// the test instead of hanging it.
std::optional<std::optional<std::string>> WithinASecond(const std::string& path) {
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto done = answer->get_future();
    std::thread([answer, path] { answer->set_value(MoveToDesktopTrash(path, path)); }).detach();
    if (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        return std::nullopt;
    }
    return done.get();
}

enum class TrashDisk { ReadOnly, NoFreeInode, Another };

std::string TrashDiskName(const testing::TestParamInfo<TrashDisk>& info) {
    constexpr const char* kNames[] = {"ReadOnly", "NoFreeInode", "AnotherDisk"};
    return kNames[static_cast<int>(info.param)];
}

class TrashOn : public testing::TestWithParam<TrashDisk> {};

// A trash on a disk that cannot take the file answers nothing at once, and the file stays.
TEST_P(TrashOn, ADiskThatCannotTakeTheFileAnswersNothingAtOnce) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a disk needs root";
    }
    const Sandbox box;
    const std::string path = box.savegame("savegame.0", "partie");
    const fs::path trash = box.data / "Trash";
    MemoryDisk disk(trash, GetParam() == TrashDisk::NoFreeInode ? "size=1m,nr_inodes=16,mode=700"
                                                                : "size=1m,mode=700");
    ASSERT_TRUE(disk.mounted());
    fs::create_directory(box.files());
    fs::create_directory(box.info());
    switch (GetParam()) {
    case TrashDisk::ReadOnly:
        ASSERT_TRUE(disk.makeReadOnly());
        break;
    case TrashDisk::NoFreeInode: {
        int made = 0;
        while (std::ofstream(trash / ("plein-" + std::to_string(made)))) {
            ASSERT_LT(++made, 100);
        }
        break;
    }
    case TrashDisk::Another:
        break;
    }
    const auto answer = WithinASecond(path);
    ASSERT_TRUE(answer) << "no answer within a second";
    EXPECT_FALSE(*answer);
    EXPECT_EQ(Contents(box.game / "savegame.0"), "partie");
    EXPECT_TRUE(NamesIn(box.files()).empty());
    EXPECT_TRUE(NamesIn(box.info()).empty());
    EXPECT_EQ(disk.unmount(), "");
}

INSTANTIATE_TEST_SUITE_P(Trash, TrashOn,
                         testing::Values(TrashDisk::ReadOnly, TrashDisk::NoFreeInode,
                                         TrashDisk::Another),
                         TrashDiskName);

TEST(Trash, TakesNothingBackAcrossDisks) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a disk needs root";
    }
    const Sandbox box;
    const std::string path = box.savegame("savegame.0", "partie");
    const auto trashed = MoveToDesktopTrash(path, path);
    ASSERT_TRUE(trashed);
    MemoryDisk disk(box.root.path() / "autre", "size=1m");
    ASSERT_TRUE(disk.mounted());
    EXPECT_EQ(TakeFromTrash(*trashed, Text(box.root.path() / "autre" / "savegame.0")), EXDEV);
    EXPECT_TRUE(IsInTrash(*trashed, path));
    EXPECT_TRUE(NamesIn(box.root.path() / "autre").empty());
    EXPECT_EQ(disk.unmount(), "");
}

#else

// The recycle bin keeps `$I…` beside `$R…` in a folder per user, at the top of each drive: a
// bin anywhere else, or on another drive than the file's, is no place to take a file from.
TEST(Trash, KnowsARecycledFileByItsPlaceAndItsNote) {
    const TempFolder root;
    const fs::path drive = fs::path(root.text().substr(0, 3));
    const fs::path bin = drive / "$Recycle.Bin" / root.path().filename();
    fs::create_directories(bin);
    struct Removed {
        fs::path bin;
        ~Removed() { fs::remove_all(bin); }
    } removed{bin};
    root.write(bin / "$RAB12CD.0", "octets");
    root.write(bin / "$IAB12CD.0", "note");
    root.write(bin / "$RSANSNOTE.0", "octets");
    for (const char* elsewhere : {"Corbeille", "$Recycle.Bin"}) {
        fs::create_directories(root.path() / elsewhere / "S-1-5-21-1");
        root.write(root.path() / elsewhere / "S-1-5-21-1" / "$RAB12CD.0", "octets");
        root.write(root.path() / elsewhere / "S-1-5-21-1" / "$IAB12CD.0", "note");
    }

    const std::string original = root.text() + "savegame.0";
    const std::string in = bin.string() + "\\";
    EXPECT_FALSE(IsInTrash(in + "$RSANSNOTE.0", original));
    EXPECT_FALSE(IsInTrash(in + "$IAB12CD.0", original));
    EXPECT_FALSE(IsInTrash(root.text() + "Corbeille\\S-1-5-21-1\\$RAB12CD.0", original));
    EXPECT_FALSE(IsInTrash(root.text() + "$Recycle.Bin\\S-1-5-21-1\\$RAB12CD.0", original));
    EXPECT_FALSE(IsInTrash(in + "$RAB12CD.0", "Q:\\Jeux\\savegame.0"));
    ASSERT_TRUE(IsInTrash(in + "$RAB12CD.0", original));

    EXPECT_EQ(TakeFromTrash(in + "$RAB12CD.0", original), 0);
    EXPECT_EQ(Contents(root.path() / "savegame.0"), "octets");
    EXPECT_EQ(NamesIn(bin), (std::set<std::string>{"$RSANSNOTE.0"}));
    EXPECT_EQ(MoveToDesktopTrash(original, original), std::nullopt);
}

#endif

} // namespace
