// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hooks.h"
#include "disk_contents.h"
#include "fs_faults.h"
#include "mainwindow/window_texts.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"
#include "windows/progress_window.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

// Rows 1 to 15 of the savegame table as "name|description|number", empty rows as "".
QStringList Rows(const toolkit::StringGrid& grid) {
    QStringList rows;
    // Row 0 holds the headings, so counting starts at 1. The list has 15 entries however few
    // savegames there are, which lets a test compare it whole or index it by row minus one.
    for (int row = 1; row <= 15; ++row) {
        const std::string text =
            grid.cell(1, row) + '|' + grid.cell(2, row) + '|' + grid.cell(3, row);
        // Only a row with all three cells empty becomes "". A file whose header can't be read
        // still shows its name, as in "savegame.2||", and so stays distinct from an empty row.
        rows.append(text == "||" ? QString() : QString::fromLatin1(text.c_str()));
    }
    return rows;
}

} // namespace

// Each test writes savegames into the game folder, calls open() to build the table from them,
// marks rows by clicking, runs a command, then checks the files on disk and the message boxes
// collected in messages_. Files have to be in place before open(), since the table reflects the
// folder as it was last read. Replies to questions go into answers_ before the command runs,
// because the command asks them before click() or trigger() returns.
class SavegamesTest : public WindowTest {
    Q_OBJECT

    std::filesystem::path archives() const { return game_->path() / "Archives"; }

    // Rows count from 1, so with slots filled from 0 without gaps row n is savegame.(n-1). A click
    // toggles the mark, so naming a row twice would leave it unmarked.
    void mark(std::initializer_list<int> rows) {
        for (const int row : rows) {
            ClickRow(form().StringGrid1, row);
        }
    }
    QStringList texts() const {
        QStringList texts;
        for (const auto& m : messages_) {
            texts.append(m.text);
        }
        return texts;
    }

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function, and around each row of a
    // data-driven one.
    void init() { startSession(); }
    void cleanup() { endSession(); }

