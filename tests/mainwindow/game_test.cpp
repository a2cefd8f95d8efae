// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/names.h"
#include "disk_contents.h"
#include "fs_faults.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

class GameTest : public WindowTest {
    Q_OBJECT

    // A stand-in for the game: a script that saves once and ends.
    void standIn(const std::string& name, const std::string& body) {
        game_->write(name, "#!/bin/sh\n" + body);
        // The file needs its execute bit, or the system refuses to start it as a program.
        std::filesystem::permissions(game_->path() / name, std::filesystem::perms::owner_all);
    }

private Q_SLOTS:
    void init() { startSession(); }
    void cleanup() { endSession(); }

    void detection_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("detected");
        QTest::newRow("the later one wins")
            << QStringList{u"keldrun4.exe"_s, u"keldrun2.exe"_s} << u"keldrun2.exe"_s;
        QTest::newRow("episode 5 alone") << QStringList{u"PCKeldrun5.exe"_s} << u"PCKeldrun5.exe"_s;
        QTest::newRow("a folder does not count")
            << QStringList{u"keldrun4.exe"_s, u"keldrun3.exe/"_s} << u"keldrun4.exe"_s;
        QTest::newRow("none") << QStringList{u"lisezmoi.txt"_s} << QString();
    }
    void detection() {
        QFETCH(QStringList, files);
        QFETCH(QString, detected);
        for (const QString& file : files) {
            // A trailing slash in the data asks for a folder: "keldrun3.exe/" becomes a directory
            // named keldrun3.exe.
            if (file.endsWith(u'/')) {
                std::filesystem::create_directory(game_->path() / file.chopped(1).toStdString());
            } else {
                game_->write(file.toStdString(), "jeu");
            }
        }
        open();
        // In the row "none" the null QString equals an empty name, as QString compares null and
        // empty alike.
        QCOMPARE(QString::fromStdString(form().Program.GameExeName), detected);
        QCOMPARE(form().LabelKeldrun->text(), detected);
    }

    void theGameRunsAndItsSavegameAppears() {
        std::filesystem::create_directory(game_->path() / "Archives");
        game_->write("Archives/Ville.007", SavegameBytes("Ville", 7));
        // The savegame waits under a name the grid does not list, so row 1 is still empty before
        // the click.
        game_->write("savegame.3.modele", SavegameBytes("Donjon", 42));
        // The pause makes the wait count: a click that came back at once would find no savegame.3
        // to show.
        standIn("keldrun4.exe", "sleep 0.3\ncp savegame.3.modele savegame.3\n"
                                "cp savegame.3.modele Archives/Nouvelle.042\n");
        open();
        QCOMPARE(form().StringGrid1->cell(1, 1), "");
        form().BitBtn1->click();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(form().StringGrid1->cell(1, 1), "savegame.3");
        QCOMPARE(form().StringGrid1->cell(2, 1), "Donjon");
        // The archive panel is not re-read.
        QCOMPARE(Entries(form()), std::vector<std::string>{"007 Ville"});
    }

    // The wait turns the event loop to repaint, and the focus may come back to the main window
    // from the help window meanwhile: that is no activation, neither then nor afterwards.
    void noActivationWhileTheGameRuns() {
        std::filesystem::create_directory(game_->path() / "Archives");
        game_->write("savegame.3.modele", SavegameBytes("Donjon", 42));
        // It saves an archive at once, then plays on until the test lets it end (at most 30 s).
        standIn("keldrun4.exe", "cp savegame.3.modele Archives/Nouvelle.042\n"
                                "i=0\n"
                                "while [ ! -f fin ] && [ $i -lt 600 ]; do sleep 0.05; "
                                "i=$((i + 1)); done\n");
        open();
        auto* help = &program_->form2;
        // Window activation is asynchronous, so the timer below polls this until the focus has
        // really moved.
        const auto focused = [](QWidget* w) {
            return QGuiApplication::focusWindow() == w->windowHandle();
        };
        int step = 0;
        QTimer during;
        connect(&during, &QTimer::timeout, this, [&] {
            // The moves start only once the archive is on disk; an activation counted by mistake
            // would then have something to list.
            if (step == 0 && std::filesystem::exists(game_->path() / "Archives/Nouvelle.042")) {
                help->show();
                help->activateWindow();
                ++step;
            } else if (step == 1 && focused(help)) {
                form().activateWindow();
                ++step;
            } else if (step == 2 && focused(&form())) {
                // The game is released only after the focus has come back, which keeps the whole
                // exchange inside the wait.
                game_->write("fin", "");
                ++step;
            }
        });
        during.start(10);
        form().BitBtn1->click();
        during.stop();
        // Anything below 3 means the script ran out of time before the focus had gone and come
        // back, and the empty list would then prove nothing.
        QCOMPARE(step, 3);
        QVERIFY(form().ListBox1.empty());
        // Activation events still queued when the click returned are delivered here, and must not
        // fill the list either.
        QCoreApplication::processEvents();
        QVERIFY(form().ListBox1.empty());

        // Coming back from the help window afterwards is an activation again.
        form().Aide1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(help));
        form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        QCOMPARE(Entries(form()), std::vector<std::string>{"042 Nouvelle"});
    }

    // With the item on, what the game left in no archive is archived as archiving does, in
    // one command that one undo takes back; what cannot be is named with why, and nothing is
    // asked. The choice is the game folder's: it is there at the next start.
    void afterTheGameWhatIsNewIsArchived() {
        std::filesystem::create_directory(game_->path() / "Archives");
        const std::string tour = SavegameBytes("Tour", 3, "tour");
        game_->write("savegame.0", tour);
        game_->write("Archives/Tour.003", tour);
        game_->write("savegame.2", SavegameBytes("Ville", 11, "avant"));
        game_->write("Archives/Ville.011", SavegameBytes("Ville", 11, "avant"));
        game_->write("Archives/Moulin.005", SavegameBytes("Moulin", 5, "ancienne"));
        game_->write("savegame.5", SavegameBytes("Donjon", 9, "donjon")); // will not read
        const std::string pont = SavegameBytes("Pont", 8, "pont");
        const std::string ville = SavegameBytes("Ville", 12, "ville");
        game_->write("pont", pont);
        game_->write("ville", ville);
        game_->write("moulin", SavegameBytes("Moulin", 5, "nouvelle"));
        game_->write("crypte", SavegameBytes("Crypte", 6, "crypte"));
        game_->write("pont bis", SavegameBytes("Pont", 8, "un autre pont"));
        // Two new savegames, one rewritten in place, one whose archive name is taken, and one
        // too short to have a header; and one from before that does not read now. One more it
        // archives itself, where the archive list does not show it yet. Two more of the scene
        // and number of a new one: its archive holds the first, the second is in none.
        standIn("keldrun4.exe", "cp pont savegame.1\ncat ville >savegame.2\n"
                                "cp moulin savegame.3\nprintf 0123456789 >savegame.4\n"
                                "cp crypte savegame.6\ncp crypte Archives/Crypte.006\n"
                                "cp pont savegame.7\ncp 'pont bis' savegame.8\n");
        open();
        QVERIFY(!form().ArchiverAuto1->isChecked()); // off until the player turns it on
        QCOMPARE(form().ArchiverAuto1->text(), u"Archiver au&tomatiquement après chaque partie"_s);
        form().ArchiverAuto1->trigger();
        QVERIFY(form().ArchiverAuto1->isChecked());
        QVERIFY(std::filesystem::exists(game_->path() / "Archives" / core::kSettingsFileName));

        {
            core::FaultyFileSystem fs;
            fs.Inject(core::Fault::Error(core::FsOperation::Open,
                                         (game_->path() / "savegame.5").string(), EIO));
            const core::ScopedFileSystem installed(fs);
            form().BitBtn1->click();
        }
        QVERIFY(messages_.isEmpty());
        QCOMPARE(Contents(game_->path() / "Archives/Pont.008"), pont);
        QCOMPARE(Contents(game_->path() / "Archives/Ville.012"), ville);
        QCOMPARE(Contents(game_->path() / "Archives/Moulin.005"),
                 SavegameBytes("Moulin", 5, "ancienne"));
        QCOMPARE(form().LabelNotice->text(),
                 u"Après la partie : 2 sauvegardes archivées (Pont 008, Ville 012), "
                 u"3 déjà archivées ; savegame.3 non archivée : une archive « Moulin.005 » existe, "
                 u"avec d'autres octets ; savegame.4 non archivée : plus court que l'en-tête "
                 u"d'une sauvegarde (10 octets sur 77) ; savegame.5 non archivée : erreur de "
                 u"lecture ou d'écriture du disque ; savegame.8 non archivée : une archive "
                 u"« Pont.008 » existe, avec d'autres octets"_s);
        // The archive list shows the new archives, never the settings.
        QCOMPARE(Entries(form()), (std::vector<std::string>{"003 Tour", "005 Moulin", "006 Crypte",
                                                            "008 Pont", "011 Ville", "012 Ville"}));
        QCOMPARE(form().archiveOfRow(2), "Pont.008");

        QCOMPARE(form().Annuler1->text(), u"&Annuler l'archivage automatique"_s);
        form().Annuler1->trigger();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(form().LabelNotice->text(),
                 u"Annulation de l'archivage automatique : 2 fichiers de la commande retirés."_s);
        QVERIFY(!std::filesystem::exists(game_->path() / "Archives/Pont.008"));
        QVERIFY(!std::filesystem::exists(game_->path() / "Archives/Ville.012"));

        program_.reset();
        open();
        QVERIFY(form().ArchiverAuto1->isChecked());
        form().ArchiverAuto1->trigger();
        program_.reset();
        open();
        QVERIFY(!form().ArchiverAuto1->isChecked());
    }

    // With the item off, nothing is written; the notice counts the savegames the game wrote
    // that no archive holds, not those it left alone nor those it wrote as archived.
    void afterTheGameWhatIsInNoArchiveIsSaid() {
        std::filesystem::create_directory(game_->path() / "Archives");
        const std::string tour = SavegameBytes("Tour", 3, "tour");
        game_->write("savegame.0", tour);
        game_->write("Archives/Tour.003", tour);
        game_->write("savegame.5", SavegameBytes("Vieux", 9)); // in no archive, not played
        game_->write("tour", tour);
        game_->write("pont", SavegameBytes("Pont", 8, "pont"));
        game_->write("ville", SavegameBytes("Ville", 12, "ville"));
        standIn("keldrun4.exe", "cat tour >savegame.0\ncp pont savegame.1\ncp ville savegame.2\n");
        open();
        const auto before = FilesBelow(game_->path() / "Archives");
        form().BitBtn1->click();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(FilesBelow(game_->path() / "Archives"), before);
        QCOMPARE(form().LabelNotice->text(),
                 u"Après la partie : 2 sauvegardes ne sont dans aucune archive"_s);
        QVERIFY(!std::filesystem::exists(game_->path() / "Archives" / core::kSettingsFileName));
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // A choice that cannot be kept is said, naming the file, and the item shows it is not kept.
    void aChoiceThatCannotBeKeptIsSaid() {
        std::filesystem::create_directory(game_->path() / "Archives");
        open();
        core::FaultyFileSystem fs;
        fs.Inject(core::Fault::Error(core::FsOperation::CreateNew, {}, ENOSPC));
        {
            const core::ScopedFileSystem installed(fs);
            form().ArchiverAuto1->trigger();
        }
        QVERIFY(!form().ArchiverAuto1->isChecked());
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        QVERIFY2(messages_[0].text.startsWith(
                     u"Impossible d'enregistrer le réglage dans <"_s +
                     QString::fromStdString(
                         (game_->path() / "Archives" / core::kSettingsFileName).string()) +
                     u"> : "_s),
                 qPrintable(messages_[0].text));
        program_.reset();
        open();
        QVERIFY(!form().ArchiverAuto1->isChecked());
    }

    void noGameOrAGameThatCannotStartIsSaid() {
        open();
        form().BitBtn1->click();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        QCOMPARE(messages_[0].text,
                 u"Le programme Archive doit être dans le meme\r\nrépertoire que le jeu Keldrun"_s);

        game_->write("keldrun3.exe", "jeu");
        // The first run is destroyed before the second is built; open() alone would construct the
        // new one while the old one still lived.
        program_.reset();
        open();
        std::filesystem::remove(game_->path() / "keldrun3.exe"); // gone since start-up
        // Written after open(), so it can show in the grid only if the folder is read again after
        // the failed start.
        game_->write("savegame.0", SavegameBytes("Ville", 7));
        form().BitBtn1->click();
        // The messages add up over both runs, as only startSession() empties them.
        QCOMPARE(messages_.size(), 2);
        // Error 2 is ENOENT, the missing file.
        QCOMPARE(messages_[1].text, u"Impossible de lancer keldrun3.exe (erreur 2)"_s);
        QCOMPARE(messages_[1].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
        QCOMPARE(form().StringGrid1->cell(1, 1), "savegame.0"); // re-read all the same
    }
};

QTEST_MAIN(GameTest)
#include "game_test.moc"
