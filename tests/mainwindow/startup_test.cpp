// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/folder_lock.h"
#include "core/names.h"
#include "core/text.h"
#include "core/undo.h"
#include "disk_contents.h"
#include "fs_faults.h"
#include "mainwindow/core_messages.h"
#include "mainwindow/tform1.h"
#include "mainwindow/window_texts.h"
#include "memory_disk.h"
#include "program_windows.h"
#include "temp_folder.h"
#include "toolkit/message_box.h"
#include "toolkit/pictures.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

// The real file system with a free space that the test chooses.
class FreeSpaceStub final : public core::ForwardingFileSystem {
public:
    FreeSpaceStub() : ForwardingFileSystem(core::PlatformFileSystem()) {}
    std::int64_t FreeBytes(const std::string& path) override {
        ++queries;
        queriedPath = path;
        return free;
    }
    void reset() {
        free = 5'000'000'000;
        queries = 0;
        queriedPath.clear();
    }

    std::int64_t free = 5'000'000'000;
    int queries = 0;
    std::string queriedPath;
};

bool Contains(const std::vector<std::string>& items, const std::string& name) {
    return std::find(items.begin(), items.end(), name) != items.end();
}

const QString kAlreadyOpen = u"Keldrun Archive est déjà ouvert pour ce dossier de jeu.\r\n"
                             u"Un seul programme à la fois peut travailler sur ses sauvegardes."_s;

std::filesystem::path LockOf(const TempFolder& game) {
    return game.path() / "Archives" / core::kLockFileName;
}

// A process id that no process has any more.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
    FreeSpaceStub fs_;
    std::unique_ptr<core::ScopedFileSystem> installed_;
    QList<toolkit::MessageRequest> messages_;

