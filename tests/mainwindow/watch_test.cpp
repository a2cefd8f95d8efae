// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"

#include <QAction>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {
using Names = std::vector<std::string>;
// Within half a second of the change, with room for a busy machine.
constexpr int kShowsWithin = 1000;
} // namespace

class WatchTest : public WindowTest {
    Q_OBJECT

    std::filesystem::path archives() const { return game_->path() / "Archives"; }
    void archive(const std::string& name, std::uint16_t number) {
        std::filesystem::create_directories(archives());
        game_->write(std::filesystem::path("Archives") / name, SavegameBytes(name, number));
    }
    // The file names of the savegame table's filled rows.
    Names savegames() {
        Names names;
        for (const auto& name : Column(*form().StringGrid1, 1)) {
            if (!name.empty()) {
                names.push_back(name);
            }
        }
        return names;
    }
    QFileSystemWatcher* watcher() { return form().findChild<QFileSystemWatcher*>(); }
    QTimer* delay() { return form().findChild<QTimer*>(u"FolderWatchDelay"_s); }

    // Makes a change and waits until the watcher has been told of it and has looked at the
    // folders since; false when that never came.
    bool seenByTheWatcher(const std::function<void()>& change) {
        QSignalSpy told(watcher(), &QFileSystemWatcher::directoryChanged);
        change();
        if (!QTest::qWaitFor([&] { return !told.isEmpty(); })) {
            return false;
        }
        QSignalSpy looked(delay(), &QTimer::timeout);
        return QTest::qWaitFor([&] { return !looked.isEmpty(); });
    }

private Q_SLOTS:
    void init() {
        toolkit::InstallCoreHooks();
        startSession(toolkit::MessageResult::Yes);
    }
    void cleanup() { endSession(); }

    void changesFromOutsideShowAndMarksFollowTheirFiles() {
        game_->write("savegame.3", SavegameBytes("Ville", 7));
        game_->write("savegame.6", SavegameBytes("Pont", 8));
        archive("A.001", 1);
        archive("B.002", 2);
        archive("C.003", 3);
        open();
        ClickRow(form().StringGrid1, 2); // savegame.6
        ClickRow(form().StringGrid2, 2); // B.002, the current row too

        // The game saves into a new slot and over a marked one; a file manager renames.
        game_->write("savegame.0", SavegameBytes("Crypte", 9));
        game_->write("savegame.6", SavegameBytes("Tour", 10));
        std::filesystem::rename(game_->path() / "savegame.3", game_->path() / "savegame.4");
        archive("D.000", 0);
        archive("E.001", 1);
        std::filesystem::rename(archives() / "A.001", archives() / "A.010");
        std::filesystem::remove(archives() / "C.003");

        QTRY_COMPARE_WITH_TIMEOUT(savegames(), (Names{"savegame.0", "savegame.4", "savegame.6"}),
                                  kShowsWithin);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(form()), (Names{"000 D", "001 E", "002 B", "010 A"}),
                                  kShowsWithin);
        QTRY_COMPARE_WITH_TIMEOUT(form().StringGrid1->cell(2, 3), "Tour", kShowsWithin);
        QCOMPARE(Marked(*form().StringGrid1), std::vector<int>{3});
        QCOMPARE(form().LabelSelections->text(), u"1"_s);
        QVERIFY(form().BtCommencer->isEnabled());
        QCOMPARE(Marked(*form().StringGrid2), std::vector<int>{3});
        QCOMPARE(form().Label3->text(), u"1"_s);
        QCOMPARE(form().StringGrid2->currentRow(), 3);

