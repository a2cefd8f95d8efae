// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/undo.h"
#include "disk_contents.h"
#include "fs_faults.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "windows/tform5.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cerrno>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

// Runs the archive check from its menu item on folders built for the purpose, and compares the
// report window's text, buttons and visibility. The check turns the event loop while it works,
// which lets a test act on the window in the middle of a run through checkFromTheMenu. When the
// menu action returns, the check has ended or been stopped, so results are read without waiting.
// The tests also cover the clipboard, the folders that are not counted, and a later check after a
// stopped or closed one.
class CheckTest : public WindowTest {
    Q_OBJECT

    void archive(const std::string& name, const std::string& bytes) {
        game_->write(std::filesystem::path("Archives") / name, bytes);
    }
    // Same size and seed give equal bytes, and another seed gives different bytes of equal length.
    // Tests use this to separate true duplicates from files that merely have the same size.
    static std::string Data(std::size_t size, char seed) { return std::string(size, seed); }

    // Runs `during` at the check's first turn of the event loop, then chooses the menu item.
    void checkFromTheMenu(std::function<void(TForm5&)> during = {}) {
        // The timer is queued before the trigger because the trigger does not return until the
        // check is over. It fires once the check lets events through, when the window already
        // exists.
        if (during) {
            QTimer::singleShot(0, &form(), [this, during] { during(*form().checkWindow()); });
        }
        form().Verifier1->trigger();
        // A failed QVERIFY leaves only this helper, not the test that called it.
        QVERIFY(form().checkWindow() != nullptr);
    }
    TForm5& window() { return *form().checkWindow(); }

private Q_SLOTS:
    void init() {
        startSession();
        // The session has to start first, since game_ is used here. The archive() helper relies on
        // this folder being there.
        std::filesystem::create_directory(game_->path() / "Archives");
    }
    void cleanup() { endSession(); }

