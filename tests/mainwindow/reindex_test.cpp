// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/header.h"
#include "core/names.h"
#include "disk_contents.h"
#include "fs_faults.h"
#include "mainwindow/core_messages.h"
#include "mainwindow/window_texts.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"
#include "toolkit/string_grid.h"
#include "windows/progress_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

// Drives the renumbering of archive files through the program's own windows and checks what it
// leaves behind: file names, save numbers in the headers, bytes, the archive list and the boxes
// shown. A test writes archives into the session's game folder, opens the program, puts the
// replies to the coming boxes in `answers_` and, for numbering by hand, queues a script for the
// reindex window. Only then does it click BtIndexer, because that click returns once the whole run
// is over, and the checks on `messages_`, the folder and the list follow. Disk errors come from a
// file system installed over the real one for the length of a scope, and two tests also take the
// run back with the undo action.
Q_DECLARE_METATYPE(core::FsOperation)

namespace {

using toolkit::MessageResult;

// The tests compare these texts character for character, with the line feed before the carriage
// return and each space before a break, so a change of wording in the program has to be made here
// as well.
const QString kFirstQuestion =
    u"Vous vous appréter à réindexer les archives par odre numérique !\n\r"
    u"Le programme fait un réindexage automatique! Voulez vous \n\r"
    u"choisir vous même les indexes ?"_s;
const QString kSecondQuestion =
    u"AVEZ VOUS PENSE A FAIRE UNE SAUVEGARDE DES ARCHIVES AVANT DE POURSUIVRE ?"_s;
// Head of the box shown when a run is given up before it starts. The tests append a carriage
// return and line feed, then the archive's name, " : " and the reason.
const QString kNothingRenumbered = u"Aucune archive n'a été réindexée : ces archives ne peuvent "
                                   u"pas prendre leur nouveau numéro."_s;
// Reason given both for a file marked read-only and for an open that fails with EACCES. An archive
// that no longer exists gets a different ending in brackets, spelled out in its own test.
const QString kNoWriting =
    u"elle ne s'ouvre pas en écriture (disque ou fichier protégé contre l'écriture)."_s;

// Counts the events of one type that reach the objects `which` picks, while it lives.
class EventCounter : public QObject {
public:
    // A filter on the application object sees the events of every object in the main thread before
    // they are delivered, so the counted window need not exist yet. The QObject destructor takes
    // the filter out again.
    EventCounter(QEvent::Type type, std::function<bool(QObject*)> which)
        : type_(type), which_(std::move(which)) {
        qApp->installEventFilter(this);
    }
    int count() const { return count_; }

protected:
    // The type is compared first, so `which_` is asked only about events of the wanted type. The
    // result is false in each case, which lets the event travel on: counting a paint must not stop
    // the painting.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == type_ && which_(object)) {
            ++count_;
        }
        return false;
    }

private:
    QEvent::Type type_;
    std::function<bool(QObject*)> which_;
    int count_ = 0;
};

} // namespace

// Qt Test runs each private slot as a test, once for each row of the matching `_data` slot if
// there is one, with `init` before and `cleanup` after each of those runs. No row therefore sees
// the files, boxes or undo of another.
class ReindexTest : public WindowTest {
    Q_OBJECT

    std::filesystem::path archives() const { return game_->path() / "Archives"; }

