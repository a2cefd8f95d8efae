// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/names.h"
#include "core/text.h"
#include "fs_faults.h"

#include "platform_errors.h"
#include "temp_folder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace core;

#ifndef _WIN32
// Runs the platform's file system against real temporary folders: listing, opening, reading,
// writing, renaming, replacing, attributes and deletion, each with the error it gives when
// refused. Paths go in as program text, often in another A-Z case than on disk, and the outcome is
// read back with the standard library so the layer does not vouch for itself. The later tests turn
// to the faulty file system, which strikes chosen calls and records them; there the plain one
// serves as the reference for what really happened on disk.
TEST(PlatformFileSystem, ListsOrdinaryFilesByTheirNamesOnDisk) {
    TempFolder dir;
    dir.write("savegame.0");
    dir.write(".345");
    dir.write("Caf\xC3\xA9.012");  // UTF-8 on disk
    dir.write("\xE6\x97\xA5.001"); // outside the code page
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_symlink("savegame.0", dir.path() / "lien.1");

    auto listing = Fs().ListFiles(dir.path().string()); // without the final separator
    ASSERT_EQ(listing.error, 0);
    std::sort(listing.names.begin(), listing.names.end());
    const std::string kept = TextOfDiskName("\xE6\x97\xA5.001");
    // "sub" is absent because it is a folder, while "lien.1" stays because it leads to an ordinary
    // file. The two UTF-8 bytes of the accented letter come back as the single byte 0xE9, and the
    // name outside the code page comes in its kept form, which sorts before '.'.
    const std::vector<std::string> expected = {kept, ".345", "Caf\xE9.012", "lien.1", "savegame.0"};
    EXPECT_EQ(listing.names, expected);

    // The listed name reaches its file; a lossy one never reaches a file.
    EXPECT_TRUE(Fs().IsFile(dir.text() + kept));
    EXPECT_FALSE(Fs().IsFile(dir.text() + "?.001"));
    EXPECT_TRUE(Fs().IsFile(dir.text() + "Caf\xE9.012"));
}

#endif

TEST(PlatformFileSystem, FindsNamesWithoutRegardToCase) {
    TempFolder dir;
    dir.write("SAVEGAME.0");
    std::filesystem::create_directory(dir.path() / "archives");
    EXPECT_TRUE(Fs().IsFile(dir.text() + "savegame.0"));
    EXPECT_TRUE(Fs().IsFolder(dir.text() + "Archives"));
    // A name that matches but is of the other kind does not count.
    EXPECT_FALSE(Fs().IsFile(dir.text() + "Archives"));
    EXPECT_FALSE(Fs().IsFolder(dir.text() + "savegame.0"));
    EXPECT_EQ(Fs().ListFiles(dir.text() + "Archives").error, 0);
}

TEST(PlatformFileSystem, FolderCreationAndFailures) {
    TempFolder dir;
    EXPECT_EQ(Fs().CreateFolder(dir.text() + "Archives"), 0);
    EXPECT_TRUE(Fs().IsFolder(dir.text() + "Archives"));
    dir.write("Bloque");
    // An ordinary file already has the name.
    EXPECT_NE(Fs().CreateFolder(dir.text() + "Bloque"), 0);
    EXPECT_EQ(Fs().ListFiles(dir.text() + "absent").error, kFolderMissing);
    EXPECT_GT(Fs().FreeBytes(dir.text()), 0);
    // A failure gives -1, which cannot be mistaken for the 0 of a full disk.
    EXPECT_EQ(Fs().FreeBytes(dir.text() + "absent/"), -1);
}

namespace {
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
} // namespace

