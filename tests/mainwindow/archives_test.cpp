// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk_contents.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <set>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

// Fills a game folder with archive files, opens the main window on it and works the archive grid,
// the export and the reindexing through clicks, then compares the grid, the counters and the files
// on disk. Grid row 0 is the heading, so the first archive is row 1, and after archives(n) alone
// row r holds number r + 9. Tests that change the folder after open() call reread() or run a
// command before they look at the grid again. Replies to questions are queued in answers_ before
// the click that asks, and the boxes shown pile up in messages_.
class ArchivesTest : public WindowTest {
    Q_OBJECT

    toolkit::StringGrid* grid() { return program_->form1.StringGrid2; }

    // The default bytes serve tests that look at names and marks alone. At 7 bytes they are
    // shorter than the 77-byte header, so a test that exports must pass SavegameBytes. Creating
    // the folder again for each file does no harm.
    void archive(const std::string& name, const std::string& bytes = "archive") {
        std::filesystem::create_directories(game_->path() / "Archives");
        game_->write(std::filesystem::path("Archives") / name, bytes);
    }
    // `count` archives "Scene NN.0NN", NN from 10.
    void archives(int count) {
        // Starting at 10 keeps two digits in the name and three in the extension: 10 gives "Scène
        // 10.010". The header carries the same number, and no two files have equal bytes, so a
        // copied slot tells which archive it came from.
        for (int i = 10; i < 10 + count; ++i) {
            archive("Sc\xC3\xA8ne " + std::to_string(i) + ".0" + std::to_string(i),
                    SavegameBytes("Scene", static_cast<std::uint16_t>(i)));
        }
    }

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function, so marks, messages and files do not
    // carry over from one test to the next.
    void init() { startSession(); }
    void cleanup() { endSession(); }

    void theListIsInSaveNumberOrder() {
        // Written out of order on purpose. The names cover equal numbers that differ by letter or
        // only by case, numbers of three to five digits, and a name without any number.
        for (const char* name : {"Le pont.1024", "village.045", "Tour.12345", "VILLAGE.045",
                                 "Crypte.999", "Ville.045", "LISEZMOI"}) {
            archive(name);
        }
        open();
        // Numbers compare as numbers: 999 comes before 1024, where text order would put it after.
        // Among the three 045, "village" precedes "Ville" whatever the case, and capitals come
        // first when only the case differs. The file without a number goes last, its entry keeping
        // the separating space.
        const std::vector<std::string> entries = {"045 VILLAGE", "045 village",  "045 Ville",
                                                  "999 Crypte",  "1024 Le pont", "12345 Tour",
                                                  " LISEZMOI"};
        QCOMPARE(Entries(form()), entries);
        QCOMPARE(Column(*grid(), 1), entries);
        QCOMPARE(form().Program.ArchiveCount, 7);
        QCOMPARE(form().Label6->text(), u"7"_s);
        QVERIFY(form().BtIndexer->isEnabled());
        // The reindexing window has a grid of its own, filled from the same list, with the number
        // alone in column 0. The number is kept as written, "045" and not 45, and is empty for
        // LISEZMOI.
        const auto& reindex = *program_->form4.StringGrid2;
        QCOMPARE(Column(reindex, 1), entries);
        QCOMPARE(Column(reindex, 0),
                 (std::vector<std::string>{"045", "045", "045", "999", "1024", "12345", ""}));
    }

    void anEmptyFolderShowsTheHeadingAndFourEmptyRows() {
        open();
        // The grid never shrinks to its heading here: one heading row and four blank ones make 5.
        // Cell text is in Windows-1252, hence the single byte E8 for "è".
        QCOMPARE(grid()->rowCount(), 5);
        QCOMPARE(grid()->cell(1, 0), "       Description de la sc\xE8ne");
        QCOMPARE(Column(*grid(), 1), std::vector<std::string>(4));
        QCOMPARE(form().Label6->text(), u"0"_s);
        QVERIFY(!form().BtIndexer->isEnabled());
        // A blank row has no archive behind it, so clicking it must leave both the marks and the
        // count alone.
        ClickRow(grid(), 1);
        QVERIFY(Marked(*grid()).empty());
        QCOMPARE(form().Label3->text(), u"0"_s);
    }