    // Archives "<scene>.<number>" whose headers hold their numbers.
    void archive(const std::string& scene, std::uint16_t number) {
        // Does nothing when the folder already exists, so a test can call this once per archive.
        std::filesystem::create_directories(archives());
        // The same number goes into the file name and the header: ("A", 4) gives "A.004" with 4
        // inside. Tests rely on the two agreeing at the start, then check them separately after a
        // run.
        game_->write(std::filesystem::path("Archives") /
                         core::MakeArchiveFileName(scene, core::SaveNumberText(number)),
                     SavegameBytes(scene, number, "partie " + scene));
    }
    // The save number in the header of an archive.
    static int HeaderNumber(const std::filesystem::path& path) {
        std::string description;
        // A word that is no number: if the header read does not replace it, `std::stoi` throws and
        // the test fails, instead of comparing a believable 0.
        std::string number = "none";
        core::ReadSaveHeader(path.string(), description, number);
        return std::stoi(number);
    }
    // Two savegames, the program opened, and row 2 of the savegame table current: the closing
    // refresh shows by making row 1 current.
    void openWithSavegames() {
        // The savegames must be on disk before `open()`, so that the table has a second row to
        // select. Their header numbers 7 and 8 differ from the 0 and 1 in their names.
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        game_->write("savegame.1", SavegameBytes("Pont", 8));
        open();
        form().StringGrid1->setCurrentRow(2);
    }
    // The gaps make each archive change its number in a run from 1 to 5: 4, 10, 17, 20 and 31
    // become 1, 2, 3, 4 and 5. C is the one made to fail, so there are archives both before and
    // after it.
    void fiveArchives() {
        archive("A", 4);
        archive("B", 10);
        archive("C", 17);
        archive("D", 20);
        archive("E", 31);
    }
    // The archive folder's files and their bytes.
    std::map<std::string, std::string> archived() const {
        // Keyed by file name, so comparing two of these maps finds a renamed, added, lost or
        // altered file at once.
        std::map<std::string, std::string> files;
        for (const auto& name : NamesIn(archives())) {
            files[name] = Contents(archives() / name);
        }
        return files;
    }
    // Reads column 1 from row 1 down. An entry is the extension, a space and the scene, so "A.004"
    // reads "004 A" and a file without an extension starts with the space.
    QStringList listed() {
        QStringList entries;
        for (int row = 1; row < form().StringGrid2->rowCount(); ++row) {
            entries.append(QString::fromLatin1(form().StringGrid2->cell(1, row).c_str()));
        }
        return entries;
    }
    // Once the reindex window shows: types the indexes, checks them, then either sets
    // `afterCheck` in place of the checked texts or leaves them, and presses Valider or Annuler.
    void answerWindow(QStringList indexes, bool valider = true, QStringList afterCheck = {}) {
        // The timer fires in the next event loop that runs, which is the one of the reindex window
        // opened by the click on BtIndexer. This function has returned long before, hence the
        // copies of the lists in the capture. It must be called before the click, as the click
        // waits for the window to close.
        QTimer::singleShot(0, this, [=, this] {
            TForm4& window = program_->form4;
            QVERIFY(window.isVisible());
            for (int row = 1; row <= indexes.size(); ++row) {
                window.StringGrid2->setCell(0, row, indexes[row - 1].toStdString());
            }
            // Valider becomes available through this check, so the check has to pass first. Texts
            // set afterwards reach the run unchecked, which is how the tests hand it empty cells
            // and numbers that are too large.
            window.BtVerifier->click();
            for (int row = 1; row <= afterCheck.size(); ++row) {
                window.StringGrid2->setCell(0, row, afterCheck[row - 1].toStdString());
            }
            // A failed check leaves Valider disabled: cancel rather than wait for ever.
            (valider && window.BtValider->isEnabled() ? window.BtValider : window.BitBtn2)->click();
        });
    }
    // Once the reindex window is active, runs `steps` in it; a window left open is then
    // cancelled, so that a failed step does not hang the test.
    void inWindow(std::function<void(TForm4&)> steps) {
        // `steps` is copied into the timer's function, but what it captures by reference lives in
        // the test. That holds because the test is still inside its click on BtIndexer while the
        // steps run.
        QTimer::singleShot(0, this, [this, steps] {
            TForm4& window = program_->form4;
            // Set up before the wait below, so that the window is also closed when it never
            // becomes active and QVERIFY leaves early. After steps that closed the window
            // themselves it does nothing.
            const auto close = qScopeGuard([&] {
                if (window.isVisible()) {
                    window.reject();
                }
            });
            QVERIFY(QTest::qWaitForWindowActive(&window));
            steps(window);
        });
    }
    // The key goes to whichever widget has the focus, as a player's would. There is such a widget
    // only in an active window, which is why `inWindow` waits for that first.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // The closing refresh ran: row 1 of the savegame table current and on top.
    bool refreshed() {
        // Tests start with row 2 current, so row 1 here cannot be left over from the opening.
        return form().StringGrid1->currentRow() == 1 && form().StringGrid1->topRow() == 1;
    }

private Q_SLOTS:
    void init() {
        // Installed before the session starts, and again for each run.
        toolkit::InstallCoreHooks(); // the yield and the trash, as the program has them
        startSession();
    }
    void cleanup() { endSession(); }