TEST(PlatformFileSystem, FilesAreReadWrittenAndSought) {
    TempFolder dir;
    FileSystem& fs = Fs();
    FileHandle file = kNoFile;
    ASSERT_EQ(fs.CreateNew(dir.text() + "Ville.012", file), 0);
    EXPECT_EQ(fs.Write(file, "abcdef", 6).bytes, 6u);
    EXPECT_EQ(fs.Flush(file), 0);
    EXPECT_EQ(fs.Close(file), 0);
    EXPECT_EQ(Contents(dir.path() / "Ville.012"), "abcdef");

    // Opened in another A-Z case, read and rewritten in place.
    ASSERT_EQ(fs.Open(dir.text() + "VILLE.012", OpenMode::ReadWrite, file), 0);
    std::int64_t size = 0;
    EXPECT_EQ(fs.Size(file, size), 0);
    EXPECT_EQ(size, 6);
    char buffer[8] = {};
    // Eight bytes are asked of a file of six: a short read at the end is no error, and the next
    // read gives 0 bytes, also without one.
    const Transfer read = fs.Read(file, buffer, sizeof buffer);
    EXPECT_EQ(read.bytes, 6u);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(fs.Read(file, buffer, sizeof buffer).bytes, 0u);
    // The position counts from the start of the file. Writing "XY" at 2 covers "cd" and leaves the
    // rest, so "abcdef" becomes "abXYef" with its length unchanged.
    EXPECT_EQ(fs.Seek(file, 2), 0);
    EXPECT_EQ(fs.Write(file, "XY", 2).bytes, 2u);
    EXPECT_EQ(fs.Close(file), 0);
    EXPECT_EQ(Contents(dir.path() / "Ville.012"), "abXYef");

    // A read-only open cannot write.
    ASSERT_EQ(fs.Open(dir.text() + "Ville.012", OpenMode::Read, file), 0);
    EXPECT_NE(fs.Write(file, "Z", 1).error, 0);
    EXPECT_EQ(fs.Close(file), 0);
    EXPECT_EQ(Contents(dir.path() / "Ville.012"), "abXYef");
}

#ifndef _WIN32
TEST(PlatformFileSystem, NamesOutsideAsciiMatchOnlyTheirOwnCase) {
    TempFolder dir;
    dir.write("Caf\xC3\xA9.012", "abc"); // UTF-8 on disk
    FileHandle file = kNoFile;
    // Only A-Z is folded: 0xC9 and 0xE9 are the two cases of one letter, yet they do not match.
    // The open below differs from the disk name only in its 'c', and succeeds.
    EXPECT_EQ(Fs().Open(dir.text() + "CAF\xC9.012", OpenMode::Read, file), ENOENT);
    ASSERT_EQ(Fs().Open(dir.text() + "caf\xE9.012", OpenMode::Read, file), 0);
    EXPECT_EQ(Fs().Close(file), 0);
}
#endif

TEST(PlatformFileSystem, OpeningAndCreatingRefuseWhatIsNotAFreshFile) {
    TempFolder dir;
    dir.write("SAVEGAME.0", "ancien");
    std::filesystem::create_directory(dir.path() / "Archives");
    FileSystem& fs = Fs();
    FileHandle file = kNoFile;
    EXPECT_EQ(fs.Open(dir.text() + "absent", OpenMode::Read, file), kNotFound);
    // A failed open leaves no handle behind, so there is nothing to close.
    EXPECT_EQ(file, kNoFile);
    EXPECT_EQ(fs.Open(dir.text() + "Archives", OpenMode::Read, file), kIsAFolder);
    // '?' is what a letter outside the code page turns into when shown. Such a name is refused as
    // invalid, which sets it apart from a file that is merely absent.
    EXPECT_EQ(fs.Open(dir.text() + "?.001", OpenMode::Read, file), kInvalidNameError);
    EXPECT_EQ(fs.CreateNew(dir.text() + "savegame.0", file), kFileExistsError);
    // The missing parent has its own error, distinct from that of a missing file.
    EXPECT_EQ(fs.CreateNew(dir.text() + "absent/x", file), kFolderMissing);
    EXPECT_EQ(Contents(dir.path() / "SAVEGAME.0"), "ancien");
}

