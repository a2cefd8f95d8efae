// SPDX-License-Identifier: GPL-3.0-or-later
// Archives whose names are not in the program's encoding: each command reaches exactly the file
// it was listed from.
#include "core/copier.h"
#include "core/fs.h"
#include "core/header.h"
#include "core/text.h"

#include "disk_contents.h"
#include "savegame_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace core;

#ifndef _WIN32
namespace {

// Builds a folder of three savegames whose disk names strain the translation between disk bytes
// and program text, then lists, copies, renumbers and deletes them through that text. The commands
// take their source path from the listing instead of composing it, so a name that lost a byte on
// the way would miss its file. The fixture remembers what it wrote under each name, which lets a
// test show that the neighbours were left alone. Loops build a fresh folder for each name, so no
// command works on the result of another.
const std::string kRawWindows = "Ch\xE2teau.099";        // byte 0xE2 alone: no UTF-8
const std::string kOutside = "\xCE\xA9mega.005";         // UTF-8 of a letter the code page lacks
const std::string kUtf8 = "Ville \xC3\xA9t\xC3\xA9.007"; // UTF-8 of the code page

struct Folder {
    TempFolder game;
    std::map<std::string, std::string> bytes; // disk name -> contents

    Folder() {
        for (const auto& [name, number] : {std::pair{kRawWindows, 99}, {kOutside, 5}, {kUtf8, 7}}) {
            // Number and name differ from file to file, so contents that ended up under the wrong
            // name would show in a comparison.
            bytes[name] = SavegameBytes("scene", static_cast<std::uint16_t>(number), name);
            game.write(name, bytes[name]);
        }
    }
    // The listed text of a disk name.
    std::string listed(const std::string& disk) const {
        const auto names = Fs().ListFiles(game.text()).names;
        const auto it = std::find(names.begin(), names.end(), TextOfDiskName(disk));
        // This records a failure but does not stop the test, so the return below must not
        // dereference the end iterator; it then gives the folder's path alone.
        EXPECT_NE(it, names.end());
        return game.text() + (it == names.end() ? std::string() : *it);
    }
    // Every file but `except` holds what it held.
    void othersKept(const std::string& except) const {
        for (const auto& [name, contents] : bytes) {
            if (name != except) {
                EXPECT_EQ(Contents(game.path() / name), contents) << name;
            }
        }
    }
};

const std::string* const kEveryName[] = {&kRawWindows, &kOutside, &kUtf8};

} // namespace

TEST(DiskNames, ListedNamesShowAsMeant) {
    Folder folder;
    std::vector<std::string> shown;
    for (const auto& name : Fs().ListFiles(folder.game.text()).names) {
        shown.push_back(ForTheEye(name));
    }
    // A listing promises no order. Sorted by byte, '?' (0x3F) comes before 'C' and 'V'.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown,
              (std::vector<std::string>{"?mega.005", "Ch\xE2teau.099", "Ville \xE9t\xE9.007"}));
}

TEST(DiskNames, ExportReachesExactlyItsFile) {
    CopyState copying;
    for (const auto* name : kEveryName) {
        Folder folder;
        const std::string target = folder.game.text() + "savegame.3";
        ASSERT_EQ(CopyFileBlocks(folder.listed(*name), target, 0, copying), 0) << *name;
        EXPECT_EQ(Contents(folder.game.path() / "savegame.3"), folder.bytes[*name]);
        folder.othersKept("");
    }
}

TEST(DiskNames, RenumberingKeepsTheDescriptionsBytes) {
    const CopyState copying;
    for (const auto* name : kEveryName) {
        Folder folder;
        ASSERT_EQ(RenumberArchive(folder.listed(*name), 42, copying).number, "042") << *name;
        const std::string renamed = name->substr(0, name->rfind('.')) + ".042";
        std::string expected = folder.bytes[*name];
        // The header holds the number in two bytes, low byte first: 42 gives 42 and 0. Every other
        // byte, the description's included, must come through as it was.
        expected[75] = 42;
        expected[76] = 0;
        EXPECT_EQ(Contents(folder.game.path() / renamed), expected) << *name;
        EXPECT_FALSE(std::filesystem::exists(folder.game.path() / *name));
        folder.othersKept(*name);
    }
}

TEST(DiskNames, DeletionTakesExactlyItsFile) {
    for (const auto* name : kEveryName) {
        Folder folder;
        ASSERT_EQ(Fs().Delete(folder.listed(*name)), 0) << *name;
        EXPECT_FALSE(std::filesystem::exists(folder.game.path() / *name));
        // Three files less the deleted one.
        EXPECT_EQ(NamesIn(folder.game.path()).size(), 2u);
        folder.othersKept(*name);
    }
}
#endif
