// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs_faults.h"
#include "mainwindow/window_texts.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"
#include "watch_events.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {
using Names = std::vector<std::string>;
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
    QTimer* delay() { return form().findChild<QTimer*>(u"FolderWatchDelay"_s); }
    bool seenByTheWatcher(const std::function<void()>& change) {
        return SeenByTheWatch(form(), change);
    }

    // The session again, its game folder below a folder of this name, in the disk's bytes.
    void startSessionBelow(const std::string& name) {
        endSession();
        parent_ = std::make_unique<TempFolder>();
        const std::filesystem::path below = parent_->path() / name;
        std::filesystem::create_directory(below);
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray was = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(below.string())); // where TempFolder makes it
        startSession();
        if (wasSet) {
            qputenv("TMPDIR", was);
        } else {
            qunsetenv("TMPDIR");
        }
    }
    std::unique_ptr<TempFolder> parent_;

private Q_SLOTS:
    void init() {
        toolkit::InstallCoreHooks();
        startSession();
    }
    void cleanup() {
        endSession();
        parent_.reset();
    }

    // Also in a game folder whose name is no UTF-8 (an old zip, a copy from a Windows disk):
    // the folders are watched by the disk's bytes.
    void changesFromOutsideShowAndMarksFollowTheirFiles_data() {
        QTest::addColumn<QByteArray>("parent"); // the bytes of the game folder's parent's name
        QTest::newRow("dossier ordinaire") << QByteArray();
        QTest::newRow("dossier en Latin-1") << QByteArray("Jeux\xE9");
    }
    void changesFromOutsideShowAndMarksFollowTheirFiles() {
        QFETCH(QByteArray, parent);
        if (!parent.isEmpty()) {
            startSessionBelow(parent.toStdString());
        }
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
                                  kWatchWaitLimit);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(form()), (Names{"000 D", "001 E", "002 B", "010 A"}),
                                  kWatchWaitLimit);
        QTRY_COMPARE_WITH_TIMEOUT(form().StringGrid1->cell(2, 3), "Tour", kWatchWaitLimit);
        QCOMPARE(Marked(*form().StringGrid1), std::vector<int>{3});
        QCOMPARE(form().LabelSelections->text(), u"1"_s);
        QVERIFY(form().BtCommencer->isEnabled());
        QCOMPARE(Marked(*form().StringGrid2), std::vector<int>{3});
        QCOMPARE(form().Label3->text(), u"1"_s);
        QCOMPARE(form().StringGrid2->currentRow(), 3);

        // A save over a savegame in place changes no name in the folder.
        game_->write("savegame.0", SavegameBytes("Donjon", 11));
        QTRY_COMPARE_WITH_TIMEOUT(form().StringGrid1->cell(2, 1), "Donjon", kWatchWaitLimit);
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
        QTRY_COMPARE_WITH_TIMEOUT(form().StringGrid1->cellNote(1, 1),
                                  u"Une archive « Ville.007 » existe, avec d'autres octets"_s,
                                  kWatchWaitLimit);
        QVERIFY(messages_.isEmpty());
    }

    void theArchiveFolderIsFollowedWhenMadeAgain() {
        archive("A.001", 1);
        open();
        QVERIFY(seenByTheWatcher([&] { std::filesystem::remove_all(archives()); }));
        std::filesystem::create_directory(archives());
        archive("B.002", 2);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(form()), Names{"002 B"}, kWatchWaitLimit);
        // Watched again: a change there shows too.
        archive("C.003", 3);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(form()), (Names{"002 B", "003 C"}), kWatchWaitLimit);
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
        QTRY_COMPARE_WITH_TIMEOUT(savegames(), (Names{"savegame.0", "savegame.5"}),
                                  kWatchWaitLimit);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(form()), (Names{"001 A", "002 B"}), kWatchWaitLimit);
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

    // The watch is the player's whatever file system the program goes through: one that a
    // test puts in place (as the fault sweeps and the random run do) takes its reads too.
    void theWatchLooksThroughAnyFileSystem() {
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        open();
        core::FaultyFileSystem counting; // no fault: it only counts the calls
        const core::ScopedFileSystem installed(counting);
        game_->write("savegame.3", SavegameBytes("Pont", 8));
        QTRY_COMPARE_WITH_TIMEOUT(savegames(), (Names{"savegame.0", "savegame.3"}),
                                  kWatchWaitLimit);
        QVERIFY(!counting.Calls().empty());
        QVERIFY(messages_.isEmpty());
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