// Each file's start, through one handle on the folder: a file shorter than asked gives all it
// has, a name in another case still reaches its file, and what is no ordinary file is refused
// without blocking.
TEST(PlatformFileSystem, ReadsTheStartsOfTheFilesOfAFolder) {
    TempFolder dir;
    // 5 + 95 = 100 bytes, more than the 77 of the buffer below: the read gives the first 77, while
    // the size still tells 100.
    const std::string data = "Ville" + std::string(95, '.');
    dir.write("Ville.007", data);
    dir.write("court", "trop court");
    dir.write("LE PONT.003", "Le pont");
    std::filesystem::create_directory(dir.path() / "Archives");
    std::vector<std::string> names = {"Ville.007", "court", "le pont.003", "absent", "Archives"};
    struct Read {
        int error;
        std::string bytes;
        std::int64_t size;
        bool operator==(const Read&) const = default;
    };
    std::vector<Read> expected = {{0, data.substr(0, 77), 100},
                                  {0, "trop court", 10},
                                  {0, "Le pont", 7},
                                  {kNotFound, "", 0},
                                  {kIsAFolder, "", 0}};
#ifndef _WIN32
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // reader that did not guard against it would hang the test.
    ASSERT_EQ(::mkfifo((dir.path() / "tube.001").c_str(), 0600), 0);
    std::filesystem::create_symlink("Ville.007", dir.path() / "lien.002");
    names.insert(names.end(), {"tube.001", "lien.002"});
    // The pipe is refused, and the link is followed to its target, giving the bytes and size of
    // "Ville.007".
    expected.insert(expected.end(), {{EINVAL, "", 0}, {0, data.substr(0, 77), 100}});
#endif
    std::array<unsigned char, 77> buffer{};
    const auto readAll = [&](const std::string& folder, std::size_t stopAfter) {
        std::vector<Read> reads;
        // One buffer serves all the files, so the bytes must be copied out before the callback
        // returns. The index has to follow the order of the names, with failed files reported in
        // their turn.
        Fs().ReadStarts(folder, names, buffer, [&](std::size_t index, const FileStart& start) {
            EXPECT_EQ(index, reads.size());
            reads.push_back({start.error, std::string(buffer.begin(), buffer.begin() + start.bytes),
                             start.error == 0 ? start.size : 0});
            // Returning false ends the run. With a limit of 2, the second call finds 2 reads,
            // answers false, and the third name is never reported.
            return reads.size() < stopAfter;
        });
        return reads;
    };
    EXPECT_EQ(readAll(dir.text(), names.size()), expected);
    EXPECT_EQ(readAll(dir.text(), 2), std::vector<Read>(expected.begin(), expected.begin() + 2));
    // When the folder itself is missing, a name reports the folder's error and not that of an
    // absent file.
    for (const Read& read : readAll(dir.text() + "absent" + kSeparator, names.size())) {
        EXPECT_EQ(read.error, kFolderMissing);
    }
}

TEST(PlatformFileSystem, RenamingNeverReplacesAFile) {
    TempFolder dir;
    dir.write("Le pont.003", "pont");
    dir.write("LA CRYPTE.012", "crypte");
    FileSystem& fs = Fs();
    // The target is taken in another case here and in its exact spelling below; both are refused.
    EXPECT_EQ(fs.RenameNoReplace(dir.text() + "Le pont.003", dir.text() + "La crypte.012"),
              kFileExistsError);
    EXPECT_EQ(fs.RenameNoReplace(dir.text() + "Le pont.003", dir.text() + "LA CRYPTE.012"),
              kFileExistsError);
    // A file's own name is no obstacle to itself: the rename succeeds and changes nothing.
    EXPECT_EQ(fs.RenameNoReplace(dir.text() + "Le pont.003", dir.text() + "Le pont.003"), 0);
    EXPECT_EQ(fs.RenameNoReplace(dir.text() + "le pont.003", dir.text() + "Le pont.012"), 0);
    EXPECT_EQ(Contents(dir.path() / "Le pont.012"), "pont");
    EXPECT_EQ(Contents(dir.path() / "LA CRYPTE.012"), "crypte");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Le pont.003"));
    EXPECT_EQ(fs.RenameNoReplace(dir.text() + "absent", dir.text() + "x"), kNotFound);
}