    void rebuildShowsOneRowPerSlotInSlotOrder_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("saveCount");
        QStringList all, allRows;
        // Written from slot 14 down to 0, the reverse of the expected rows, so the order in the
        // table can't simply be the order of creation.
        for (int slot = 14; slot >= 0; --slot) {
            all.append(u"savegame.%1"_s.arg(slot));
        }
        for (int slot = 0; slot < 15; ++slot) {
            allRows.append(u"savegame.%1|Sc%2|%3"_s.arg(slot).arg(slot).arg(slot + 100));
        }
        // Five files but three rows: "save.3" and "lisezmoi.txt" are neither shown nor counted,
        // although one of them ends in a slot number.
        QTest::newRow("0, 5, 14") << QStringList{u"savegame.14"_s, u"savegame.0"_s, u"savegame.5"_s,
                                                 u"save.3"_s, u"lisezmoi.txt"_s}
                                  << QStringList{u"savegame.0|Sc0|100"_s, u"savegame.5|Sc5|105"_s,
                                                 u"savegame.14|Sc14|114"_s}
                                  << 3;
        QTest::newRow("all fifteen") << all << allRows << 15;
        // Listed in order without regard to case: the copy first, then savegame.3, which wins.
        QTest::newRow("two names for slot 3") << QStringList{u"savegame.3"_s, u"SAVEGAME-copie.3"_s}
                                              << QStringList{u"savegame.3|Sc3|103"_s} << 2;
        // The short one shows no number of its own, and none of its neighbour's.
        QTest::newRow("40 bytes between two")
            << QStringList{u"savegame.1"_s, u"savegame.2:short"_s, u"savegame.3"_s}
            << QStringList{u"savegame.1|Sc1|101"_s, u"savegame.2||"_s, u"savegame.3|Sc3|103"_s}
            << 3;
    }
    void rebuildShowsOneRowPerSlotInSlotOrder() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        QFETCH(int, saveCount);
        for (const QString& file : files) {
            // ":short" is a marker for this test and is cut off before the name reaches the disk:
            // "savegame.2:short" writes savegame.2 with 40 bytes, fewer than a savegame's header.
            const QString name = file.section(u':', 0, 0);
            const int slot = name.section(u'.', -1).toInt();
            // Scene and number both derive from the slot, so slot 5 gives Sc5 and 105. A row that
            // took its data from another file would show up in the comparison.
            const std::string scene = "Sc" + std::to_string(slot);
            game_->write(name.toStdString(),
                         file.endsWith(u":short"_s)
                             ? std::string(40, 'x')
                             : SavegameBytes(name.startsWith(u"SAVEGAME-"_s) ? "Copie" : scene,
                                             static_cast<std::uint16_t>(slot + 100)));
        }
        open();
        // Rows() returns 15 entries, so the expected list is padded with empty ones, which also
        // checks that nothing follows the last savegame.
        while (rows.size() < 15) {
            rows.append(QString());
        }
        QCOMPARE(Rows(*form().StringGrid1), rows);
        // The count is of savegame files, not of rows: two files for slot 3 share one row and
        // still count as 2.
        QCOMPARE(form().Program.SaveCount, saveCount);
        QVERIFY(messages_.isEmpty());
    }

    void clicksMarkRowsAndTheCommandsFollow() {
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        game_->write("savegame.1", SavegameBytes("Le pont", 8));
        open();
        auto* grid = form().StringGrid1;
        QCOMPARE(form().LabelSelections->text(), u"0"_s);
        // Returns the state the three commands share and throws if one differs, so each check
        // below covers the button and both menu entries at once.
        const auto commandsEnabled = [&] {
            const bool on = form().BtCommencer->isEnabled();
            return form().Supprimer->isEnabled() == on &&
                           form().EffacerSelections1->isEnabled() == on
                       ? on
                       : throw std::logic_error("the three commands disagree");
        };
        QVERIFY(!commandsEnabled());

        // Neither the heading, an empty row, the right of the columns nor a right click mark.
        Click(grid, grid->cellRect(2, 0).center(), Qt::LeftButton);
        ClickRow(grid, 3);
        // The height is that of row 1, which does hold a savegame, so the click can be refused
        // only for being beyond the last column.
        Click(grid, QPoint(grid->viewport()->width() - 2, grid->cellRect(0, 1).center().y()),
              Qt::LeftButton);
        ClickRow(grid, 1, Qt::RightButton);
        // The right click can bring up the pop-up menu, which has to be gone before the next
        // clicks are sent to the grid.
        form().PopupMenu1->close();
        QCOMPARE(form().LabelSelections->text(), u"0"_s);
        QCOMPARE(grid->cell(0, 1), "");

        ClickRow(grid, 1);
        QCOMPARE(grid->cell(0, 1), "S");
        QCOMPARE(form().LabelSelections->text(), u"1"_s);
        QVERIFY(commandsEnabled());
        Click(grid, grid->cellRect(0, 2).center(), Qt::MiddleButton); // the mark column too
        QCOMPARE(grid->cell(0, 2), "S");
        QCOMPARE(form().LabelSelections->text(), u"2"_s);
        QCOMPARE(form().Program.SelectedSaveCount, 2);

        // The tick covers the marked cell 2 px right and 1 px below its corner.
        const QImage shot = grid->viewport()->grab().toImage();
        const QImage mark = form().markPicture().toImage();
        // The cell's corner is in the grid's own coordinates. It is converted to widget
        // coordinates by fromGrid and then to those of the viewport, because the screenshot was
        // taken of the viewport.
        const QPoint corner = grid->viewport()->mapFrom(
            grid, grid->fromGrid(grid->cellRect(0, 1).topLeft() + QPoint(2, 1)));
        // QImage treats images of different formats as unequal, so the tick is converted to the
        // screenshot's format first.
        QCOMPARE(shot.copy(QRect(corner, mark.size())), mark.convertToFormat(shot.format()));

        ClickRow(grid, 1);
        ClickRow(grid, 2);
        QCOMPARE(form().LabelSelections->text(), u"0"_s);
        QVERIFY(!commandsEnabled());

        // A rebuild empties the marks, and the count and the commands say so.
        ClickRow(grid, 2);
        // The files are unchanged, so row 2 still shows savegame.1 afterwards; its mark is lost
        // through the rebuild alone.
        form().FileListBox1.reread();
        QCOMPARE(grid->cell(0, 2), "");
        QCOMPARE(form().LabelSelections->text(), u"0"_s);
        QCOMPARE(form().Program.SelectedSaveCount, 0);
        QVERIFY(!commandsEnabled());
    }

    void archivingCopiesTheMarkedSavesByteForByte() {
        const std::string ville = SavegameBytes("Ville", 7, std::string(20000, 'v'));
        game_->write("savegame.0", ville);
        game_->write("savegame.1", ville); // the same save twice: one archive
        game_->write("savegame.2", SavegameBytes("", 345, "vide"));
        game_->write("savegame.3", SavegameBytes("Le pont", 8, "pont"));
        open();
        // Row 4, savegame.3, stays unmarked, so "Le pont.008" must not turn up among the archives.
        mark({1, 2, 3});
        form().BtCommencer->click();
        QVERIFY(messages_.isEmpty());
        // An archive is named after the scene, a dot and the number padded to three digits:
        // "Ville" and 7 give Ville.007, and an empty scene with 345 gives just ".345".
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"Ville.007", ".345"}));
        QVERIFY(Contents(archives() / "Ville.007") == ville);
        QCOMPARE(Contents(archives() / ".345"), SavegameBytes("", 345, "vide"));
        QCOMPARE(form().FileListBox2.items().size(), 2u);
        // The marks stay; a second run makes fresh copies and asks nothing.
        QCOMPARE(form().StringGrid1->cell(0, 3), "S");
        form().BtCommencer->click();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"Ville.007", ".345"}));
    }

    void archivingReportsEveryFailureOnceAndGoesOn() {
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        game_->write("savegame.1", std::string(40, 'x')); // no header
        game_->write("savegame.2", SavegameBytes("../../Evasion", 9));
        game_->write("savegame.3", SavegameBytes("a/b", 10));
        // The one good savegame sits between bad ones, so its archive appears only if the run
        // carries on past the earlier failures.
        game_->write("savegame.4", SavegameBytes("Le pont", 8));
        game_->write("savegame.5", SavegameBytes(".Cachette", 11)); // its archive hidden
        open();
        mark({1, 2, 3, 4, 5, 6});
        // Removed after marking and without a reread, so the table still lists the file and the
        // command does try to copy it.
        std::filesystem::remove(game_->path() / "savegame.0"); // vanished since the rebuild
        answers_ = {toolkit::MessageResult::Yes}; // to "Il y a des erreurs !", which ends alike
        form().BtCommencer->click();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Confirmation);
        // The text, then each savegame left out and why.
        QCOMPARE(messages_[0].text.split(u"\r\n"_s),
                 (QStringList{u"Il y a des erreurs ! "_s, u"savegame.0 : fichier introuvable"_s,
                              u"savegame.1 : plus court que l'en-tête d'une sauvegarde (40 octets "
                              u"sur 77)"_s,
                              u"savegame.2 : le nom de sa scène, « ../../Evasion », ne peut pas "
                              u"être un nom de fichier"_s,
                              u"savegame.3 : le nom de sa scène, « a/b », ne peut pas être un nom "
                              u"de fichier"_s,
                              u"savegame.5 : le nom de sa scène, « .Cachette », commence par un "
                              u"point : son archive serait un fichier caché"_s}));
        QCOMPARE(messages_[0].buttons, toolkit::MessageButton::Yes | toolkit::MessageButton::No);
        // Of the six marked savegames one is archived, and the refused ones leave no partial file
        // behind.
        QCOMPARE(NamesIn(archives()), std::set<std::string>{"Le pont.008"});
        QCOMPARE(NamesIn(game_->path()),
                 (std::set<std::string>{"Archives", "savegame.1", "savegame.2", "savegame.3",
                                        "savegame.4", "savegame.5"}));
        // Joined to the archive folder unchecked, "../../Evasion" would climb from Archives to the
        // game folder and then to its parent, so that is where a stray file would be.
        QVERIFY(!std::filesystem::exists(game_->path().parent_path() / "Evasion.009"));
    }

    void aDifferentArchiveIsReplacedOnlyOnYes() {
        game_->write("savegame.0", SavegameBytes("Ville", 7, "nouvelle partie"));
        // The archive folder is made by the test here, so that an older Ville.007 with the same
        // scene and number is already there when the program opens.
        std::filesystem::create_directory(archives());
        game_->write("Archives/Ville.007", SavegameBytes("Ville", 7, "ancienne partie"));
        open();
        mark({1});
        answers_ = {toolkit::MessageResult::No};
        form().BtCommencer->click();
        QCOMPARE(texts(), QStringList{u"L'archive <Ville.007> existe déjà et elle est "
                                      u"différente.\r\nVoulez-vous la remplacer ?"_s});
        QCOMPARE(messages_[0].buttons, toolkit::MessageButton::Yes | toolkit::MessageButton::No);
        QCOMPARE(Contents(archives() / "Ville.007"), SavegameBytes("Ville", 7, "ancienne partie"));

        answers_ = {toolkit::MessageResult::Yes};
        form().BtCommencer->click();
        // messages_ keeps growing over the test: one question from the refused run and one from
        // this run.
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(Contents(archives() / "Ville.007"), SavegameBytes("Ville", 7, "nouvelle partie"));
    }

    // Twins placed from outside: one holds the savegame's bytes, the other does not. The
    // copy would take the place of both, so the user is asked, and No keeps them all.
    void caseTwinsAreComparedEachOne() {
        const std::string save = SavegameBytes("Ville", 7, "partie");
        game_->write("savegame.0", save);
        std::filesystem::create_directory(archives());
        // This twin has the exact name and the same bytes, so a check that stopped at it would ask
        // nothing and the differing VILLE.007 would be lost unannounced.
        game_->write("Archives/Ville.007", save);
        game_->write("Archives/VILLE.007", SavegameBytes("Ville", 7, "autre partie"));
        open();
        mark({1});
        answers_ = {toolkit::MessageResult::No};
        form().BtCommencer->click();
        QCOMPARE(messages_.size(), 1);
        QVERIFY(messages_[0].text.startsWith(u"L'archive <Ville.007> existe déjà"_s));
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"Ville.007", "VILLE.007"}));
        QCOMPARE(Contents(archives() / "VILLE.007"), SavegameBytes("Ville", 7, "autre partie"));

        answers_ = {toolkit::MessageResult::Yes};
        form().BtCommencer->click();
        // After Yes a single file is left, under the name made from the savegame, even though the
        // twin with that name already had the right bytes.
        QCOMPARE(NamesIn(archives()), std::set<std::string>{"Ville.007"});
        QCOMPARE(Contents(archives() / "Ville.007"), save);
    }

    void aFullDiskLeavesEveryArchiveIntact() {
        game_->write("savegame.0", SavegameBytes("Ville", 7, std::string(30000, 'n')));
        game_->write("savegame.1", SavegameBytes("Le pont", 8, std::string(30000, 'n')));
        std::filesystem::create_directory(archives());
        game_->write("Archives/Ville.007", SavegameBytes("Ville", 7, "ancienne"));
        open();
        mark({1, 2});
        core::FaultyFileSystem fs;
        // Writes in the archive folder now fail with ENOSPC. The fault is set up after the test
        // has written its own files, which must succeed.
        fs.Inject(
            core::Fault::Error(core::FsOperation::Write, form().Program.ArchiveFolder, ENOSPC));
        // Installed until the end of the test. It is declared after fs and therefore destroyed
        // first, so the faulty file system outlives its use.
        const core::ScopedFileSystem full(fs);
        // Replace the different Ville.007; then "Il y a des erreurs !".
        answers_ = {toolkit::MessageResult::Yes, toolkit::MessageResult::Yes};
        form().BtCommencer->click();
        // The replacement question comes first and the report last. Both savegames are listed, so
        // a full disk on the first does not end the run.
        QCOMPARE(texts().last(), u"Il y a des erreurs ! \r\nsavegame.0 : disque plein\r\n"
                                 u"savegame.1 : disque plein"_s);
        // No Le pont.008 and no temporary file may remain, and the old Ville.007 keeps its bytes
        // even though its replacement was agreed to.
        QCOMPARE(NamesIn(archives()), std::set<std::string>{"Ville.007"});
        QCOMPARE(Contents(archives() / "Ville.007"), SavegameBytes("Ville", 7, "ancienne"));
    }

    void deletingAsksAndDeletesExactlyTheMarkedFiles_data() {
        QTest::addColumn<bool>("fromMenuBar");
        QTest::newRow("pop-up menu") << false;
        QTest::newRow("menu bar") << true;
    }
    void deletingAsksAndDeletesExactlyTheMarkedFiles() {
        QFETCH(bool, fromMenuBar);
        for (int slot = 0; slot < 4; ++slot) {
            // Scene and number are the same in all four, so the files differ by name alone and
            // deleting the wrong one shows in the folder listing.
            game_->write("savegame." + std::to_string(slot), SavegameBytes("Sc", 1));
        }
        open();
        mark({2, 4});
        // Both menus carry their own action for the same command, and each data row runs the whole
        // scenario through one of them.
        QAction* command = fromMenuBar ? form().EffacerSelections1 : form().Supprimer;
        answers_ = {toolkit::MessageResult::No};
        command->trigger();
        // Neither is in an archive: the question says so.
        QCOMPARE(texts(), QStringList{u"Etes vous sur de vouloir supprimer\r\n"
                                      u"  les fichiers sélectionnés ?\r\n"
                                      u"Attention : ces sauvegardes ne sont dans aucune archive :"
                                      u"\r\nsavegame.1 : Sc, n° 001\r\nsavegame.3 : Sc, n° 001"_s +
                                      NoTrashLine(*game_)});
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Confirmation);
        // Four savegames and the Archives folder: after No nothing is gone, and the marks and the
        // command stay as they were.
        QCOMPARE(NamesIn(game_->path()).size(), 5u);
        QCOMPARE(form().StringGrid1->cell(0, 2), "S");
        QVERIFY(form().Supprimer->isEnabled());

        // The keyboard row is put on an unmarked savegame, which must survive: the marks decide
        // what is deleted, not the current row.
        form().StringGrid1->setCurrentRow(3); // the keyboard on savegame.2
        answers_ = {toolkit::MessageResult::Yes};
        command->trigger();
        QCOMPARE(NamesIn(game_->path()),
                 (std::set<std::string>{"Archives", "savegame.0", "savegame.2"}));
        // With savegame.1 gone from row 2, savegame.2 moves from row 3 to row 2 and the current
        // row follows the file, not the number.
        QCOMPARE(form().StringGrid1->currentRow(), 2); // still on savegame.2, moved up
        QCOMPARE(Rows(*form().StringGrid1).mid(0, 3),
                 (QStringList{u"savegame.0|Sc|001"_s, u"savegame.2|Sc|001"_s, QString()}));
        // The joined text is empty only if both mark cells are, so no mark has passed to the
        // savegames that moved up.
        QCOMPARE(form().StringGrid1->cell(0, 1) + form().StringGrid1->cell(0, 2), "");
        QCOMPARE(form().LabelSelections->text(), u"0"_s);
        QVERIFY(!form().Supprimer->isEnabled());
        QVERIFY(!form().EffacerSelections1->isEnabled());
        QVERIFY(!form().BtCommencer->isEnabled());
    }

    // The game's platform refuses to delete a read-only file, also for root here.
    void aSavegameThatCannotBeDeletedIsNamed() {
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        game_->write("savegame.1", SavegameBytes("Le pont", 8));
        MakeReadOnly(game_->path() / "savegame.0");
        open();
        mark({1, 2});
        answers_ = {toolkit::MessageResult::Yes};
        form().Supprimer->trigger();
        // The confirmation, then one error naming just the file that stayed.
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(messages_[1].kind, toolkit::MessageKind::Error);
        QCOMPARE(messages_[1].text, u"Impossible de supprimer :\r\nsavegame.0"_s);
        QCOMPARE(messages_[1].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
        // savegame.0 fails first and savegame.1 is deleted all the same, so one refusal does not
        // stop the rest.
        QCOMPARE(NamesIn(game_->path()), (std::set<std::string>{"Archives", "savegame.0"}));
        QCOMPARE(Rows(*form().StringGrid1)[0], u"savegame.0|Ville|007"_s);
    }

    // A disk that takes its time: a command of a few files that lasts over half a second shows
    // how far it is, and is gone from the screen once done.
    void aSlowCommandShowsHowFarItIs_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("archiving") << false;
        QTest::newRow("deleting") << true;
    }
    void aSlowCommandShowsHowFarItIs() {
        QFETCH(bool, deleting);
        for (int slot = 0; slot < 3; ++slot) {
            // The numbers 10, 11 and 12 give each savegame an archive of its own; with equal ones
            // the three copies would end up as a single file.
            game_->write("savegame." + std::to_string(slot), SavegameBytes("Sc", 10 + slot));
        }
        open();
        mark({1, 2, 3});
        // Passes calls on to the current file system but delays the two that push data to disk, so
        // that a command on three small files takes long enough for the progress window.
        struct Slow final : core::ForwardingFileSystem {
            using ForwardingFileSystem::ForwardingFileSystem;
            // Has to be set before the first delayed call, since calling an empty std::function
            // throws.
            std::function<void()> waited;
            int Flush(core::FileHandle f) override {
                Wait();
                return ForwardingFileSystem::Flush(f);
            }
            int SyncFolder(const std::string& f) override {
                Wait();
                return ForwardingFileSystem::SyncFolder(f);
            }
            // At 150 ms a call, four waits make 600 ms and pass the half second. The callback runs
            // after the sleep, in the middle of the command, the one time the window can be seen.
            void Wait() {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                waited();
            }
        } fs(core::Fs());
        int shownSteps = 0;
        fs.waited = [&] {
            // The pointer may still be null, or the window hidden, during the first waits; those
            // are not counted.
            const ProgressWindow* window = form().progressWindow();
            if (window != nullptr && window->isVisible()) {
                // One step per marked file. A failed QCOMPARE here leaves just the lambda, but Qt
                // Test still records the failure.
                QCOMPARE(window->ProgressBar1->maximum(), 3);
                ++shownSteps;
            }
        };
        answers_ = {toolkit::MessageResult::Yes};
        {
            // The inner scope puts the normal file system back before the checks below read the
            // folders.
            const core::ScopedFileSystem installed(fs);
            if (deleting) {
                form().Supprimer->trigger();
            } else {
                form().BtCommencer->click();
            }
        }
        // This also guards the next line: a step was counted only with a window present, and a
        // failed QVERIFY returns before the pointer is used.
        QVERIFY(shownSteps > 0);
        QVERIFY(!form().progressWindow()->isVisible());
        // Deleting leaves just the Archives folder, 1 entry; archiving leaves it with the three
        // savegames, 4 entries.
        QCOMPARE(NamesIn(game_->path()).size(), deleting ? 1u : 4u); // the folder and savegames
        if (!deleting) {
            QCOMPARE(NamesIn(archives()).size(), 3u);
        }
    }

    void commandsWaitForARunningCopy() {
        // Large enough for the copy to yield on the way, which the check of tried confirms;
        // without a yield the checks after it would prove nothing.
        game_->write("savegame.0", SavegameBytes("Ville", 7, std::string(100000, 'v')));
        game_->write("savegame.1", SavegameBytes("Le pont", 8));
        open();
        mark({1});
        // Clicks that arrive while the copy yields to the window.
        bool tried = false;
        core::SetYieldHook([&] {
            if (!tried) {
                // Set before the clicks, so that if one of them led to another yield, the hook
                // would not start the same clicks again.
                tried = true;
                ClickRow(form().StringGrid1, 2);
                form().BtCommencer->click();
                form().Supprimer->trigger();
            }
        });
        form().BtCommencer->click();
        // The hook refers to the local variable tried, so it must be replaced before this function
        // returns.
        toolkit::InstallCoreHooks();
        QVERIFY(tried);
        QVERIFY(messages_.isEmpty()); // no question from the delete
        // The click on row 2 left no mark, so neither the table nor the set of files being copied
        // changed under the running command.
        QCOMPARE(form().StringGrid1->cell(0, 2), "");
        QCOMPARE(NamesIn(archives()), std::set<std::string>{"Ville.007"});
        QVERIFY(std::filesystem::exists(game_->path() / "savegame.0"));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(SavegamesTest)
#include "savegames_test.moc"
