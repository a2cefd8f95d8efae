// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fs_faults.h"
#include "core/names.h"
#include "core/undo.h"
#include "disk_contents.h"
#include "mainwindow/program_state.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <sys/resource.h>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

using toolkit::MessageResult;

// Every file below a folder with its bytes, but for the undo record.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const std::filesystem::path& folder) {
    Snapshot files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && it->path().filename() == core::kUndoFolderName) {
            it.disable_recursion_pending();
        } else if (it->is_regular_file()) {
            files[std::filesystem::relative(it->path(), folder).string()] = Contents(it->path());
        } else {
            files[std::filesystem::relative(it->path(), folder).string()] = "<folder>";
        }
    }
    return files;
}

enum class Command { Archiving, Deletion, Export, ReindexInListOrder, ReindexByHand };

const QString kRefusalStart = u"Impossible de garder une copie du fichier <"_s;
const QString kChangedSince = u"Ces fichiers ont changé depuis, ils restent tels quels :"_s;

// Sets an environment variable for a while; the trash is found through HOME and XDG_DATA_HOME.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::filesystem::path& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, QFile::encodeName(QString::fromStdString(value.string())));
    }
    ~ScopedVariable() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// A trash of its own: a home beside the game folder, on its volume, so that the desktop's
// trash of the game folder is the home's.
struct PrivateTrash {
    TempFolder home;
    ScopedVariable homeVariable{"HOME", home.path()};
    ScopedVariable data{"XDG_DATA_HOME", home.path() / "share"};
    PrivateTrash() { std::filesystem::create_directories(home.path() / "share"); }
    std::filesystem::path files() const { return home.path() / "share" / "Trash" / "files"; }
    std::filesystem::path info() const { return home.path() / "share" / "Trash" / "info"; }
};

} // namespace

class UndoTest : public WindowTest {
    Q_OBJECT

    std::filesystem::path archives() const { return game_->path() / "Archives"; }
    std::filesystem::path record() const { return archives() / core::kUndoFolderName; }

    void archive(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(archives());
        game_->write(std::filesystem::path("Archives") / name, bytes);
    }
    // Three savegames, one of them never archived and one named in capitals, four archives
    // (two of one scene, so that renumbering frees a name that the next archive takes) and a
    // file that is no archive.
    void fill() {
        game_->write("savegame.0", SavegameBytes("Ville", 7, "jamais archivee"));
        game_->write("savegame.1", SavegameBytes("Le pont", 8, "pont"));
        game_->write("SAVEGAME.3", SavegameBytes("Grotte", 9, "grotte"));
        archive("A.002", SavegameBytes("A", 2, "partie A"));
        archive("A.005", SavegameBytes("A", 5, "suite de A"));
        archive("B.010", SavegameBytes("B", 10, "partie B"));
        archive("Le pont.008", SavegameBytes("Le pont", 8, "un autre pont"));
        archive("lisezmoi.txt", "pas une archive");
    }
    QString undoText() { return form().Annuler1->text(); }
    Snapshot both() const { return Take(game_->path()); }

    void run(Command command) {
        switch (command) {
        case Command::Archiving:
            ClickRow(form().StringGrid1, 1);
            ClickRow(form().StringGrid1, 2); // replaces "Le pont.008" after Yes
            form().BtCommencer->click();
            break;
        case Command::Deletion:
            ClickRow(form().StringGrid1, 1);
            ClickRow(form().StringGrid1, 3);
            form().Supprimer->trigger();
            break;
        case Command::Export: // over SAVEGAME.3 too
            for (const int row : {1, 2, 3, 4}) {
                ClickRow(form().StringGrid2, row);
            }
            form().BtExporter->click();
            break;
        case Command::ReindexInListOrder:
            answers_ = {MessageResult::No, MessageResult::Yes};
            form().BtIndexer->click();
            break;
        case Command::ReindexByHand:
            answers_ = {MessageResult::Yes, MessageResult::Yes};
            QTimer::singleShot(0, this, [this] {
                TForm4& window = program_->form4;
                // A.002 takes 3, then A.005 takes the name A.002 that frees.
                const QStringList indexes{u"3"_s, u"002"_s, u"012"_s, u"20"_s};
                for (int row = 1; row <= indexes.size(); ++row) {
                    window.StringGrid2->setCell(0, row, indexes[row - 1].toStdString());
                }
                window.BtVerifier->click();
                // A failed check cancels, and the command then changes nothing.
                (window.BtValider->isEnabled() ? window.BtValider : window.BitBtn2)->click();
            });
            form().BtIndexer->click();
            break;
        }
    }

private Q_SLOTS:
    void init() {
        toolkit::InstallCoreHooks(); // the record's own messages come from the core
        startSession(MessageResult::Yes);
        // No trash unless a test makes one: the record keeps deleted savegames.
        noTrash_.emplace("XDG_DATA_HOME", game_->path().parent_path() / "sans-corbeille-keldrun");
    }
    void cleanup() {
        endSession();
        noTrash_.reset();
    }

