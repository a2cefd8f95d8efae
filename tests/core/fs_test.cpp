#include "core/fs.h"

#include "temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace core;

TEST(PlatformFileSystem, ListsOrdinaryFilesWithAnsiNames) {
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
    const std::vector<std::string> expected = {".345", "?.001", "Caf\xE9.012", "lien.1",
                                               "savegame.0"};
    EXPECT_EQ(listing.names, expected);

    // A lossy name never reaches a file.
    EXPECT_FALSE(Fs().IsFile(dir.text() + "?.001"));
    EXPECT_TRUE(Fs().IsFile(dir.text() + "Caf\xE9.012"));
}

TEST(PlatformFileSystem, FindsNamesWithoutRegardToCase) {
    TempFolder dir;
    dir.write("SAVEGAME.0");
    std::filesystem::create_directory(dir.path() / "archives");
    EXPECT_TRUE(Fs().IsFile(dir.text() + "savegame.0"));
    EXPECT_TRUE(Fs().IsFolder(dir.text() + "Archives"));
    EXPECT_FALSE(Fs().IsFile(dir.text() + "Archives"));
    EXPECT_FALSE(Fs().IsFolder(dir.text() + "savegame.0"));
    EXPECT_EQ(Fs().ListFiles(dir.text() + "Archives").error, 0);
}

TEST(PlatformFileSystem, FolderCreationAndFailures) {
    TempFolder dir;
    EXPECT_EQ(Fs().CreateFolder(dir.text() + "Archives"), 0);
    EXPECT_TRUE(Fs().IsFolder(dir.text() + "Archives"));
    dir.write("Bloque");
    EXPECT_EQ(Fs().CreateFolder(dir.text() + "Bloque"), EEXIST);
    EXPECT_EQ(Fs().ListFiles(dir.text() + "absent").error, ENOENT);
    EXPECT_GT(Fs().FreeBytes(dir.text()), 0);
    EXPECT_EQ(Fs().FreeBytes(dir.text() + "absent/"), -1);
}

TEST(PlatformFileSystem, ExecutablePathIsThisProgram) {
    const auto path = ExecutablePath();
    EXPECT_NE(path.find("core_tests"), std::string::npos);
}
