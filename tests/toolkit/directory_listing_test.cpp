// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/errors.h"
#include "core/names.h"
#include "temp_folder.h"
#include "toolkit/directory_listing.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using toolkit::DirectoryListing;

// Checks a listing against real files in a temporary folder: which names pass a mask, in what
// order, and what a failed read leaves behind. Once a folder is set, changing the mask or
// rereading refreshes the stored items, and a counter in the change handler shows when that
// happens. Each test fills its folder before handing it to the listing.
class DirectoryListingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsMatchingFilesSortedWithoutRegardToCase() {
        TempFolder dir;
        for (const char* name : {"savegame.3", "SAVEGAME.10", "b.0", "Autre.14", "save.15",
                                 "savegame.03", "notes.txt"}) {
            dir.write(name);
        }
        // A folder whose name would fit the mask; it must stay out of the list with the mask and
        // without it.
        std::filesystem::create_directory(dir.path() / "dossier.2");
        DirectoryListing listing;
        int notifications = 0;
        listing.setChangeHandler([&] { ++notifications; });
        listing.setMask(std::string(core::kSavegameMask)); // no folder yet: nothing read
        QCOMPARE(notifications, 0);
        listing.setFolder(dir.path().string()); // without the final separator
        QCOMPARE(notifications, 1);
        QCOMPARE(listing.folder(), dir.text());
        // save.15, savegame.03 and notes.txt fail the mask. Names sort as text, not by number:
        // SAVEGAME.10 comes before savegame.3 because 1 sorts before 3.
        const std::vector<std::string> expected = {"Autre.14", "b.0", "SAVEGAME.10", "savegame.3"};
        QCOMPARE(listing.items(), expected);

        // A look at the folder as it now is keeps the list and raises no notification.
        dir.write("savegame.4");
        const std::vector<std::string> now = {"Autre.14", "b.0", "SAVEGAME.10", "savegame.3",
                                              "savegame.4"};
        QCOMPARE(listing.readNow(), now);
        QCOMPARE(listing.items(), expected);
        QCOMPARE(notifications, 1);

        listing.reread();
        QCOMPARE(notifications, 2);
        QCOMPARE(listing.items().size(), std::size_t{5});

        listing.setMask({}); // every file
        QCOMPARE(notifications, 3);
        // The seven files written first plus savegame.4.
        QCOMPARE(listing.items().size(), std::size_t{8});
    }

    // Unsorted, the same names pass the same mask; only their order is left to the caller.
    void unsortedListsTheSameNames() {
        TempFolder dir;
        for (const char* name : {"savegame.3", "SAVEGAME.10", "b.0", "Autre.14", "notes.txt"}) {
            dir.write(name);
        }
        DirectoryListing listing;
        listing.setSorted(false);
        listing.setMask(std::string(core::kSavegameMask));
        listing.setFolder(dir.text());
        std::vector<std::string> names = listing.items();
        // std::sort compares bytes, capitals first, so SAVEGAME.10 comes before b.0 here, unlike
        // in the sorted listing.
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected = {"Autre.14", "SAVEGAME.10", "b.0", "savegame.3"};
        QCOMPARE(names, expected);
    }

    void aVanishedFolderFailsTheRead() {
        auto dir = std::make_unique<TempFolder>();
        dir->write("a.1");
        DirectoryListing listing;
        int notifications = 0;
        listing.setChangeHandler([&] { ++notifications; });
        listing.setFolder(dir->text());
        // Copied before the reset destroys the TempFolder, as the expected message needs it.
        const std::string folder = dir->path().string();
        dir.reset();
        try {
            listing.reread();
            QFAIL("the read should fail");
        } catch (const core::FolderReadError& error) {
            QCOMPARE(std::string(error.what()),
                     "Impossible de lire le r\xE9pertoire " + folder + " (erreur 2)");
        }
        // The one notification is from setFolder: the failed read adds none, and a.1 does not stay
        // listed.
        QCOMPARE(notifications, 1);
        QVERIFY(listing.items().empty());
    }
};

QTEST_GUILESS_MAIN(DirectoryListingTest)
#include "directory_listing_test.moc"