    void marksUpToFifteen() {
        archives(20);
        open();
        // Nothing on the heading, an empty row... none here; below and beside the cells.
        Click(grid(), grid()->cellRect(1, 0).center());
        // Two pixels from the right edge, at the height of row 1, lies past the last column. A row
        // found from the height alone would be marked by mistake.
        Click(grid(), QPoint(grid()->viewport()->width() - 2, grid()->cellRect(1, 1).center().y()));
        QVERIFY(Marked(*grid()).empty());

        // Right marks row 1, middle marks row 2, then left takes the mark off row 2. Only row 1 is
        // left, which shows that the buttons share one toggle.
        ClickRow(grid(), 1, Qt::RightButton); // every button toggles
        ClickRow(grid(), 2, Qt::MiddleButton);
        ClickRow(grid(), 2);
        QCOMPARE(Marked(*grid()), std::vector<int>{1});
        QCOMPARE(form().Label3->text(), u"1"_s);
        QVERIFY(form().BtExporter->isEnabled());
        ClickRow(grid(), 1);
        QVERIFY(!form().BtExporter->isEnabled());

        // Rows 2 to 16 marked; then row 1, which comes first in row order: the sixteenth mark
        // in row order is row 16's, yet the row just clicked loses its mark.
        for (int row = 2; row <= 16; ++row) {
            ClickRow(grid(), row);
        }
        QVERIFY(messages_.isEmpty());
        QCOMPARE(form().Label3->text(), u"15"_s);
        ClickRow(grid(), 1);
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Warning);
        QCOMPARE(messages_[0].text, u"Vous ne pouvez sélectionner plus de 15 archives"_s);
        QCOMPARE(messages_[0].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
        QCOMPARE(Marked(*grid()).size(), 15u);
        QCOMPARE(Marked(*grid()).front(), 2);
        QCOMPARE(form().Label3->text(), u"15"_s);
        // Refusal works from the other end too: row 20 lies after the marked rows, and the last
        // mark stays on row 16. The count kept in Program must agree with the label.
        ClickRow(grid(), 20);
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(Marked(*grid()).back(), 16);
        QCOMPARE(form().Program.SelectedArchiveCount, 15);
    }

    // B.010 is row 1 and C.020 row 2, marked in reverse order. Marks tied to row numbers would
    // stay on 1 and 2 when A.005 takes the first row; tied to the files, they move to 2 and 3.
    void marksFollowTheirArchive() {
        archive("B.010");
        archive("C.020");
        open();
        ClickRow(grid(), 2);
        ClickRow(grid(), 1);
        archive("A.005"); // sorts in above both
        form().FileListBox2.reread();
        QCOMPARE(Column(*grid(), 1), (std::vector<std::string>{"005 A", "010 B", "020 C"}));
        QCOMPARE(Marked(*grid()), (std::vector<int>{2, 3}));
        QCOMPARE(form().Label3->text(), u"2"_s);

        // A mark goes with its file. Without B.010, C.020 moves up from row 3 to row 2 and keeps
        // its own mark, and the count drops from 2 to 1.
        std::filesystem::remove(game_->path() / "Archives" / "B.010");
        form().FileListBox2.reread();
        QCOMPARE(Marked(*grid()), std::vector<int>{2});
        QCOMPARE(grid()->cell(1, 2), "020 C");
        QCOMPARE(form().Label3->text(), u"1"_s);
        QCOMPARE(form().Program.SelectedArchiveCount, 1);

        // Every archive gone: the panel says so.
        std::filesystem::remove(game_->path() / "Archives" / "C.020");
        std::filesystem::remove(game_->path() / "Archives" / "A.005");
        form().FileListBox2.reread();
        QVERIFY(form().ListBox1.empty());
        QCOMPARE(grid()->rowCount(), 5);
        QCOMPARE(Column(*grid(), 1), std::vector<std::string>(4));
        QCOMPARE(Column(*program_->form4.StringGrid2, 1), std::vector<std::string>(4));
        QVERIFY(Marked(*grid()).empty());
        QCOMPARE(form().Label6->text(), u"0"_s);
        QCOMPARE(form().Label3->text(), u"0"_s);
        QVERIFY(!form().BtExporter->isEnabled() && !form().BtIndexer->isEnabled());
    }