        // A save over a savegame in place changes no name in the folder.
        game_->write("savegame.0", SavegameBytes("Donjon", 11));
        QTRY_COMPARE_WITH_TIMEOUT(form().StringGrid1->cell(2, 1), "Donjon", kShowsWithin);
        QCOMPARE(form().StringGrid1->cell(3, 1), "011");
        QCOMPARE(Marked(*form().StringGrid1), std::vector<int>{3});
        QVERIFY(messages_.isEmpty());
    }

    // An archive replaced from outside under its own name no longer holds the savegame.
    void theArchivedStateFollowsAnArchiveReplacedFromOutside() {
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        std::filesystem::create_directories(archives());
        game_->write("Archives/Ville.007", SavegameBytes("Ville", 7));
        open();
        QCOMPARE(form().StringGrid1->cellNote(1, 1), u"Archivée sous « Ville.007 »"_s);
        game_->write("autre", SavegameBytes("Ville", 7, "autre partie"));
        QVERIFY(seenByTheWatcher(
            [&] { std::filesystem::rename(game_->path() / "autre", archives() / "Ville.007"); }));
        QTRY_COMPARE_WITH_TIMEOUT(form().StringGrid1->cellNote(1, 1), u"Dans aucune archive"_s,
                                  kShowsWithin);
        QVERIFY(messages_.isEmpty());
    }

    void theArchiveFolderIsFollowedWhenMadeAgain() {
        archive("A.001", 1);
        open();
        const QString folder = QString::fromStdString(archives().string());
        std::filesystem::remove_all(archives());
        QTRY_VERIFY(!watcher()->directories().contains(folder));
        std::filesystem::create_directory(archives());
        archive("B.002", 2);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(form()), Names{"002 B"}, kShowsWithin);
        QVERIFY(watcher()->directories().contains(folder));
        QVERIFY(messages_.isEmpty()); // a missing folder is waited for
    }

    void aChangeDuringACommandShowsWhenItEnds() {
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        archive("A.001", 1);
        open();
        ClickRow(form().StringGrid1, 1);
        bool seen = false;
        Names savesMeanwhile, archivesMeanwhile;
        toolkit::SetMessageResponder([&](const toolkit::MessageRequest& request) {
            messages_.append(request);
            seen = seenByTheWatcher([&] {
                game_->write("savegame.5", SavegameBytes("Pont", 8));
                archive("B.002", 2);
            });
            savesMeanwhile = savegames();
            archivesMeanwhile = Entries(form());
            return toolkit::MessageResult::No;
        });
        form().Supprimer->trigger();
        QCOMPARE(messages_.size(), 1); // the question of the deletion
        QVERIFY(seen);
        QCOMPARE(savesMeanwhile, Names{"savegame.0"});
        QCOMPARE(archivesMeanwhile, Names{"001 A"});
        QTRY_COMPARE_WITH_TIMEOUT(savegames(), (Names{"savegame.0", "savegame.5"}), kShowsWithin);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(form()), (Names{"001 A", "002 B"}), kShowsWithin);
        QCOMPARE(Marked(*form().StringGrid1), std::vector<int>{1});
    }

    void theReindexWindowIsLeftAlone() {
        archive("A.001", 1);
        archive("B.002", 2);
        open();
        bool seen = false;
        Names rowsMeanwhile, archivesMeanwhile;
        QTimer::singleShot(0, this, [&] {
            TForm4& window = program_->form4;
            seen = seenByTheWatcher([&] { archive("C.003", 3); });
            rowsMeanwhile = Column(*window.StringGrid2, 1);
            archivesMeanwhile = Entries(form());
            window.BitBtn2->click();
        });
        answers_ = {toolkit::MessageResult::Yes, toolkit::MessageResult::Yes}; // by hand
        form().BtIndexer->click();
        QVERIFY(seen);
        QCOMPARE(rowsMeanwhile, (Names{"001 A", "002 B"}));
        QCOMPARE(archivesMeanwhile, (Names{"001 A", "002 B"}));
        QCOMPARE(Entries(form()), (Names{"001 A", "002 B", "003 C"})); // read at its end
    }

    // After a command has read its folders again, what it changed there is not read once more.
    void aCommandsOwnChangesAreReadOnce() {
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        archive("A.001", 1);
        open();
        int savegameReads = 0;
        int archiveReads = 0;
        form().FileListBox1.setChangeHandler([&] {
            ++savegameReads;
            form().FileListBox1Change();
        });
        form().FileListBox2.setChangeHandler([&] {
            ++archiveReads;
            form().FileListBox2Change();
        });
        ClickRow(form().StringGrid1, 1);
        ClickRow(form().StringGrid2, 1);
        QVERIFY(seenByTheWatcher([&] { form().BtCommencer->click(); }));
        QVERIFY(seenByTheWatcher([&] { form().BtExporter->click(); }));
        QTRY_VERIFY(!delay()->isActive());
        QCOMPARE(Entries(form()), (Names{"001 A", "007 Ville"}));
        QCOMPARE(savegameReads, 1); // the export's
        QCOMPARE(archiveReads, 1);  // the archiving's
        QVERIFY(messages_.isEmpty());
    }
};

QTEST_MAIN(WatchTest)
#include "watch_test.moc"