    // One archive folder with a case of each kind: the menu item shows them in groups, the
    // copy button puts the same text on the clipboard, and no file changed.
    void showsWhatDoesNotFitInGroups() {
        // The one file with nothing to report: its name and header agree, and no other file has
        // its number or its bytes.
        archive("Le village.001", SavegameBytes("Le village", 1, Data(3000, 'a')));
        archive("Court.005", "trop court");
        // The name says 99 and the header 98. The raw Windows-1252 byte also checks that the
        // report shows "Château" properly.
        archive("Ch\xE2teau.099", SavegameBytes("Chateau", 98, Data(500, 'c')));
        // These two share number and data but not the description in the header, so they count as
        // a shared number and not as identical files.
        archive("La crypte.044", SavegameBytes("La crypte", 44, Data(700, 'd')));
        archive("Le donjon.044", SavegameBytes("Le donjon", 44, Data(700, 'd')));
        // Equal down to the last byte, so this pair appears in two groups: shared number and
        // identical archives.
        archive("Ville.007", SavegameBytes("Ville", 7, Data(2000, 'e')));
        archive("Ville (copie).007", SavegameBytes("Ville", 7, Data(2000, 'e')));
        // Same header and same length but other data: comparing sizes or headers alone would
        // wrongly call them identical.
        archive("Tour.020", SavegameBytes("Tour", 20, Data(900, 'f')));
        archive("Tour bis.020", SavegameBytes("Tour", 20, Data(900, 'g')));
        archive("LISEZMOI", "Mes archives");
        archive("Le pont.003", SavegameBytes("Le pont", 3));
        std::filesystem::create_directories(game_->path() / "Archives" / core::kUndoFolderName);
        archive(std::string(core::kUndoFolderName) + "/releve", "Archivage");
        open();
        // No record can be read there: the start sets the folder aside, and says so.
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].text.startsWith(u"L'enregistrement de l'annulation <"_s),
                 qPrintable(messages_[0].text));
        messages_.clear();
        // Taken after open(), because setting the undo folder aside already changes the tree.
        const auto before = FilesBelow(game_->path());

        TForm1& f = form();
        QCOMPARE(f.Fichier1->actions().first(), f.Verifier1);
        QCOMPARE(f.Fichier1->actions().at(1), f.Imprimer1);
        QCOMPARE(f.Verifier1->text(), u"&Vérifier les archives"_s);
        // A file that does not open: none can be made so for root.
        core::FaultyFileSystem fs;
        // The fault is tied to one path, so the other files open normally. EACCES is 13 on Linux,
        // the number the report gives as "erreur 13".
        fs.Inject(core::Fault::Error(core::FsOperation::Open,
                                     form().Program.ArchiveFolder + "Le pont.003", EACCES));
        {
            core::ScopedFileSystem installed(fs);
            checkFromTheMenu();
        }

        TForm5& w = window();
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), u"Vérification des archives"_s);
        QCOMPARE(w.windowModality(), Qt::ApplicationModal);
        // The eleven files written directly in the folder, including the unreadable one. The
        // folder set aside and its contents are not counted.
        QCOMPARE(w.Label1->text(), u"Fichiers examinés : 11"_s);
        QVERIFY(!w.ProgressBar1->isVisible());
        const QString text = u"Fichiers plus courts que l'en-tête (77 octets) :\n"
                             u"   Court.005   (10 octets)\n"
                             u"\n"
                             u"Archives dont le nom ne porte pas le numéro de l'en-tête :\n"
                             u"   Château.099   (en-tête : 098)\n"
                             u"\n"
                             u"Numéros de sauvegarde portés par plusieurs archives :\n"
                             u"   007   Ville (copie).007\n"
                             u"   007   Ville.007\n"
                             u"   020   Tour bis.020\n"
                             u"   020   Tour.020\n"
                             u"   044   La crypte.044\n"
                             u"   044   Le donjon.044\n"
                             u"\n"
                             u"Archives identiques sous plusieurs noms :\n"
                             u"   Ville (copie).007  =  Ville.007\n"
                             u"\n"
                             u"Fichiers qui ne sont pas des archives :\n"
                             u"   LISEZMOI\n"
                             u"\n"
                             u"Fichiers illisibles :\n"
                             u"   Le pont.003   (erreur 13)"_s;
        // Compared as lists of lines, so that a failure points to the first line that differs.
        QCOMPARE(w.Memo1->toPlainText().split(u'\n'), text.split(u'\n'));
        QVERIFY(messages_.isEmpty());

        // Other text goes on the clipboard first, so finding the report there proves that the
        // button put it there.
        QGuiApplication::clipboard()->setText(u"autre chose"_s);
        QVERIFY(w.BtCopier->isEnabled());
        QTest::mouseClick(w.BtCopier, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QVERIFY(w.isVisible());
        QTest::mouseClick(w.BtFermer, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(FilesBelow(game_->path()), before);
    }

    // Nothing to report is one line, and Escape closes the window.
    void aFolderInOrderSaysSoInOneLine() {
        archive("Le village.001", SavegameBytes("Le village", 1, Data(3000, 'a')));
        // Same data as the first archive, but another header, so not a duplicate. Its four-digit
        // number must match the header like any other.
        archive("La crypte.1024", SavegameBytes("La crypte", 1024, Data(3000, 'a')));
        // Both folders of the program's own stand among the archives, yet the count stays at 2 and
        // neither is reported.
        std::filesystem::create_directories(game_->path() / "Archives" / core::kUndoFolderName);
        std::filesystem::create_directories(game_->path() / "Archives" / core::kSetAsideFolderName);
        open();
        checkFromTheMenu();
        TForm5& w = window();
        QCOMPARE(w.Memo1->toPlainText(), u"Rien à signaler : les archives sont en ordre."_s);
        QCOMPARE(w.Label1->text(), u"Fichiers examinés : 2"_s);
        // The key press is sent once the window is active, as Escape is meant for the window in
        // use.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    // Stopped, the check shows no result; closed while it runs, it shows nothing at all, and
    // the next one runs to its end.
    void aStoppedCheckShowsNoResult() {
        archive("Court.005", "trop court");
        open();
        QString roundShown;
        bool barShown = false;
        // Capturing locals by reference works because the callback runs before checkFromTheMenu
        // returns. If it never ran, roundShown would stay empty and the comparison below would
        // fail.
        checkFromTheMenu([&](TForm5& w) {
            roundShown = w.Label1->text();
            barShown = w.ProgressBar1->isVisible();
            QTest::mouseClick(w.BtArreter, Qt::LeftButton);
        });
        TForm5& w = window();
        QCOMPARE(roundShown, u"Lecture des en-têtes…"_s);
        QVERIFY(barShown);
        QVERIFY(w.isVisible());
        QCOMPARE(w.Label1->text(), u"Vérification arrêtée."_s);
        QCOMPARE(w.Memo1->toPlainText(), u"Vérification arrêtée avant la fin : aucun résultat."_s);
        // With no result there is nothing to copy, and with the check over there is nothing to
        // stop.
        QVERIFY(!w.BtCopier->isEnabled() && !w.BtArreter->isEnabled());

        // The same window object serves again, so w stays valid for this check and the next. Its
        // text must be empty, not left over from the stopped run.
        checkFromTheMenu([](TForm5& w) { QTest::mouseClick(w.BtFermer, Qt::LeftButton); });
        QVERIFY(!w.isVisible());
        QVERIFY(w.Memo1->toPlainText().isEmpty());

        // An earlier stop or close must not carry over: this run reaches its report and lists
        // Court.005.
        checkFromTheMenu();
        QVERIFY(w.isVisible());
        QVERIFY(w.Memo1->toPlainText().startsWith(u"Fichiers plus courts"_s));
    }
};

QTEST_MAIN(CheckTest)
#include "check_test.moc"