    void exportCopiesTheMarkedRowsToTheFirstSlots() {
        // Rows 1 to 10 hold numbers 10 to 19 and Grande.1024 sorts after them as row 11. Marked
        // rows 2, 5, 9 and 11 are therefore numbers 11, 14, 18 and 1024, which go to slots 0 to 3
        // in that order.
        archives(10);
        archive("Grande.1024", SavegameBytes("Grande", 1024));
        // Slots 1 and 3 are taken and 0 and 2 are free. The capitals check that a slot is
        // recognised in either case.
        game_->write("SAVEGAME.1", "ancienne casse");
        game_->write("savegame.3", SavegameBytes("Garde", 3));
        const auto readOnly = game_->path() / "Archives" / "Sc\xC3\xA8ne 14.014";
        // The source is made read-only because a plain file copy can carry its permissions along,
        // which would leave the game a slot it cannot write.
        std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
        open();
        for (const int row : {2, 5, 9, 11}) {
            ClickRow(grid(), row);
        }
        answers_ = {toolkit::MessageResult::No}; // "Remplacer" the two in no archive
        form().BtExporter->click();
        QCOMPARE(messages_.size(), 1);
        // Only the taken slots are listed. Slot 1 holds no readable header, so its file name
        // stands alone; slot 3 adds the description and number.
        QVERIFY(messages_[0].text.endsWith(u"\r\nemplacement 1 - SAVEGAME.1\r\n"
                                           u"emplacement 3 - savegame.3 : Garde, n° 003"_s));
        // Reads an archive back by its number; inside this test it hides the method of the same
        // name.
        const auto archive = [&](int n) {
            return Contents(game_->path() / "Archives" /
                            ("Sc\xC3\xA8ne " + std::to_string(n) + ".0" + std::to_string(n)));
        };
        QCOMPARE(Contents(game_->path() / "savegame.0"), archive(11));
        QCOMPARE(Contents(game_->path() / "savegame.1"), archive(14));
        QCOMPARE(Contents(game_->path() / "savegame.2"), archive(18));
        QCOMPARE(Contents(game_->path() / "savegame.3"), SavegameBytes("Grande", 1024));
        // The export writes savegame.1 in lower case, so the old spelling has to go. Otherwise two
        // files would claim slot 1 where file names are case-sensitive.
        QVERIFY(!std::filesystem::exists(game_->path() / "SAVEGAME.1"));
        using std::filesystem::perms;
        QVERIFY((std::filesystem::status(game_->path() / "savegame.1").permissions() &
                 perms::owner_write) != perms::none);
        // The table shows them; the panel keeps its marks.
        QCOMPARE(form().StringGrid1->cell(3, 4), "1024");
        QCOMPARE(form().StringGrid1->cell(1, 2), "savegame.1");
        QCOMPARE(Marked(*grid()), (std::vector<int>{2, 5, 9, 11}));
        QCOMPARE(form().Label3->text(), u"4"_s);
    }

    void exportWithoutMarksStillRereadsTheTable() {
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        archives(2);
        open();
        // Written behind the window's back after open(), so the table can show it only if the
        // command rereads the folder.
        game_->write("savegame.5", SavegameBytes("Neuve", 9));
        form().StringGrid1->setCurrentRow(2);
        // The handler is called directly because the button is disabled while nothing is marked.
        form().BtExporterClick();
        QCOMPARE(form().StringGrid1->cell(1, 2), "savegame.5");
        QCOMPARE(form().StringGrid1->currentRow(), 1);
        QCOMPARE(form().StringGrid1->topRow(), 1);
        // Focus may arrive through the event loop, so this waits for it instead of testing once.
        QTRY_VERIFY(form().StringGrid1->hasFocus());
        QVERIFY(messages_.isEmpty());
    }

    // Names whose entry does not turn back into them: each row still acts on its own file.
    void aRowActsOnTheFileItWasListedFrom() {
        // Same description and number in all three, so only the trailing bytes tell which file was
        // copied.
        const std::string two = SavegameBytes("Le pont", 12, "deux chiffres");
        const std::string four = SavegameBytes("Le pont", 12, "quatre chiffres");
        const std::string three = SavegameBytes("Le pont", 12, "trois chiffres");
        archive("Le pont.12", two);
        archive("Le pont.0012", four);
        archive("Le pont.012", three);
        open();
        QCOMPARE(Column(*grid(), 1),
                 (std::vector<std::string>{"0012 Le pont", "012 Le pont", "12 Le pont"}));
        // The list counts from 0 and the grid from 1: item 2 is row 3. It keeps the file name
        // itself, as an entry alone does not give it back reliably.
        QCOMPARE(form().ListBox1[2].fileName, "Le pont.12");
        for (const int row : {1, 3}) {
            ClickRow(grid(), row);
        }
        form().BtExporter->click();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(Contents(game_->path() / "savegame.0"), four);
        QCOMPARE(Contents(game_->path() / "savegame.1"), two);

        archive("A.005", SavegameBytes("A", 5)); // sorts in between: the marks follow
        form().FileListBox2.reread();
        // A.005 becomes row 1, so the marks on rows 1 and 3 are now on 2 and 4.
        QCOMPARE(Marked(*grid()), (std::vector<int>{2, 4}));
        // The archive of their name, Le pont.012, holds other bytes: in no archive.
        answers_ = {kReplace};
        form().BtExporter->click();
        QCOMPARE(Contents(game_->path() / "savegame.1"), two);
    }