    // What the core reports of a renumbering is said in the words the players know, given here
    // in the program's own single-byte text; a renumbering that went well says nothing.
    void theProblemsOfARenumberingAreSaidInTheirOwnWords() {
        using Problem = core::Renumbered::Problem;
        const std::string path = "/jeu/Archives/Le pont.003";
        // The literal is cut after the last \xE9 because a hexadecimal escape takes in all the hex
        // digits that follow it: joined to "criture", its c would become part of the escape.
        // Elsewhere the next letter, such as g or r, is no hex digit.
        const std::string modify = "Impossible de modifier le fichier <Le pont.003> !\n\r"
                                   "Ce fichier est probablement prot\xE9g\xE9 contre l'\xE9"
                                   "criture\n\rou sur un disque en lecture seule comme un CDROM";
        // Each row pairs a result with the whole text of its box. After the problem come, where it
        // needs them, the system's error code, the file already in the way and the number left in
        // the header. The last row names no problem and so must show no box.
        const struct {
            core::Renumbered renumbered;
            std::string said; // empty: nothing
        } cases[] = {
            {{"", Problem::OpenFailed, EACCES},
             std::to_string(EACCES) + "  Erreur d'ouverture du fichier " + path},
            {{"", Problem::ReadFailed, EIO},
             std::to_string(EIO) + "  Erreur de lecture du fichier " + path},
            {{"", Problem::NotModified}, modify},
            {{"012", Problem::NotModified}, modify}, // its old name stayed beside the new
            {{"", Problem::NameTaken, 0, "/jeu/Archives/LE PONT.012"},
             "Impossible de renommer le fichier <Le pont.003> !\n\r"
             "Le fichier <LE PONT.012> existe d\xE9j\xE0"},
            {{"", Problem::HeaderLeftBehind, 0, {}, 268},
             "Impossible de renum\xE9roter le fichier <Le pont.003> !\n\r"
             "Il porte toujours ce nom, mais son en-t\xEAte contient le num\xE9ro 268"},
            {{"012"}, ""},
        };
        for (const auto& c : cases) {
            // Emptied for each case, so that the count of one below belongs to this case alone.
            messages_.clear();
            ShowRenumberingProblem(path, c.renumbered);
            if (c.said.empty()) {
                QVERIFY(messages_.isEmpty());
                continue;
            }
            QCOMPARE(messages_.size(), 1);
            QCOMPARE(messages_[0].text, toolkit::ToQ(c.said));
            QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
            // The box stores a set of buttons while `Ok` is a single one, so it is converted to
            // the set's type for the comparison.
            QCOMPARE(messages_[0].buttons,
                     static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
        }
    }

    // Abort ends things at the first question. In the other row the first No chooses automatic
    // numbers and the second says that no backup was made, so two boxes are expected instead of
    // one.
    void abortOrNoChangesNothing_data() {
        QTest::addColumn<QList<MessageResult>>("answers");
        QTest::newRow("abort") << QList<MessageResult>{MessageResult::Abort};
        QTest::newRow("no backup") << QList<MessageResult>{MessageResult::No, MessageResult::No};
    }
    void abortOrNoChangesNothing() {
        QFETCH(QList<MessageResult>, answers);
        archive("A", 4);
        openWithSavegames();
        answers_ = answers;
        form().BtIndexer->click();
        // The count is compared before the boxes are looked at: a failed QCOMPARE leaves the test,
        // so the indexes below are not used on a shorter list.
        QCOMPARE(messages_.size(), answers.size());
        QCOMPARE(messages_[0].text, kFirstQuestion);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Confirmation);
        QCOMPARE(messages_[0].buttons, toolkit::MessageButton::Yes | toolkit::MessageButton::No |
                                           toolkit::MessageButton::Abort);
        if (answers.size() == 2) {
            QCOMPARE(messages_[1].text, kSecondQuestion);
            QCOMPARE(messages_[1].kind, toolkit::MessageKind::Warning);
            QCOMPARE(messages_[1].buttons,
                     toolkit::MessageButton::Yes | toolkit::MessageButton::No);
        }
        QCOMPARE(NamesIn(archives()), std::set<std::string>{"A.004"});
        // Still on row 2, so the closing refresh did not run either. This is what sets these
        // answers apart from closing the first box or cancelling the window, which do refresh.
        QCOMPARE(form().StringGrid1->currentRow(), 2);
    }