    void eachCommandIsTakenBackByteForByte_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("item");
        QTest::newRow("archiving") << Command::Archiving << u"Annuler l'archivage"_s;
        QTest::newRow("deletion") << Command::Deletion << u"Annuler la suppression"_s;
        QTest::newRow("export") << Command::Export << u"Annuler l'export"_s;
        QTest::newRow("reindexing in list order")
            << Command::ReindexInListOrder << u"Annuler le réindexage"_s;
        QTest::newRow("reindexing by hand") << Command::ReindexByHand << u"Annuler le réindexage"_s;
    }
    void eachCommandIsTakenBackByteForByte() {
        QFETCH(Command, command);
        QFETCH(QString, item);
        fill();
        open();
        QCOMPARE(undoText(), u"Annuler"_s);
        QVERIFY(!form().Annuler1->isEnabled());
        const Snapshot before = both();
        run(command);
        QVERIFY(both() != before);
        QCOMPARE(undoText(), item);
        QVERIFY(form().Annuler1->isEnabled());
        const int asked = messages_.size();

        form().Annuler1->trigger();
        QCOMPARE(both(), before);
        QCOMPARE(messages_.size(), asked); // nothing was left as it was
        QVERIFY(!std::filesystem::exists(record()));
        QCOMPARE(undoText(), u"Annuler"_s);
        QVERIFY(!form().Annuler1->isEnabled());
        // Both panels show the folders as they are again.
        QCOMPARE(form().StringGrid1->cell(1, 1), "savegame.0");
        QCOMPARE(Program.SaveCount, 3);
        QCOMPARE(Entries(form()), (std::vector<std::string>{"002 A", "005 A", "008 Le pont",
                                                            "010 B", "txt lisezmoi"}));
    }

    void deletionGoesToTheTrashAndComesBack() {
        const PrivateTrash trash;
        fill();
        open();
        const Snapshot before = both();
        run(Command::Deletion);
        Snapshot deleted = before;
        deleted.erase("savegame.0");
        deleted.erase("SAVEGAME.3");
        QCOMPARE(both(), deleted);
        QCOMPARE(NamesIn(trash.files()), (std::set<std::string>{"SAVEGAME.3", "savegame.0"}));
        QCOMPARE(Contents(trash.files() / "savegame.0"), before.at("savegame.0"));
        QCOMPARE(NamesIn(trash.info()),
                 (std::set<std::string>{"SAVEGAME.3.trashinfo", "savegame.0.trashinfo"}));
        // The trash holds them: the record keeps no copy.
        QCOMPARE(NamesIn(record()), (std::set<std::string>{"journal", "releve"}));
        QCOMPARE(undoText(), u"Annuler la suppression"_s);

        program_.reset(); // the record says where they went across a restart
        open();
        const int asked = messages_.size();
        form().Annuler1->trigger();
        QCOMPARE(both(), before);
        QCOMPARE(messages_.size(), asked);
        QVERIFY(NamesIn(trash.files()).empty());
        QVERIFY(NamesIn(trash.info()).empty());
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // A name taken since keeps the newer file and the old one stays in the trash; a file gone
    // from the trash cannot come back. Both are named.
    void trashedFileThatCannotComeBackIsNamed() {
        const PrivateTrash trash;
        fill();
        open();
        const Snapshot before = both();
        run(Command::Deletion);
        const std::string newer = SavegameBytes("Donjon", 11, "la nouvelle partie");
        game_->write("savegame.0", newer);
        std::filesystem::remove(trash.files() / "SAVEGAME.3"); // the trash was emptied of it

        messages_.clear();
        form().Annuler1->trigger();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Information);
        QCOMPARE(messages_[0].text, kChangedSince + u"\r\nSAVEGAME.3\r\nsavegame.0"_s);
        Snapshot expected = before;
        expected["savegame.0"] = newer;
        expected.erase("SAVEGAME.3");
        QCOMPARE(both(), expected);
        QCOMPARE(Contents(trash.files() / "savegame.0"), before.at("savegame.0"));
        QVERIFY(std::filesystem::exists(trash.info() / "savegame.0.trashinfo"));
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // The program ends between the move to the trash and the line that says where it went:
    // the undo cannot find it, and says so; the file stays in the trash.
    void trashedFileUnrecordedByACrashIsNamed() {
        const PrivateTrash trash;
        fill();
        open();
        const Snapshot before = both();
        {
            const std::string journal = game_->text() + "Archives/" +
                                        std::string(core::kUndoFolderName) + "-nouvelle/journal";
            core::FaultyFileSystem faulty;
            faulty.Inject({core::FsOperation::Write, journal, EIO, std::nullopt, 2, -1});
            faulty.Inject(core::Fault::Error(core::FsOperation::RenameNoReplace, "", EIO));
            const core::ScopedFileSystem installed(faulty);
            ClickRow(form().StringGrid1, 1);
            form().Supprimer->trigger();
        }
        QCOMPARE(messages_.size(), 2); // the question, then the record left unfinished
        QVERIFY(messages_[1].text.startsWith(u"Impossible de terminer l'enregistrement"_s));
        QCOMPARE(NamesIn(trash.files()), (std::set<std::string>{"savegame.0"}));
        program_.reset();
        open();
        QCOMPARE(undoText(), u"Annuler la suppression"_s);
        messages_.clear();
        form().Annuler1->trigger();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].text, kChangedSince + u"\r\nsavegame.0"_s);
        Snapshot expected = before;
        expected.erase("savegame.0");
        QCOMPARE(both(), expected);
        QCOMPARE(Contents(trash.files() / "savegame.0"), before.at("savegame.0"));
    }

    // Where no trash can be made, the record keeps the deleted savegames, and nothing is left
    // behind in the working folder.
    void deletionWithoutATrashIsKeptByTheRecord_data() {
        QTest::addColumn<bool>("dataFolder");
        QTest::newRow("no data folder") << false;
        QTest::newRow("a file where the trash would be") << true;
    }
    void deletionWithoutATrashIsKeptByTheRecord() {
        QFETCH(bool, dataFolder);
        const PrivateTrash trash;
        const TempFolder working;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(working.path().string()));
        if (dataFolder) {
            std::ofstream(trash.home.path() / "share" / "Trash") << "pas une corbeille";
        } else {
            std::filesystem::remove(trash.home.path() / "share");
        }
        fill();
        open();
        const Snapshot before = both();
        run(Command::Deletion);
        QDir::setCurrent(previous);
        QVERIFY(NamesIn(working.path()).empty());
        QCOMPARE(NamesIn(record()),
                 (std::set<std::string>{"garde-1", "garde-2", "journal", "releve"}));
        const int asked = messages_.size();
        form().Annuler1->trigger();
        QCOMPARE(both(), before);
        QCOMPARE(messages_.size(), asked);
    }

    void fileChangedSinceIsLeftAndNamed() {
        fill();
        open();
        const Snapshot before = both();
        ClickRow(form().StringGrid2, 1);
        ClickRow(form().StringGrid2, 2);
        ClickRow(form().StringGrid2, 3);
        form().BtExporter->click();
        QCOMPARE(Contents(game_->path() / "savegame.2"),
                 SavegameBytes("Le pont", 8, "un autre pont"));
        // The game saves into slot 1 meanwhile.
        const std::string newer = SavegameBytes("Donjon", 11, "plus recente et plus longue");
        game_->write("savegame.1", newer);

        QTest::keyClick(&form(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Information);
        QCOMPARE(messages_[0].text, kChangedSince + u"\r\nsavegame.1"_s);
        Snapshot expected = before;
        expected["savegame.1"] = newer;
        QCOMPARE(both(), expected);
        QVERIFY(!form().Annuler1->isEnabled());
    }

    void undoAfterARestart() {
        fill();
        open();
        const Snapshot before = both();
        ClickRow(form().StringGrid2, 2);
        form().BtExporter->click();
        program_.reset();
        open();
        QCOMPARE(undoText(), u"Annuler l'export"_s);
        form().Annuler1->trigger();
        QCOMPARE(both(), before);
        QCOMPARE(undoText(), u"Annuler"_s);
    }

    void onlyTheLastCommandIsTakenBack() {
        fill();
        open();
        ClickRow(form().StringGrid2, 2);
        form().BtExporter->click(); // savegame.0 replaced: its old bytes are kept
        QCOMPARE(NamesIn(record()).size(), 3u);
        const Snapshot exported = both();
        ClickRow(form().StringGrid1, 2);
        form().Supprimer->trigger();
        QCOMPARE(undoText(), u"Annuler la suppression"_s);
        // The export's copy is gone; the record holds the deleted savegame.
        QCOMPARE(NamesIn(record()), (std::set<std::string>{"garde-1", "journal", "releve"}));
        QCOMPARE(Contents(record() / "garde-1"), SavegameBytes("Le pont", 8, "pont"));
        // The record and the lock, no other record.
        QCOMPARE(NamesIn(archives()).size() + 2,
                 static_cast<std::size_t>(
                     std::distance(std::filesystem::directory_iterator(archives()), {})));
        form().Annuler1->trigger();
        QCOMPARE(both(), exported);
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // The record cannot be made: the file about to change is left alone and the command stops,
    // what it already did still recorded.
    void recordThatCannotBeMadeStopsTheCommand_data() {
        QTest::addColumn<int>("linked");
        QTest::addColumn<QString>("refused");
        QTest::newRow("first file") << 0 << u"savegame.0"_s;
        QTest::newRow("second file") << 1 << u"savegame.1"_s;
    }
    void recordThatCannotBeMadeStopsTheCommand() {
        QFETCH(int, linked);
        QFETCH(QString, refused);
        fill();
        open();
        const Snapshot before = both();
        // No second name on this volume, and no room for a copy.
        const std::string folder =
            game_->text() + "Archives/" + std::string(core::kUndoFolderName) + "-nouvelle/";
        core::FaultyFileSystem faulty;
        faulty.Inject({core::FsOperation::HardLink, folder, EXDEV, std::nullopt, linked, -1});
        faulty.Inject({core::FsOperation::CreateNew, folder, ENOSPC, std::nullopt, 1, 1});
        const core::ScopedFileSystem installed(faulty);
        ClickRow(form().StringGrid2, 1);
        ClickRow(form().StringGrid2, 2);
        ClickRow(form().StringGrid2, 3);
        form().BtExporter->click();

        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        QVERIFY2(messages_[0].text.startsWith(kRefusalStart + refused + u">"_s),
                 qPrintable(messages_[0].text));
        Snapshot expected = before;
        if (linked == 1) {
            expected["savegame.0"] = SavegameBytes("A", 2, "partie A");
        }
        QCOMPARE(both(), expected);
        QCOMPARE(form().Annuler1->isEnabled(), linked == 1);
        form().Annuler1->trigger();
        QCOMPARE(both(), before);
    }

    // A real full disk: a file may grow to a few bytes only.
    void fullDiskWhileTheRecordIsMade() {
        fill();
        open();
        const Snapshot before = both();
        ClickRow(form().StringGrid2, 1);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{8, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        form().BtExporter->click();
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].text.startsWith(kRefusalStart + u"savegame.0>"_s),
                 qPrintable(messages_[0].text));
        QCOMPARE(both(), before);
        QVERIFY(!std::filesystem::exists(record()));
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // A record that a crash left unfinished is completed at the next start.
    void unfinishedRecordIsCompletedAtStart() {
        fill();
        open();
        const Snapshot before = both();
        {
            core::FaultyFileSystem faulty;
            faulty.Inject(core::Fault::Error(core::FsOperation::RenameNoReplace, "", EIO));
            const core::ScopedFileSystem installed(faulty);
            ClickRow(form().StringGrid2, 1);
            form().BtExporter->click();
        }
        QCOMPARE(messages_.size(), 1);
        QVERIFY(messages_[0].text.startsWith(u"Impossible de terminer l'enregistrement"_s));
        QVERIFY(!form().Annuler1->isEnabled());
        program_.reset();
        open();
        QCOMPARE(undoText(), u"Annuler l'export"_s);
        form().Annuler1->trigger();
        QCOMPARE(both(), before);
        QCOMPARE(NamesIn(archives()).size(), 5u);
        // The lock, no record left, finished or not.
        QCOMPARE(static_cast<std::size_t>(
                     std::distance(std::filesystem::directory_iterator(archives()), {})),
                 6u);
    }

private:
    std::optional<ScopedVariable> noTrash_;
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