TEST(PlatformFileSystem, ReplacingTakesThePlaceOfEveryCaseVariantButNotAReadOnlyFile) {
    TempFolder dir;
    dir.write("copie", "nouveau");
    dir.write("SAVEGAME.0", "ancien");
#ifndef _WIN32
    // Where case counts, this is a second file beside the first, and both must give way to the
    // copy. On Windows it would only rewrite the first.
    dir.write("SaveGame.0", "ancien aussi");
#endif
    FileSystem& fs = Fs();
    EXPECT_EQ(fs.Replace(dir.text() + "copie", dir.text() + "savegame.0"), 0);
    EXPECT_EQ(Contents(dir.path() / "savegame.0"), "nouveau");
#ifdef _WIN32
    EXPECT_EQ(fs.ListFiles(dir.text()).names.size(), 1u); // the system keeps the old case
#else
    EXPECT_EQ(fs.ListFiles(dir.text()).names, std::vector<std::string>{"savegame.0"});
#endif

    dir.write("copie", "encore");
    EXPECT_EQ(fs.SetAttributes(dir.text() + "savegame.0", kAttributeReadOnly), 0);
    // On Linux a plain rename looks at the folder's permissions and not at those of the file it
    // replaces, so the layer has to check for read-only itself, and on the file found in whatever
    // case.
    EXPECT_EQ(fs.Replace(dir.text() + "copie", dir.text() + "SAVEGAME.0"), kAccessDenied);
    EXPECT_EQ(Contents(dir.path() / "savegame.0"), "nouveau");
}

TEST(PlatformFileSystem, AttributesAndDeletion) {
    TempFolder dir;
    dir.write("savegame.0");
    FileSystem& fs = Fs();
    const std::string path = dir.text() + "savegame.0";
    // Starts at a value the test does not expect, so the 0 below can only come from the call.
    unsigned attributes = 99;
    EXPECT_EQ(fs.GetAttributes(path, attributes), 0);
    EXPECT_EQ(Compared(attributes), 0u);
    EXPECT_EQ(fs.SetAttributes(path, kAttributeReadOnly | kAttributeHidden), 0);
    EXPECT_EQ(fs.GetAttributes(path, attributes), 0);
#ifdef _WIN32
    EXPECT_EQ(Compared(attributes), kAttributeReadOnly | kAttributeHidden);
#else
    EXPECT_EQ(Compared(attributes), kAttributeReadOnly); // Linux has no hidden attribute
#endif
    using std::filesystem::perms;
    // Read-only means that owner, group and others have all lost the write permission; one bit
    // left would fail here.
    EXPECT_EQ(std::filesystem::status(dir.path() / "savegame.0").permissions() &
                  (perms::owner_write | perms::group_write | perms::others_write),
              perms::none);
    // Clearing the attributes must come before the deletion, since a read-only file is not
    // deleted.
    EXPECT_EQ(fs.SetAttributes(path, 0), 0);
    EXPECT_EQ(fs.GetAttributes(path, attributes), 0);
    EXPECT_EQ(Compared(attributes), 0u);
    EXPECT_EQ(fs.Delete(dir.text() + "SaveGame.0"), 0);
    EXPECT_FALSE(fs.IsFile(path));
    EXPECT_EQ(fs.Delete(path), kNotFound);
    EXPECT_EQ(fs.GetAttributes(path, attributes), kNotFound);
}