    void automaticNumbersInListOrder() {
        archive("A", 4);
        archive("B", 10);
        archive("C", 17);
        openWithSavegames();
        // No declines choosing the indexes by hand, and Yes confirms the backup. Other tests of
        // the automatic way give the same pair.
        answers_ = {MessageResult::No, MessageResult::Yes};
        form().BtIndexer->click();
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"A.001", "B.002", "C.003"}));
        QCOMPARE(HeaderNumber(archives() / "A.001"), 1);
        QCOMPARE(HeaderNumber(archives() / "B.002"), 2);
        QCOMPARE(HeaderNumber(archives() / "C.003"), 3);
        // Compares the whole file with a new savegame that has number 3, which proves that the
        // renumbering touched nothing but the number.
        QCOMPARE(Contents(archives() / "C.003"), SavegameBytes("C", 3, "partie C"));
        QCOMPARE(listed(), (QStringList{u"001 A"_s, u"002 B"_s, u"003 C"_s}));
        // The automatic way also leaves its numbers in the index column of the reindex window,
        // here 002 for the second archive.
        QCOMPARE(QString::fromLatin1(program_->form4.StringGrid2->cell(0, 2).c_str()), u"002"_s);
        QVERIFY(refreshed());
        // Retried for a while, since the focus may arrive only after further events have been
        // handled.
        QTRY_VERIFY(form().StringGrid1->hasFocus());
    }

    void theRealBoxesEscapeLeadsToTheAutomaticWay() {
        archive("A", 4);
        archive("B", 10);
        openWithSavegames();
        // With no responder the program shows real message boxes, so `answers_` plays no part from
        // here on.
        toolkit::SetMessageResponder({});
        // Escape answers the first box (No: it has no Cancel); Return the warning (Yes).
        int boxes = 0;
        // The click on BtIndexer blocks while a box is open, but the box runs an event loop of its
        // own and this timer keeps firing in it. The count rises with each key sent, so the first
        // box gets Escape and a later one Return.
        QTimer keys;
        connect(&keys, &QTimer::timeout, this, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QTest::keyClick(box, boxes++ == 0 ? Qt::Key_Escape : Qt::Key_Return);
            }
        });
        keys.start(20);
        form().BtIndexer->click();
        keys.stop();
        QCOMPARE(boxes, 2);
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"A.001", "B.002"}));
    }

    void closingTheFirstBoxOrCancellingTheWindowOnlyRefreshes_data() {
        QTest::addColumn<QList<MessageResult>>("answers");
        QTest::newRow("close box")
            << QList<MessageResult>{MessageResult::Cancel, MessageResult::Yes};
        QTest::newRow("Annuler") << QList<MessageResult>{MessageResult::Yes, MessageResult::Yes};
    }
    void closingTheFirstBoxOrCancellingTheWindowOnlyRefreshes() {
        QFETCH(QList<MessageResult>, answers);
        archive("A", 4);
        archive("B", 10);
        openWithSavegames();
        answers_ = answers;
        // The script is queued only in the row that opens the reindex window. In the other row its
        // check that the window is visible would fail.
        if (answers[0] == MessageResult::Yes) {
            // Both indexes pass the check and Annuler is pressed after it, so the unchanged names
            // show that checking alone applies nothing.
            answerWindow({u"9"_s, u"8"_s}, false);
        }
        form().BtIndexer->click();
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"A.004", "B.010"}));
        QVERIFY(refreshed());
    }

    void byHand_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("afterCheck");
        QTest::addColumn<QStringList>("names");
        // The numbers are not in ascending order, which shows that each archive takes the index of
        // its own row and not its place in a sorted list.
        QTest::newRow("5, 3, 12") << QStringList{u"005"_s, u"003"_s, u"012"_s} << QStringList{}
                                  << QStringList{u"A.005"_s, u"B.003"_s, u"C.012"_s};
        // Row 1 not a number gets 0, and the rows after it count on from there.
        QTest::newRow("row 1 not a number")
            << QStringList{u"1"_s, u"2"_s, u"9"_s} << QStringList{QString(), QString(), u"9"_s}
            << QStringList{u"A.000"_s, u"B.001"_s, u"C.009"_s};
    }
    // The typed texts have to pass the check, then `afterCheck` replaces them. In the second row
    // the run reads "", "" and "9": the first gives 0, the empty second counts on to 1, and the
    // third is taken as 9.
    void byHand() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, afterCheck);
        QFETCH(QStringList, names);
        archive("A", 4);
        archive("B", 10);
        archive("C", 17);
        openWithSavegames();
        answers_ = {MessageResult::Yes, MessageResult::Yes};
        answerWindow(typed, true, afterCheck);
        form().BtIndexer->click();
        std::set<std::string> expected;
        for (const QString& name : names) {
            expected.insert(name.toStdString());
            // The part after the dot is read as a decimal number, so "C.012" must hold 12 in its
            // header.
            QCOMPARE(HeaderNumber(archives() / name.toStdString()), name.section(u'.', 1).toInt());
        }
        QCOMPARE(NamesIn(archives()), expected);
        // Just the two questions: a run that went well adds no box of its own.
        QVERIFY(messages_.size() == 2);
        QVERIFY(refreshed());
    }

    // The reindex window knows how many archives the main window lists: a click on an entry
    // takes the keyboard out of the indexes, a click on an index puts it back.
    void aClickInTheWindowSwitchesTheIndexEditing() {
        archive("A", 4);
        archive("B", 10);
        openWithSavegames();
        answers_ = {MessageResult::Yes, MessageResult::Yes};
        // Holds the editing state at three moments: as the window opens, after a click on the
        // entry in column 1, and after a click on the index in column 0.
        std::vector<bool> editing;
        inWindow([&](TForm4& window) {
            editing.push_back(window.StringGrid2->editing());
            Click(window.StringGrid2, window.StringGrid2->cellRect(1, 2).center());
            editing.push_back(window.StringGrid2->editing());
            Click(window.StringGrid2, window.StringGrid2->cellRect(0, 2).center());
            editing.push_back(window.StringGrid2->editing());
            press(Qt::Key_Escape);
        });
        form().BtIndexer->click();
        QCOMPARE(editing, (std::vector<bool>{true, false, true}));
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"A.004", "B.010"}));
    }

    // Each of the two files wants the name the other still has. Renaming Pont.001 first would need
    // Pont.002 to be free, so the run is refused as a whole, before any header is rewritten.
    void swappingTwoArchivesOfOneSceneLosesNothing() {
        archive("Pont", 1);
        archive("Pont", 2);
        openWithSavegames();
        answers_ = {MessageResult::Yes, MessageResult::Yes};
        answerWindow({u"002"_s, u"001"_s});
        form().BtIndexer->click();
        // The third box also proves that Valider was pressed: had the check failed, the script
        // would have cancelled and only the two questions would be here.
        QCOMPARE(messages_.size(), 3);
        QCOMPARE(messages_[2].text,
                 kNothingRenumbered + u"\r\nPont.001 : son nouveau nom Pont.002 est déjà pris."_s);
        QCOMPARE(Contents(archives() / "Pont.001"), SavegameBytes("Pont", 1, "partie Pont"));
        QCOMPARE(Contents(archives() / "Pont.002"), SavegameBytes("Pont", 2, "partie Pont"));
        QVERIFY(refreshed());
    }

    // A readme, notes and a file too short for a header share the folder: they keep their
    // names and bytes, no number is spent on them, and marks follow the archives.
    void onlyArchivesAreRenumberedAndMarksFollow_data() {
        QTest::addColumn<bool>("byHand");
        QTest::newRow("automatic") << false;
        QTest::newRow("by hand") << true;
    }
    void onlyArchivesAreRenumberedAndMarksFollow() {
        QFETCH(bool, byHand);
        archive("A", 4);
        archive("B", 10);
        const std::string readme(300, 'L');
        game_->write("Archives/LISEZMOI", readme);
        game_->write("Archives/notes.md", "des notes");
        game_->write("Archives/court.007", "court");
        openWithSavegames();
        // The list goes by extension, numbers first, so the short file stands between A and B.
        // After the run B has moved up to row 2 and the short file down to row 3.
        QCOMPARE(listed(), (QStringList{u"004 A"_s, u"007 court"_s, u"010 B"_s, u" LISEZMOI"_s,
                                        u"md notes"_s}));
        // Marks A and the readme, one file that gets a new name and one that does not. Both marks
        // must still be there after the list has been read again.
        for (const int row : {1, 4}) {
            ClickRow(form().StringGrid2, row);
        }
        answers_ = {byHand ? MessageResult::Yes : MessageResult::No, MessageResult::Yes};
        // The five texts belong to the five rows in list order. Row 1 gives A number 1, the 050 of
        // the short file is passed over, the empty row 3 makes B 2, and 060 and 070 belong to
        // files that are no archives.
        if (byHand) {
            // The short file's index is never read, and B's empty cell counts on from A.
            answerWindow({}, true, {u"001"_s, u"050"_s, QString(), u"060"_s, u"070"_s});
        }
        form().BtIndexer->click();
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(NamesIn(archives()),
                 (std::set<std::string>{"A.001", "B.002", "LISEZMOI", "court.007", "notes.md"}));
        QCOMPARE(HeaderNumber(archives() / "B.002"), 2);
        QCOMPARE(Contents(archives() / "LISEZMOI"), readme);
        QCOMPARE(Contents(archives() / "notes.md"), "des notes");
        QCOMPARE(Contents(archives() / "court.007"), "court");
        QCOMPARE(listed(), (QStringList{u"001 A"_s, u"002 B"_s, u"007 court"_s, u" LISEZMOI"_s,
                                        u"md notes"_s}));
        QCOMPARE(Marked(*form().StringGrid2), (std::vector<int>{1, 4}));
        // The label shows the number of marked entries, so it has to agree with the two marks
        // found above.
        QCOMPARE(form().Label3->text(), u"2"_s);
    }

    // The game's platform refuses to write a read-only file, also when the program runs as
    // root here: the box says so, and no archive changes.
    void aReadOnlyArchiveIsLeftAsItWas() {
        archive("A", 4);
        archive("B", 10);
        MakeReadOnly(archives() / "A.004");
        openWithSavegames();
        answers_ = {MessageResult::No, MessageResult::Yes};
        form().BtIndexer->click();
        // Two questions and one report. B.010 could be written, yet it keeps its number, because a
        // single archive that cannot take part stops the run for them all.
        QCOMPARE(messages_.size(), 3);
        QCOMPARE(messages_[2].text, kNothingRenumbered + u"\r\nA.004 : "_s + kNoWriting);
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"A.004", "B.010"}));
        QCOMPARE(Contents(archives() / "A.004"), SavegameBytes("A", 4, "partie A"));
        QVERIFY(refreshed());
    }

    void aVanishedArchiveStopsTheRunBeforeItStarts() {
        archive("A", 4);
        archive("B", 10);
        archive("C", 17);
        openWithSavegames();
        // Removed after the program has listed it, so the run still counts on a file that is gone.
        std::filesystem::remove(archives() / "B.010");
        answers_ = {MessageResult::No, MessageResult::Yes};
        form().BtIndexer->click();
        QCOMPARE(messages_.size(), 3);
        QCOMPARE(messages_[2].text,
                 kNothingRenumbered +
                     u"\r\nB.010 : elle ne s'ouvre pas en écriture (fichier introuvable)."_s);
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"A.004", "C.017"}));
        // B has left the list, so the folder was read again although nothing was renumbered.
        QCOMPARE(listed(), (QStringList{u"004 A"_s, u"017 C"_s}));
    }

    // One archive of five that the disk will not open for writing: neither way changes any
    // archive, and one box says which one and why.
    void anArchiveThatDoesNotOpenForWritingStopsTheWholeRun_data() {
        QTest::addColumn<bool>("byHand");
        QTest::newRow("automatic") << false;
        QTest::newRow("by hand") << true;
    }
    void anArchiveThatDoesNotOpenForWritingStopsTheWholeRun() {
        QFETCH(bool, byHand);
        fiveArchives();
        openWithSavegames();
        // Taken before the error is set up, as the state the folder must still have afterwards.
        const auto before = archived();
        core::FaultyFileSystem fs;
        // The error is tied to one operation on one path, so the other four archives open
        // normally. The path starts with the program's own archive folder text, to be the one the
        // program uses.
        fs.Inject(core::Fault::Error(core::FsOperation::Open,
                                     form().Program.ArchiveFolder + "C.017", EACCES));
        // The file system is in place until the end of the scope. It must outlive this object, and
        // being declared before it, it is destroyed after it.
        const core::ScopedFileSystem installed(fs);
        answers_ = {byHand ? MessageResult::Yes : MessageResult::No, MessageResult::Yes};
        if (byHand) {
            answerWindow({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s});
        }
        form().BtIndexer->click();
        QCOMPARE(archived(), before);
        QCOMPARE(messages_.size(), 3);
        QCOMPARE(messages_[2].kind, toolkit::MessageKind::Error);
        QCOMPARE(messages_[2].text, kNothingRenumbered + u"\r\nC.017 : "_s + kNoWriting);
        QCOMPARE(listed(),
                 (QStringList{u"004 A"_s, u"010 B"_s, u"017 C"_s, u"020 D"_s, u"031 E"_s}));
        QVERIFY(refreshed());
    }

    // Thousands of archives: before the first one changes, the question is gone and the
    // progress window shows, painted; its bar then counts the archives as they change.
    void aLongRenumberingShowsItsProgress() {
        constexpr int kCount = 2000;
        // The numbers run 3, 5, 7 and so on up to 2 * 1999 + 3 = 4001, which fits in 16 bits. They
        // rise with i, so in list order "Scene i" is given i + 1.
        for (int i = 0; i < kCount; ++i) {
            archive("Scene " + std::to_string(i), static_cast<std::uint16_t>(2 * i + 3));
        }
        openWithSavegames();
        toolkit::SetMessageResponder({});
        int boxes = 0;
        QTimer keys;
        connect(&keys, &QTimer::timeout, this, [&] {
            // Only message boxes are sent keys. Another modal window, should one be up when the
            // timer fires, gets none and is not counted as a box.
            if (auto* box =
                    qobject_cast<toolkit::MessageDialog*>(QApplication::activeModalWidget())) {
                QTest::keyClick(box, boxes++ == 0 ? Qt::Key_Escape : Qt::Key_Return);
            }
        });
        keys.start(20);
        int paints = 0;
        EventCounter painted(QEvent::Paint, [](QObject* object) {
            return object->objectName() == u"ProgressWindow"_s;
        });
        // Looks in on the run from inside: the hook is called just before each rename is passed to
        // the real file system. `renamed` must be set before this is installed, as calling an
        // empty std::function throws.
        struct Watched final : core::ForwardingFileSystem {
            using ForwardingFileSystem::ForwardingFileSystem;
            std::function<void(const std::string&)> renamed;
            int RenameNoReplace(const std::string& from, const std::string& to) override {
                renamed(from);
                return ForwardingFileSystem::RenameNoReplace(from, to);
            }
        } fs(core::Fs());
        bool boxShown = false;
        std::vector<int> counts;
        fs.renamed = [&](const std::string& from) {
            if (!core::IsArchiveFileName(core::FileNamePart(from))) {
                return; // the record's own files
            }
            const ProgressWindow* window = form().progressWindow();
            // True at the first archive only, the moment when the question must be gone and the
            // progress window painted. The paints are noted here because later ones would prove
            // nothing about the start.
            if (counts.empty()) {
                const auto windows = QApplication::topLevelWidgets();
                boxShown = std::any_of(windows.begin(), windows.end(), [](QWidget* widget) {
                    return qobject_cast<toolkit::MessageDialog*>(widget) != nullptr &&
                           widget->isVisible();
                });
                paints = painted.count();
                // On failure QVERIFY leaves this function only, not the test. The failure is still
                // recorded, and the rename goes ahead.
                QVERIFY(window != nullptr && window->isVisible());
                QCOMPARE(window->ProgressBar1->maximum(), kCount);
            }
            // Read before the rename, so it is the number of archives already done: at the last of
            // 2000 the bar stands at 1999.
            counts.push_back(window->ProgressBar1->value());
        };
        {
            // The scope ends the watching with the run, so that the undo below can be watched
            // separately.
            const core::ScopedFileSystem installed(fs);
            form().BtIndexer->click();
        }
        keys.stop();
        QCOMPARE(boxes, 2);
        QVERIFY(!boxShown);
        QVERIFY(paints > 0);
        QCOMPARE(counts.size(), std::size_t{kCount});
        QVERIFY(std::is_sorted(counts.begin(), counts.end()));
        QCOMPARE(counts.back(), kCount - 1);
        QVERIFY(!form().progressWindow()->isVisible());
        QCOMPARE(listed().front(), u"001 Scene 0"_s);
        // The last scene has i = 1999 and so takes number 2000, which needs four digits in the
        // name.
        QVERIFY(std::filesystem::exists(archives() / "Scene 1999.2000"));

        // Its undo shows the same window, counting the archives it puts back.
        counts.clear();
        {
            const core::ScopedFileSystem installed(fs);
            form().Annuler1->trigger();
        }
        QCOMPARE(counts.size(), std::size_t{kCount});
        QVERIFY(std::is_sorted(counts.begin(), counts.end()));
        QVERIFY(!form().progressWindow()->isVisible());
        QCOMPARE(form().LabelNotice->text(),
                 u"Annulation du réindexage : 2000 fichiers remis comme avant."_s);
        QVERIFY(std::filesystem::exists(archives() / "Scene 1999.4001"));
    }

    // The disk fails on one archive once the run is under way (as the undo reads it, or as it
    // takes its new name): that one is said and stays as it was, the others are renumbered,
    // and the undo takes them all back.
    void aFailureDuringTheRunLeavesTheOthersRenumbered_data() {
        QTest::addColumn<bool>("byHand");
        QTest::addColumn<core::FsOperation>("operation");
        QTest::addColumn<QString>("message");
        const QString unreadable = u"Impossible de lire le fichier <C.017> pour pouvoir "
                                   u"l'annuler !\n\rCe fichier n'est pas modifié."_s;
        const QString unmodified = u"Impossible de modifier le fichier <C.017> !\n\r"
                                   u"Ce fichier est probablement protégé contre l'écriture\n\r"
                                   u"ou sur un disque en lecture seule comme un CDROM"_s;
        // Two ways and two failing operations give four rows. The expected text depends on the
        // operation alone: a failed read means the undo could not keep the file, a failed rename
        // that the file could not be changed.
        for (const bool byHand : {false, true}) {
            const char* way = byHand ? "by hand" : "automatic";
            QTest::addRow("%s, read", way) << byHand << core::FsOperation::Read << unreadable;
            QTest::addRow("%s, rename", way)
                << byHand << core::FsOperation::RenameNoReplace << unmodified;
        }
    }
    void aFailureDuringTheRunLeavesTheOthersRenumbered() {
        QFETCH(bool, byHand);
        QFETCH(core::FsOperation, operation);
        QFETCH(QString, message);
        fiveArchives();
        openWithSavegames();
        const auto before = archived();
        {
            // The error lasts only for this scope. The undo further down then works on a disk that
            // answers normally.
            core::FaultyFileSystem fs;
            fs.Inject(core::Fault::Error(operation, form().Program.ArchiveFolder + "C.017", EIO));
            const core::ScopedFileSystem installed(fs);
            answers_ = {byHand ? MessageResult::Yes : MessageResult::No, MessageResult::Yes};
            if (byHand) {
                answerWindow({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s});
            }
            form().BtIndexer->click();
        }
        QCOMPARE(messages_.size(), 3);
        QCOMPARE(messages_[2].text, message);
        // C keeps 17, and the 3 meant for it stays unused: D and E still get 4 and 5, because the
        // numbers were given out before the failure.
        QCOMPARE(NamesIn(archives()),
                 (std::set<std::string>{"A.001", "B.002", "C.017", "D.004", "E.005"}));
        QCOMPARE(Contents(archives() / "C.017"), before.at("C.017"));
        QCOMPARE(HeaderNumber(archives() / "E.005"), 5);
        // C is now last, since 17 comes after 5 in the list.
        QCOMPARE(listed(),
                 (QStringList{u"001 A"_s, u"002 B"_s, u"004 D"_s, u"005 E"_s, u"017 C"_s}));
        QVERIFY(refreshed());
        form().Annuler1->trigger();
        // Covers C too, which the run left alone, so the undo must not have disturbed it.
        QCOMPARE(archived(), before);
    }

    // After a good check and Annuler, the next opening keeps Valider, the default button, only
    // for the very rows that were checked: Return applies nothing else.
    void aReopenedWindowKeepsValiderOnlyForTheRowsItChecked_data() {
        // `change` is what happens between the two openings, except for "index", where the first
        // opening itself checks an index other than the one the window shows when it opens again.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the same rows") << u"none"_s << true;
        QTest::newRow("an archive added") << u"added"_s << false;
        QTest::newRow("an archive renamed") << u"renamed"_s << false;
        QTest::newRow("another index checked") << u"index"_s << false;
    }
    void aReopenedWindowKeepsValiderOnlyForTheRowsItChecked() {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        archive("A", 4);
        archive("B", 10);
        openWithSavegames();
        answers_ = {MessageResult::Yes, MessageResult::Yes};
        // The first opening: reach the check button by keyboard, pass the check, then leave with
        // Escape, so that there is a good check but nothing is applied.
        inWindow([&](TForm4& window) {
            // The last index, which Tab leaves for the buttons.
            Click(window.StringGrid2, window.StringGrid2->cellRect(0, 2).center());
            if (change == u"index"_s) {
                QTest::keyClicks(window.StringGrid2, u"5"_s);
                press(Qt::Key_Return);
                // Waits until the typed 5 is in the cell, since the check reads the cells and must
                // see it.
                QTRY_COMPARE(window.StringGrid2->cell(0, 2), "5");
            }
            press(Qt::Key_Tab);
            // Makes sure of the focus before Space is pressed, as Space triggers whichever button
            // has it.
            QCOMPARE(QApplication::focusWidget(), window.BtVerifier);
            press(Qt::Key_Space);
            QVERIFY(window.BtValider->isEnabled());
            press(Qt::Key_Escape);
        });
        form().BtIndexer->click();
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"A.004", "B.010"}));

        if (change == u"added"_s) {
            archive("C", 17);
        } else if (change == u"renamed"_s) {
            std::filesystem::rename(archives() / "B.010", archives() / "Bis.010");
        }
        // Reads the folder into the list again, so that the second opening shows the added or
        // renamed archive.
        form().FileListBox2.reread();
        const auto before = archived();
        answers_ = {MessageResult::Yes, MessageResult::Yes};
        // Empty until the steps run, so a window that never became active fails the comparison
        // instead of passing for a disabled Valider.
        std::optional<bool> enabled;
        bool applied = false;
        inWindow([&](TForm4& window) {
            enabled = window.BtValider->isEnabled();
            // Return presses the default button. With Valider disabled the window stays open,
            // `applied` remains false and the guard in `inWindow` cancels it.
            press(Qt::Key_Return);
            applied = !window.isVisible();
        });
        form().BtIndexer->click();
        QCOMPARE(enabled, std::optional(kept));
        QCOMPARE(applied, kept);
        // Holds even where Valider was applied: the indexes shown are then the archives' own
        // numbers, 4 and 10, so no file changes.
        QCOMPARE(archived(), before);
    }

    // Every number is known before the first archive changes: one out of range changes none.
    void aNumberOutOfRangeStillShowsTheFolder_data() {
        // The limits give different reports: 70000 is a valid 32-bit integer but does not fit in
        // 16 bits, while 3000000000 cannot be read as a 32-bit integer at all.
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("report");
        QTest::newRow("above 65535") << u"70000"_s << u"Erreur de vérification d'étendue."_s;
        QTest::newRow("above 2147483647")
            << u"3000000000"_s << u"'3000000000' n'est pas une valeur entière correcte."_s;
    }
    void aNumberOutOfRangeStillShowsTheFolder() {
        QFETCH(QString, index);
        QFETCH(QString, report);
        archive("A", 4);
        archive("B", 10);
        archive("C", 17);
        openWithSavegames();
        answers_ = {MessageResult::Yes, MessageResult::Yes};
        // The indexes 1, 2 and 3 pass the check, then the middle one is replaced. A's index 1 is
        // good and comes first, so A.004 keeping its name shows that no archive was changed before
        // B's was read.
        answerWindow({u"1"_s, u"2"_s, u"3"_s}, true, {u"1"_s, index, u"3"_s});
        form().BtIndexer->click();
        QCOMPARE(messages_.size(), 3);
        QCOMPARE(messages_[2].text, report);
        QCOMPARE(NamesIn(archives()), (std::set<std::string>{"A.004", "B.010", "C.017"}));
        QCOMPARE(listed(), (QStringList{u"004 A"_s, u"010 B"_s, u"017 C"_s}));
        QVERIFY(refreshed());
    }
};

// Supplies `main` with a QApplication, which the windows need. The moc output is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(ReindexTest)
#include "reindex_test.moc"