    // Names from an old zip (Windows-1252 bytes) or with a letter the code page lacks: each
    // row shows its name as meant, and every command reaches exactly its file.
    void namesOfAnyEncodingAreShownAndReached() {
        // Byte E2 is "â" in Windows-1252 but is not valid UTF-8 before a "t". The second name is
        // valid UTF-8 for a capital omega, which Windows-1252 does not have, so its row shows "?"
        // instead.
        const std::string raw = "Ch\xE2teau de Brume (fin).099";
        const std::string omega = "\xCE\xA9mega.005";
        for (const auto& [name, number] : {std::pair{raw, 99}, {omega, 5}, {"Ville.007", 7}}) {
            archive(name, SavegameBytes(name, static_cast<std::uint16_t>(number)));
        }
        open();
        QStringList shown;
        for (int row = 1; row <= 3; ++row) {
            shown << toolkit::ToQ(grid()->cell(1, row));
        }
        QCOMPARE(shown,
                 (QStringList{u"005 ?mega"_s, u"007 Ville"_s, u"099 Château de Brume (fin)"_s}));
        for (const int row : {1, 3}) {
            ClickRow(grid(), row);
        }
        form().BtExporter->click();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(Contents(game_->path() / "savegame.0"), SavegameBytes(omega, 5));
        QCOMPARE(Contents(game_->path() / "savegame.1"), SavegameBytes(raw, 99));

        // Reindexing asks two questions here, so two answers must be waiting before the click.
        answers_ = {toolkit::MessageResult::No, toolkit::MessageResult::Yes};
        form().BtIndexer->click();
        QCOMPARE(messages_.size(), 2); // the two questions, no failure
        const auto archives = game_->path() / "Archives";
        // Files are renumbered from 1 in list order, so 005, 007 and 099 become 001, 002 and 003.
        // The part before the number keeps its exact bytes.
        QCOMPARE(NamesIn(archives), (std::set<std::string>{"\xCE\xA9mega.001", "Ville.002",
                                                           "Ch\xE2teau de Brume (fin).003"}));
        // The number inside the header changes along with the name.
        QCOMPARE(Contents(archives / "Ch\xE2teau de Brume (fin).003"), SavegameBytes(raw, 3));

        // The undo's record keeps the names by their bytes too.
        form().Annuler1->trigger();
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(NamesIn(archives), (std::set<std::string>{omega, "Ville.007", raw}));
        QCOMPARE(Contents(archives / raw), SavegameBytes(raw, 99));
    }

    // A file of the folder that the game could not load is listed, but never exported: one box
    // names each marked one and why, and nothing is copied.
    void onlyArchivesAreExported() {
        archive("A.004", SavegameBytes("A", 4));
        // 35 bytes cannot hold the 77-byte header, though the name is in order. notes.txt is the
        // opposite case: good bytes under a name without a number.
        archive("Le pont de Keldrun.999", std::string(35, 'p'));
        archive("notes.txt", SavegameBytes("Notes", 1));
        game_->write("savegame.0", SavegameBytes("Garde", 3));
        open();
        // Taken before the export, to prove that even A.004, which is valid, was not copied over
        // savegame.0.
        const auto before = FilesBelow(game_->path());
        QCOMPARE(form().ListBox1.size(), 3u);
        for (const int row : {1, 2, 3}) {
            ClickRow(grid(), row);
        }
        form().BtExporter->click();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        QCOMPARE(
            messages_[0].text.split(u"\r\n"_s),
            (QStringList{u"Ces fichiers ne sont pas des archives : l'export n'a pas eu lieu."_s,
                         u"Le pont de Keldrun.999 : plus court que l'en-tête d'une sauvegarde "
                         u"(35 octets sur 77)"_s,
                         u"notes.txt : son nom n'est pas celui d'une archive (scène.numéro)"_s}));
        QVERIFY(FilesBelow(game_->path()) == before);
        // A refused export leaves nothing to undo.
        QVERIFY(!form().Annuler1->isEnabled());
    }

    void exportReportsTheArchivesItCouldNotCopy() {
        archives(3);
        open();
        for (const int row : {1, 2, 3}) {
            ClickRow(grid(), row);
        }
        // Removed after marking and without a reread, so the row is still listed and the copy
        // itself fails.
        std::filesystem::remove(game_->path() / "Archives" / "Sc\xC3\xA8ne 11.011");
        form().BtExporter->click();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        QCOMPARE(messages_[0].text, u"Impossible d'exporter :\r\nScène 11.011"_s);
        QCOMPARE(messages_[0].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
        QCOMPARE(Contents(game_->path() / "savegame.0"), SavegameBytes("Scene", 10));
        // The failed archive's slot stays empty and the others do not move up: number 12 still
        // goes to savegame.2.
        QVERIFY(!std::filesystem::exists(game_->path() / "savegame.1"));
        QCOMPARE(Contents(game_->path() / "savegame.2"), SavegameBytes("Scene", 12));
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(ArchivesTest)
#include "archives_test.moc"