private Q_SLOTS:
    void initTestCase() { toolkit::UseProgramPictures(); } // as the program does

    void init() {
        fs_.reset();
        installed_ = std::make_unique<core::ScopedFileSystem>(fs_);
        messages_.clear();
        toolkit::SetMessageResponder([this](const toolkit::MessageRequest& r) {
            messages_.append(r);
            return toolkit::MessageResult::Ok;
        });
    }
    void cleanup() {
        toolkit::SetMessageResponder({});
        installed_.reset();
    }

    // Every button keeps its picture, and reading them loads no image-format plug-in: the
    // pictures are the program's own, read with their format named. First of this process's
    // tests: the style loads the plug-ins later anyway, when it first paints a group box.
    void buttonsCarryTheirPicturesWithoutImagePlugins() {
        TempFolder game;
        Program4 p(game);
        const QPushButton* const buttons[] = {
            p.form1.BtCommencer, p.form1.BtExporter, p.form1.BtIndexer,  p.form1.BitBtn1,
            p.form3.BitBtn1,     p.form4.BtValider,  p.form4.BtVerifier, p.form4.BitBtn2};
        for (const QPushButton* button : buttons) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                const QImage picture = button->icon().pixmap(16, 16, mode).toImage();
                QVERIFY2(!picture.isNull(), qPrintable(button->text()));
                // Not a blank square: at least one pixel is opaque.
                bool drawn = false;
                for (int y = 0; y < picture.height() && !drawn; ++y) {
                    for (int x = 0; x < picture.width() && !drawn; ++x) {
                        drawn = picture.pixelColor(x, y).alpha() > 0;
                    }
                }
                QVERIFY2(drawn, qPrintable(button->text()));
            }
        }
        // The same OK picture wherever a button says yes.
        const QImage ok = p.form1.BtCommencer->icon().pixmap(16, 16).toImage();
        QCOMPARE(p.form3.BitBtn1->icon().pixmap(16, 16).toImage(), ok);
        QCOMPARE(p.form4.BtValider->icon().pixmap(16, 16).toImage(), ok);
        QVERIFY(p.form1.BtIndexer->icon().pixmap(16, 16, QIcon::Disabled).toImage() !=
                p.form1.BtIndexer->icon().pixmap(16, 16).toImage());

        QFile maps(u"/proc/self/maps"_s);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image plug-in was loaded");
    }

    void createsTheMissingArchiveFolderAndPointsTheListings() {
        TempFolder game;
        game.write("savegame.0");
        game.write("lisezmoi.txt");
        Program4 p(game);
        QVERIFY(p.form1.created());
        QVERIFY(messages_.isEmpty());
        QVERIFY(std::filesystem::is_directory(game.path() / "Archives"));
        QCOMPARE(p.form1.Program.ProgramFolder, game.text());
        QCOMPARE(p.form1.Program.ArchiveFolder, game.text() + "Archives/");
        QCOMPARE(p.form1.FileListBox1.folder(), game.text());
        QCOMPARE(p.form1.FileListBox1.items(), std::vector<std::string>{"savegame.0"});
        QCOMPARE(p.form1.FileListBox2.folder(), p.form1.Program.ArchiveFolder);
        QCOMPARE(fs_.queriedPath, game.text());
        QVERIFY(!p.form1.Program.ListsReady);
    }

    // Also one copied from another system in another case, never a second one beside it; the
    // copies a crash left behind go, in both folders. Never listed: a copy under way, the lock
    // and the file made while a lock left by a crash is taken over.
    void keepsAnExistingArchiveFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("Archives") << u"Archives"_s;
        QTest::newRow("archives") << u"archives"_s;
        QTest::newRow("ARCHIVES") << u"ARCHIVES"_s;
    }
    void keepsAnExistingArchiveFolder() {
        QFETCH(QString, folder);
        TempFolder game;
        const std::filesystem::path archives = game.path() / folder.toStdString();
        std::filesystem::create_directory(archives);
        game.write(archives / "Le pont.003", "x");
        game.write(archives / ".~copie-0123abcd.tmp", "moiti\xC3\xA9");
        game.write(".~copie-89abcdef.tmp", "moiti\xC3\xA9");
        game.write("savegame.0");
        Program4 p(game);
        QVERIFY(p.form1.created());
        QVERIFY(messages_.isEmpty());
        QCOMPARE(NamesIn(game.path()), (std::set<std::string>{folder.toStdString(), "savegame.0"}));
        QCOMPARE(NamesIn(archives), std::set<std::string>{"Le pont.003"});
        const std::string lock(core::kLockFileName);
        QVERIFY(std::filesystem::is_regular_file(archives / lock));
        QCOMPARE(p.form1.Program.ArchiveFolder, archives.string() + "/");

        game.write(archives / ".~copie-00000000.tmp");
        game.write(archives / (lock + ".rmlock"));
        p.form1.show();
        QTRY_VERIFY(p.form1.Program.ListsReady);
        QCOMPARE(Entries(p.form1), std::vector<std::string>{"003 Le pont"});
    }

    // A second program on the game folder says so and ends before it touches a file: the
    // first one's unfinished undo record and its copy under way stay as they are. Also where
    // the game folder's name is not plain ASCII, so that the lock is where the folder is.
    void aSecondProgramOnTheGameFolderEndsUntouched_data() {
        QTest::addColumn<QByteArray>("folder"); // its bytes on disk
        QTest::newRow("ASCII") << QByteArray("Keldrun");
        QTest::newRow("accent") << QByteArray("Ch\xC3\xA2teau");
        QTest::newRow("not UTF-8") << QByteArray("Ch\xE2teau");
    }
    void aSecondProgramOnTheGameFolderEndsUntouched() {
        QFETCH(QByteArray, folder);
        TempFolder temporary;
        const std::filesystem::path game = temporary.path() / folder.toStdString();
        std::filesystem::create_directories(game / "Archives");
        temporary.write(game / "savegame.0", "partie");
        temporary.write(game / "Archives/Le pont.003", "pont");
        // The program's text for the folder, as it has it from its own executable's path.
        const std::string text = core::TextOfDiskName(game.string()) + "/";
        auto first = std::make_unique<TForm1>(text + "keldrun-archive");
        QVERIFY(first->created());
        const std::string record = text + "Archives/.annulation-nouvelle/";
        {
            core::FaultyFileSystem faulty;
            faulty.Inject(
                core::Fault::Error(core::FsOperation::ReplaceExact, record + "releve.tmp", EIO));
            const core::ScopedFileSystem installed(faulty);
            core::UndoRecording recording(first->Program, core::UndoCommand::Archiving);
            QVERIFY(recording.BeforeWrite(core::UndoPlace::ArchiveFolder, "Le pont.003",
                                          core::UndoPlace::GameFolder, "savegame.1"));
            temporary.write(game / "Archives/Le pont.003", "partie");
            recording.Finish();
        }
        temporary.write(game / "Archives/.~copie-0123abcd.tmp", "moiti\xC3\xA9");
        const auto before = FilesBelow(game);
        QVERIFY(before.contains("Archives/.annulation-nouvelle/journal"));
        QVERIFY(!before.contains("Archives/.annulation-nouvelle/releve"));

        TForm1 second(text + "keldrun-archive");
        QVERIFY(!second.created());
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        QCOMPARE(messages_[0].text, kAlreadyOpen);
        QCOMPARE(messages_[0].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
        QCOMPARE(FilesBelow(game), before);

        // Once the first one has ended, the next start completes the record.
        first.reset();
        QVERIFY(!std::filesystem::exists(game / "Archives" / core::kLockFileName));
        TForm1 next(text + "keldrun-archive");
        QVERIFY(next.created());
        QVERIFY(!std::filesystem::exists(game / "Archives/.annulation-nouvelle"));
        QVERIFY(std::filesystem::exists(game / "Archives/.annulation/releve"));
    }

    // The archive folder deleted from outside while the program runs, and a second program
    // started meanwhile, which makes it anew: the first one's commands stop before they touch
    // a file, and the second one's lock stays. Deleted with no second program, it is taken
    // again.
    void aProgramWhoseArchiveFolderWasDeletedTakesItsLockAgain() {
        TempFolder game;
        game.write("savegame.0", "partie");
        auto first = std::make_unique<TForm1>((game.path() / "keldrun-archive").string());
        QVERIFY(first->created());
        core::FolderLock* held = first->Program.Lock;
        std::filesystem::remove_all(game.path() / "Archives");
        {
            TForm1 second((game.path() / "keldrun-archive").string());
            QVERIFY(second.created());
            const auto before = FilesBelow(game.path());
            {
                // The first program's own, with its lock.
                core::UndoRecording recording(first->Program, core::UndoCommand::Deletion);
                QCOMPARE(recording.Delete(core::UndoPlace::GameFolder, "savegame.0"),
                         core::UndoRecording::Deletion::Stopped);
                ShowUndoNotices(recording.TakeNotices()); // as the window says them
            }
            QCOMPARE(FilesBelow(game.path()), before);
            QCOMPARE(messages_.size(), 1);
            QVERIFY2(messages_[0].text.startsWith(u"Un autre programme Keldrun Archive"_s),
                     qPrintable(messages_[0].text));
            QVERIFY(std::filesystem::exists(LockOf(game)));
        }
        // The second has ended: the folder is the first one's again.
        QVERIFY(!std::filesystem::exists(LockOf(game)));
        QCOMPARE(held->Keep(), core::FolderLock::State::Held);
        QVERIFY(std::filesystem::exists(LockOf(game)));
        first.reset();
        QVERIFY(!std::filesystem::exists(LockOf(game)));
    }

    // A lock file whose program is gone stops nobody, whatever it holds: the lock is the
    // system's, held by a running program alone, and a crash gives it up.
    void aLockLeftBehindIsTakenOver_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("its program has ended") << QString::number(EndedProcess()) + u"\n"_s;
        QTest::newRow("no program named yet") << QString();
    }
    void aLockLeftBehindIsTakenOver() {
        QFETCH(QString, left);
        TempFolder game;
        std::filesystem::create_directory(game.path() / "Archives");
        game.write(LockOf(game), left.toStdString());
        {
            TForm1 form((game.path() / "keldrun-archive").string());
            QVERIFY(form.created());
            QVERIFY(messages_.isEmpty());
            QCOMPARE(Contents(LockOf(game)),
                     std::to_string(QCoreApplication::applicationPid()) + "\n");
        }
        QVERIFY(!std::filesystem::exists(LockOf(game)));
    }

    // No lock can be made in a read-only archive folder, and no undo record either, without
    // which no command changes a file: the program works there as it always did.
    void startsWithoutALockOnAReadOnlyArchiveFolder() {
        TempFolder game;
        const std::filesystem::path archives = game.path() / "Archives";
        std::filesystem::create_directory(archives);
        MemoryDisk disk(archives, "size=64k", MS_RDONLY);
        if (!disk.mounted()) {
            QSKIP("a read-only volume needs the right to mount one");
        }
        {
            Program4 p(game);
            QVERIFY(p.form1.created());
            QVERIFY(messages_.isEmpty());
            QVERIFY(!std::filesystem::exists(LockOf(game)));
        }
        const std::string left = disk.unmount();
        QVERIFY2(left.empty(), left.c_str());
    }

    void endsWhenTheArchiveFolderCannotBeMade() {
        TempFolder game;
        game.write("Archives", "un fichier");
        TForm1 form((game.path() / "keldrun-archive").string());
        QVERIFY(!form.created());
        QVERIFY(!form.isVisible());
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        QCOMPARE(messages_[0].caption, u"Erreur"_s);
        QCOMPARE(messages_[0].text, u"Impossible de créer "_s +
                                        QString::fromStdString(game.path().string()) +
                                        u"/Archives"_s);
        QCOMPARE(messages_[0].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
        QVERIFY(std::filesystem::is_regular_file(game.path() / "Archives"));
    }

    void layoutCaptionsHeadingsAndMenus() {
        TempFolder game;
        Program4 p(game);
        TForm1& f = p.form1;
        QCOMPARE(f.windowTitle(), QString::fromUtf16(ProgramTitle));
        QCOMPARE(f.centralWidget()->size(), QSize(584, 309));
        QCOMPARE(f.GroupBox2->geometry(), QRect(347, 0, 237, 309));
        QCOMPARE(f.Panel2->geometry(), QRect(1, 254, 345, 54));
        QCOMPARE(f.GroupBox1->geometry(), QRect(1, 1, 345, 253));
        QCOMPARE(f.StringGrid1->cell(0, 0), std::string(" S"));
        QCOMPARE(f.StringGrid1->cell(1, 0), std::string(" Fichier"));
        QCOMPARE(f.StringGrid1->cell(2, 0), std::string("       Description de la sc\xE8ne"));
        QCOMPARE(f.StringGrid1->cell(3, 0), std::string(" N\xB0"));
        QCOMPARE(f.StringGrid1->rowCount(), 16);
        QCOMPARE(f.StringGrid2->cell(0, 0), std::string());
        QCOMPARE(f.StringGrid2->cell(1, 0), std::string("       Description de la sc\xE8ne"));
        QCOMPARE(f.StringGrid2->rowCount(), 5);
        QCOMPARE(f.StringGrid1->toolTip(), u"Cliquez pour sélectionner"_s);
        // The captions with their access keys ("&" before the underlined letter).
        QCOMPARE(f.BtCommencer->text(), u"Ar&chiver =>>"_s);
        QCOMPARE(f.BtExporter->text(), u"E&xporter en tant que sauvegardes"_s);
        QCOMPARE(f.BtIndexer->text(), u"&Réindexer les archives"_s);
        QCOMPARE(f.BitBtn1->text(), u"Executer &KELDRUN"_s);
        QVERIFY(!f.BtCommencer->isEnabled() && !f.BtExporter->isEnabled() &&
                !f.BtIndexer->isEnabled() && f.BitBtn1->isEnabled());
        QCOMPARE(f.Fichier1->title(), u"&Fichier"_s);
        QCOMPARE(f.Imprimer1->text(), u"&Imprimer archives"_s);
        QCOMPARE(f.Quitter1->text(), u"&Quitter"_s);
        QCOMPARE(f.Aide1->text(), u"&Aide"_s);
        QCOMPARE(f.EffacerSelections1->text(), u"&Effacer les sélections"_s);
        QCOMPARE(f.APropos1->text(), u"A &propos"_s);
        QCOMPARE(f.Supprimer->text(), u"&Supprimer les fichiers sélectionnés"_s);
        QVERIFY(!f.EffacerSelections1->isEnabled() && !f.Supprimer->isEnabled());
        // The archive counters wait for the first activation; the savegame table was built.
        QVERIFY(f.Label6->text().isEmpty() && f.Label3->text().isEmpty() &&
                f.LabelKeldrun->text().isEmpty());
        QCOMPARE(f.LabelSelections->text(), u"0"_s);
        const QImage mark = f.markPicture().toImage();
        QCOMPARE(mark.size(), QSize(14, 14));
        QCOMPARE(mark.pixelColor(0, 0), QColor(192, 192, 192));
        QVERIFY(!f.Image1->isVisible());
    }

    // The notice line keeps its height whatever it says: the panels never move by a pixel, and
    // a new notice repaints the line alone.
    void aNoticeMovesNothing() {
        TempFolder game;
        Program4 p(game);
        TForm1& f = p.form1;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QRect client = f.centralWidget()->geometry();
        const QRect line = f.LabelNotice->geometry();
        for (const QString& text :
             {u"Après la partie : 2 sauvegardes archivées (Pont 008, Ville 012)"_s,
              u"Après la partie : 2 sauvegardes ne sont dans aucune archive"_s, QString(),
              u"ÉÇÂ gjpqy"_s}) {
            f.LabelNotice->setText(text);
            QCoreApplication::processEvents(); // the layout's request, when the line asked one
            QCOMPARE(f.LabelNotice->geometry(), line);
            QCOMPARE(f.centralWidget()->geometry(), client);
        }
    }

    void archiveNotificationsWaitForTheFirstActivation() {
        TempFolder game;
        Program4 p(game);
        const int before = fs_.queries;
        p.form1.FileListBox2.reread(); // not ready: the archive list is not built
        QCOMPARE(fs_.queries, before);
        p.form1.FileListBox1.reread(); // the savegame table is always rebuilt
        QCOMPARE(fs_.queries, before + 1);

        p.form1.show();
        QVERIFY(QTest::qWaitForWindowActive(&p.form1));
        QVERIFY(p.form1.Program.ListsReady);
        const int ready = fs_.queries;
        p.form1.FileListBox2.reread();
        QCOMPARE(fs_.queries, ready + 1);
    }

    void comingBackFromTheHelpWindowRereadsBothFolders() {
        TempFolder game;
        Program4 p(game);
        p.form1.show();
        QVERIFY(QTest::qWaitForWindowActive(&p.form1));
        QVERIFY(p.form1.FileListBox2.items().empty());

        game.write("Archives/La crypte.010");
        game.write("savegame.3");
        p.form1.Aide1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(&p.form2));
        p.form1.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.form1));
        QVERIFY(Contains(p.form1.FileListBox2.items(), "La crypte.010"));
        QVERIFY(Contains(p.form1.FileListBox1.items(), "savegame.3"));

        // Choosing "Aide" again leaves one help window, in front.
        p.form1.Aide1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(&p.form2));
        QCOMPARE(QApplication::topLevelWidgets().count(&p.form2), 1);
        p.form1.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.form1));
    }

    void aClosingModalWindowIsNotAnActivation() {
        TempFolder game;
        Program4 p(game);
        p.form1.show();
        QVERIFY(QTest::qWaitForWindowActive(&p.form1));

        game.write("Archives/Le pont.003");
        // A real message box, answered with Enter once it has the focus.
        toolkit::SetMessageResponder({});
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QGuiApplication::focusWindow() != nullptr &&
                        qobject_cast<toolkit::MessageDialog*>(QApplication::activeWindow()));
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Return);
        });
        toolkit::ShowMessage(toolkit::MessageKind::Information, u"Fini"_s,
                             static_cast<unsigned>(toolkit::MessageButton::Ok));
        p.form1.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.form1));
        QVERIFY(!Contains(p.form1.FileListBox2.items(), "Le pont.003"));
    }

    void quitterClosesTheMainWindow() {
        TempFolder game;
        Program4 p(game);
        p.form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.form1));
        p.form1.Quitter1->trigger();
        QVERIFY(!p.form1.isVisible());
    }

    void theWindowMeasuresItsSizeWithTheFrame() {
        TempFolder game;
        Program4 p(game);
        p.form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.form1));
        // The notice line below the panels adds its own height.
        QTRY_COMPARE(p.form1.frameGeometry().size(),
                     QSize(592, 355 + p.form1.statusBar()->height()));
        const QSize client = p.form1.centralWidget()->size();
        QVERIFY(client.width() >= 584 && client.height() >= 309);
    }

    void thePopupMenuOpensAtThePointer() {
        TempFolder game;
        Program4 p(game);
        p.form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.form1));
        auto* grid = p.form1.StringGrid1;
        QWidget* viewport = grid->viewport();
        const QPoint at = viewport->mapFrom(grid, grid->fromGrid(grid->cellRect(2, 3).center()));
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &rightClick);
        QTRY_VERIFY(p.form1.PopupMenu1->isVisible());
        QCOMPARE(p.form1.PopupMenu1->pos(), viewport->mapToGlobal(at));
        p.form1.PopupMenu1->close();
    }

    void freeSpace_data() {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("unit");
        QTest::newRow("0") << qint64(0) << u"0"_s << u"O"_s;
        QTest::newRow("100 000") << qint64(100'000) << u"100000"_s << u"O"_s;
        QTest::newRow("100 001") << qint64(100'001) << u"100"_s << u"KO"_s;
        QTest::newRow("1 000 000") << qint64(1'000'000) << u"1000"_s << u"KO"_s;
        QTest::newRow("1 000 001") << qint64(1'000'001) << u"1"_s << u"MO"_s;
        QTest::newRow("1 999 999 999") << qint64(1'999'999'999) << u"1999"_s << u"MO"_s;
        QTest::newRow("5 TB") << qint64(5'000'000'000'000) << u"5000000"_s << u"MO"_s;
        QTest::newRow("failure") << qint64(-1) << u"-1"_s << QString();
    }

    void freeSpace() {
        QFETCH(qint64, free);
        QFETCH(QString, number);
        QFETCH(QString, unit);
        TempFolder game;
        fs_.free = 3'000'000'000; // a unit from before must never stay beside a small value
        Program4 p(game);
        QCOMPARE(p.form1.LabelEspace->text(), u"MO"_s);
        fs_.free = free;
        p.form1.ShowFreeSpace();
        QCOMPARE(p.form1.LabelDisque->text(), number);
        QCOMPARE(p.form1.LabelEspace->text(), unit);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