TEST(FaultyFileSystem, StrikesTheChosenCallsAndRecordsEveryOne) {
    TempFolder dir;
    dir.write("a.1", "0123456789");
    dir.write("b.1", "0123456789");
    FaultyFileSystem fs;
    // Strikes one read of "a.1", though the fault spells the name in another case. The short write
    // below is aimed at the folder's path and so reaches the files under it, letting 3 bytes
    // through.
    fs.Inject(Fault::Error(FsOperation::Read, dir.text() + "A.1", EIO, 1));
    fs.Inject(Fault::ShortWrite(dir.text(), 3));
    FileHandle a = kNoFile, b = kNoFile;
    ASSERT_EQ(fs.Open(dir.text() + "a.1", OpenMode::ReadWrite, a), 0);
    ASSERT_EQ(fs.Open(dir.text() + "b.1", OpenMode::ReadWrite, b), 0);
    char buffer[4];
    EXPECT_EQ(fs.Read(b, buffer, 4).error, 0);
    EXPECT_EQ(fs.Read(a, buffer, 4).error, EIO);
    EXPECT_EQ(fs.Read(a, buffer, 4).bytes, 4u); // struck once only
    const Transfer written = fs.Write(a, "abcdef", 6);
    EXPECT_EQ(written.bytes, 3u);
    EXPECT_EQ(written.error, 0);
    fs.Close(a);
    fs.Close(b);
    // The struck read moved nothing, so the second one took bytes 0 to 3 and left the position at
    // 4. Of "abcdef" only "abc" was written there, over "456".
    EXPECT_EQ(Contents(dir.path() / "a.1"), "0123abc789");
    // In the order of the calls: 4 bytes from "b.1", none for the struck read, then 4 from "a.1".
    // Reads of different files share one record.
    EXPECT_EQ(fs.Moved(FsOperation::Read), (std::vector<std::size_t>{4, 0, 4}));
    // The last call recorded is the closing of "b.1": a close is logged under the path its handle
    // was opened with.
    EXPECT_EQ(fs.Calls().back().path, dir.text() + "b.1");
}

// A folder sync is struck on its folder, an exact replacement on its source, a time on its file;
// each struck call does nothing, and every call is recorded under that path.
TEST(FaultyFileSystem, StrikesFolderSyncsExactReplacementsAndTimes) {
    TempFolder dir;
    struct Case {
        FsOperation operation;
        std::string struck; // the path of the call, in another A-Z case than on disk
        std::function<int(FileSystem&)> call;
    };
    const std::string a = dir.text() + "a.1";
    const std::string b = dir.text() + "b.1";
    const auto upper = [](std::string path) {
        std::transform(path.begin(), path.end(), path.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
        return path;
    };
    const Case cases[] = {
        {FsOperation::SyncFolder, upper(dir.text()),
         [&](FileSystem& fs) { return fs.SyncFolder(dir.text()); }},
        {FsOperation::ReplaceExact, upper(a),
         [&](FileSystem& fs) { return fs.ReplaceExact(a, b); }},
        {FsOperation::SetModified, upper(a),
         [&](FileSystem& fs) { return fs.SetModified(a, 1'000'000'000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation));
        // Both files are written afresh for each case, because the second call of the case before
        // really took effect: after the replacement, "a.1" is gone and "b.1" holds its bytes.
        dir.write("a.1", "a");
        dir.write("b.1", "b");
        FileStamp before;
        // The stamps are taken through the plain file system, so that the faulty one records
        // nothing but the two calls under test.
        ASSERT_EQ(Fs().Stamp(a, before), 0);
        FaultyFileSystem fs;
        fs.Inject(Fault::Error(c.operation, c.struck, EIO, 1));
        EXPECT_EQ(c.call(fs), EIO);
        FileStamp after;
        ASSERT_EQ(Fs().Stamp(a, after), 0);
        // Equal stamps show that the struck call did not touch "a.1", its time included; the bytes
        // of "b.1" show that no replacement took place.
        EXPECT_EQ(after, before);
        EXPECT_EQ(Contents(dir.path() / "b.1"), "b");
        // The fault was good for one strike, so the same call now goes through to the disk.
        EXPECT_EQ(c.call(fs), 0); // struck once only
        ASSERT_EQ(fs.Calls().size(), 2u);
        for (const auto& call : fs.Calls()) {
            EXPECT_EQ(call.operation, c.operation);
            // The record keeps the path as the call gave it, not the upper-case spelling of the
            // fault. A replacement stands under its source, so "b.1" does not appear.
            EXPECT_EQ(call.path, c.operation == FsOperation::SyncFolder ? dir.text() : a);
        }
        EXPECT_EQ(fs.Calls().front().error, EIO);
        EXPECT_EQ(fs.Calls().back().error, 0);
    }
}

TEST(PlatformFileSystem, ExecutablePathIsThisProgram) {
    const auto path = ExecutablePath();
    // Tied to the name of the test program: building it under a name without "core_tests" in its
    // path breaks this check.
    EXPECT_NE(path.find("core_tests"), std::string::npos);
}
