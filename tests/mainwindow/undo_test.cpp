// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/names.h"
#include "core/undo.h"
#include "disk_contents.h"
#include "fold_disk.h"
#include "fs_faults.h"
#include "mainwindow/core_messages.h"
#include "mainwindow/window_texts.h"
#include "memory_disk.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
        } else if (it->is_symlink()) {
            files[std::filesystem::relative(it->path(), folder).string()] =
                "<lien " + std::filesystem::read_symlink(it->path()).string() + ">";
        } else if (it->is_regular_file()) {
            files[std::filesystem::relative(it->path(), folder).string()] = Contents(it->path());
        } else {
            files[std::filesystem::relative(it->path(), folder).string()] = "<folder>";
        }
    }
    return files;
}

enum class Command { Archiving, Deletion, Export, ReindexInListOrder, ReindexByHand };

// What happens to the folders between a command and its undo, outside the program.
enum class OutsideChange {
    GameSavesIntoTheSlot,
    SameSizeRewriteWithItsTimeSetBack,
    ArchiveRenamed,
    NewArchiveRenamed,
    KeptCopyRemoved,
    ExportedArchiveChanged,
    CaseTwinAppears,
    GameFolderCopiedElsewhere,
    GameSavesAfterAnUnfinishedRecord,
};

const QString kRefusalStart = u"Impossible de garder une copie du fichier <"_s;
const QString kNotAllBack = u"L'annulation n'a pas tout remis comme avant :\r\n"_s;
const QString kNothingBack = u"L'annulation n'a rien pu remettre comme avant :\r\n"_s;
const QString kNotFoundInTrash =
    u" : il n'a pas été retrouvé dans la corbeille tel qu'il y est allé, il ne peut pas être "
    u"remis."_s;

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
    // The item with its access key, the A of "Annuler" whatever the command.
    QString undoText() { return form().Annuler1->text(); }
    Snapshot both() const { return Take(game_->path()); }

    void run(Command command) {
        switch (command) {
        case Command::Archiving:
            ClickRow(form().StringGrid1, 1);
            ClickRow(form().StringGrid1, 2);
            answers_ = {MessageResult::Yes}; // replaces "Le pont.008"
            form().BtCommencer->click();
            break;
        case Command::Deletion:
            ClickRow(form().StringGrid1, 1);
            ClickRow(form().StringGrid1, 3);
            answers_ = {MessageResult::Yes};
            form().Supprimer->trigger();
            break;
        case Command::Export: // over SAVEGAME.3 too
            for (const int row : {1, 2, 3, 4}) {
                ClickRow(form().StringGrid2, row);
            }
            answers_ = {kReplace}; // the savegames in no archive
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
        toolkit::InstallCoreHooks(); // the yield and the trash, as the program has them
        startSession();
        // No trash unless a test makes one: the record keeps deleted savegames.
        noTrash_.emplace("XDG_DATA_HOME", game_->path().parent_path() / "sans-corbeille-keldrun");
    }
    void cleanup() {
        endSession();
        noTrash_.reset();
    }

    // What the record keeping reports is said in the words the players know, given here in the
    // program's own single-byte text, one box per notice in the order they came.
    void theRecordsNoticesAreSaidInTheirOwnWords() {
        using Kind = core::UndoNotice::Kind;
        using Why = core::UndoNotice::Why;
        const std::string record = "/jeu/Archives/.annulation";
        const std::string aside = "/jeu/Archives/.annulation-ecartee-1";
        const auto setAside = [&](Why why) {
            core::UndoNotice notice{Kind::SetAside, record};
            notice.why = why;
            notice.aside = aside;
            return notice;
        };
        core::UndoNotice openFailed{Kind::OpenFailed, "/jeu/Archives/C.017"};
        openFailed.error = EACCES;
        core::UndoNotice sheltered{Kind::Sheltered};
        sheltered.sheltered = {{"savegame.0", "/home/j/.local/share/Trash/files/savegame.0", true},
                               {"Ville.007", "/jeu/Archives/Anciennes versions/Ville.007", false}};
        using toolkit::MessageKind;
        const std::string setAsideStart = "L'enregistrement de l'annulation <" + record + "> ";
        const std::string setAsideEnd = ".\n\rIl a \xE9t\xE9 mis de c\xF4t\xE9 sans rien effacer, "
                                        "sous <" +
                                        aside +
                                        ">.\n\rLes commandes continuent avec un nouvel "
                                        "enregistrement.";
        const struct {
            core::UndoNotice notice;
            MessageKind kind;
            std::string said;
        } cases[] = {
            {{Kind::FolderHeldElsewhere},
             MessageKind::Error,
             "Un autre programme Keldrun Archive travaille maintenant sur ce dossier de jeu.\n\r"
             "La commande s'arr\xEAte, aucun fichier n'est modifi\xE9."},
            {{Kind::NotKept, "savegame.0"},
             MessageKind::Error,
             "Impossible de garder une copie du fichier <savegame.0> pour pouvoir l'annuler !\n\r"
             "Le disque est probablement plein ou prot\xE9g\xE9 contre l'\xE9"
             "criture.\n\rLa commande s'arr\xEAte l\xE0, ce fichier n'est pas modifi\xE9."},
            {{Kind::Unreadable, "C.017"},
             MessageKind::Error,
             "Impossible de lire le fichier <C.017> pour pouvoir l'annuler !\n\r"
             "Ce fichier n'est pas modifi\xE9."},
            {openFailed, MessageKind::Error,
             std::to_string(EACCES) + "  Erreur d'ouverture du fichier /jeu/Archives/C.017"},
            {{Kind::Unfinished, "/jeu/Archives/.annulation-nouvelle"},
             MessageKind::Error,
             "Impossible de terminer l'enregistrement de l'annulation dans "
             "</jeu/Archives/.annulation-nouvelle> !\n\r"
             "Il sera termin\xE9 au prochain d\xE9marrage du programme."},
            {setAside(Why::NotEmptied), MessageKind::Warning,
             setAsideStart + "n'a pas pu \xEAtre vid\xE9" + setAsideEnd},
            {setAside(Why::Link), MessageKind::Warning,
             setAsideStart + "est un lien, qui n'est pas suivi" + setAsideEnd},
            {setAside(Why::NotAFolder), MessageKind::Warning,
             setAsideStart + "n'est pas un dossier" + setAsideEnd},
            {setAside(Why::TooLarge), MessageKind::Warning,
             setAsideStart + "est plus grand qu'aucune commande ne peut le faire" + setAsideEnd},
            {setAside(Why::Unreadable), MessageKind::Warning,
             setAsideStart + "ne peut pas \xEAtre lu" + setAsideEnd},
            {sheltered, MessageKind::Information,
             "L'enregistrement de l'annulation qui s'en va gardait les seuls exemplaires de ces "
             "anciennes versions ; elles ont \xE9t\xE9 mises \xE0 l'abri :"
             "\n\r<savegame.0> : dans la corbeille, <"
             "/home/j/.local/share/Trash/files/savegame.0>"
             "\n\r<Ville.007> : dans </jeu/Archives/Anciennes versions/Ville.007>"},
        };
        core::UndoNotices notices;
        for (const auto& c : cases) {
            notices.push_back(c.notice);
        }
        ShowUndoNotices(notices);
        QCOMPARE(messages_.size(), static_cast<qsizetype>(std::size(cases)));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& message = messages_[static_cast<qsizetype>(i)];
            QCOMPARE(message.text, toolkit::ToQ(cases[i].said));
            QCOMPARE(message.kind, cases[i].kind);
            QCOMPARE(message.buttons,
                     static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
        }
    }

    void eachCommandIsTakenBackByteForByte_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("notice");
        QTest::newRow("archiving") << Command::Archiving << u"&Annuler l'archivage"_s
                                   << u"Annulation de l'archivage : 1 fichier remis comme avant, 1 "
                                      u"fichier de la commande retiré."_s;
        QTest::newRow("deletion")
            << Command::Deletion << u"&Annuler la suppression"_s
            << u"Annulation de la suppression : 2 fichiers remis comme avant."_s;
        QTest::newRow("export") << Command::Export << u"&Annuler l'export"_s
                                << u"Annulation de l'export : 3 fichiers remis comme avant, 2 "
                                   u"fichiers de la commande retirés."_s;
        QTest::newRow("reindexing in list order")
            << Command::ReindexInListOrder << u"&Annuler le réindexage"_s
            << u"Annulation du réindexage : 4 fichiers remis comme avant."_s;
        QTest::newRow("reindexing by hand")
            << Command::ReindexByHand << u"&Annuler le réindexage"_s
            << u"Annulation du réindexage : 4 fichiers remis comme avant."_s;
    }
    void eachCommandIsTakenBackByteForByte() {
        QFETCH(Command, command);
        QFETCH(QString, item);
        QFETCH(QString, notice);
        fill();
        // Dates long past, so that any file written again shows it.
        const auto longAgo =
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(game_->path())) {
            std::filesystem::last_write_time(entry.path(), longAgo);
        }
        open();
        QCOMPARE(undoText(), u"&Annuler"_s);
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
        QCOMPARE(form().LabelNotice->text(), notice);
        for (const auto& [path, bytes] : before) {
            if (bytes != "<folder>" && !core::IsProgramWorkFile(core::FileNamePart(path))) {
                QVERIFY2(std::filesystem::last_write_time(game_->path() / path) == longAgo,
                         path.c_str()); // dates come back too
            }
        }
        QVERIFY(!std::filesystem::exists(record()));
        QCOMPARE(undoText(), u"&Annuler"_s);
        QVERIFY(!form().Annuler1->isEnabled());
        // Both panels show the folders as they are again.
        QCOMPARE(form().StringGrid1->cell(1, 1), "savegame.0");
        QCOMPARE(form().Program.SaveCount, 3);
        QCOMPARE(Entries(form()), (std::vector<std::string>{"002 A", "005 A", "008 Le pont",
                                                            "010 B", "txt lisezmoi"}));
    }

    // A savegame or an archive that is a symbolic link comes back as that link, whatever it
    // reaches (even nothing: such a link is no savegame to list, but the export replaces it),
    // and what it reaches is never touched.
    void aLinkComesBackAsTheLinkItself_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("trash");
        QTest::newRow("deletion into the set-aside folder") << Command::Deletion << false;
        QTest::newRow("deletion into the trash") << Command::Deletion << true;
        QTest::newRow("export over links") << Command::Export << false;
        QTest::newRow("archiving over a linked archive") << Command::Archiving << false;
    }
    void aLinkComesBackAsTheLinkItself() {
        QFETCH(Command, command);
        QFETCH(bool, trash);
        std::optional<PrivateTrash> privateTrash;
        if (trash) {
            privateTrash.emplace();
        }
        fill();
        TempFolder outside;
        const std::string reached = SavegameBytes("Ville", 7, "hors du dossier du jeu");
        outside.write("partie", reached);
        const std::map<std::filesystem::path, std::filesystem::path> links{
            {game_->path() / "savegame.0", outside.path() / "partie"},
            {game_->path() / "savegame.1", outside.path() / "absente"},
            {archives() / "Le pont.008", outside.path() / "partie"},
        };
        for (const auto& [link, target] : links) {
            std::filesystem::remove(link);
            std::filesystem::create_symlink(target, link);
        }
        open();
        const Snapshot before = both();
        if (command == Command::Deletion) {
            for (const int row : {1, 2, 3}) {
                ClickRow(form().StringGrid1, row);
            }
            answers_ = {MessageResult::Yes};
            form().Supprimer->trigger();
        } else {
            run(command);
        }
        QVERIFY(both() != before);
        messages_.clear();
        form().Annuler1->trigger();
        QCOMPARE(messages_.size(), 0);
        QCOMPARE(both(), before);
        for (const auto& [link, target] : links) {
            QVERIFY2(std::filesystem::is_symlink(link), link.c_str());
            QCOMPARE(std::filesystem::read_symlink(link), target);
        }
        QCOMPARE(NamesIn(outside.path()), std::set<std::string>{"partie"});
        QCOMPARE(Contents(outside.path() / "partie"), reached);
        if (trash) {
            QVERIFY(NamesIn(privateTrash->files()).empty());
        }
        QVERIFY(!form().Annuler1->isEnabled());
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
        QCOMPARE(undoText(), u"&Annuler la suppression"_s);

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
        QCOMPARE(messages_[0].text,
                 kNothingBack + u"SAVEGAME.3"_s + kNotFoundInTrash +
                     u"\r\nsavegame.0 : un autre fichier porte son nom depuis, il reste tel "
                     u"quel. Son ancienne version est dans la corbeille : "_s +
                     QString::fromStdString((trash.files() / "savegame.0").string()));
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
            const std::string record =
                game_->text() + "Archives/" + std::string(core::kUndoFolderName) + "-nouvelle/";
            core::FaultyFileSystem faulty;
            faulty.Inject({core::FsOperation::Write, record + "journal", EIO, std::nullopt, 2, -1});
            // The record cannot be finished; the trash, reached through the same file system,
            // still takes the file.
            faulty.Inject(
                core::Fault::Error(core::FsOperation::CreateNew, record + "releve.tmp", EIO));
            const core::ScopedFileSystem installed(faulty);
            ClickRow(form().StringGrid1, 1);
            answers_ = {MessageResult::Yes};
            form().Supprimer->trigger();
        }
        QCOMPARE(messages_.size(), 2); // the question, then the record left unfinished
        QVERIFY(messages_[1].text.startsWith(u"Impossible de terminer l'enregistrement"_s));
        QCOMPARE(NamesIn(trash.files()), (std::set<std::string>{"savegame.0"}));
        program_.reset();
        open();
        QCOMPARE(undoText(), u"&Annuler la suppression"_s);
        messages_.clear();
        form().Annuler1->trigger();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].text, kNothingBack + u"savegame.0"_s + kNotFoundInTrash);
        Snapshot expected = before;
        expected.erase("savegame.0");
        QCOMPARE(both(), expected);
        QCOMPARE(Contents(trash.files() / "savegame.0"), before.at("savegame.0"));
    }

    // Where no trash can be made, the question says so, the deleted savegames go to the
    // set-aside folder, where the player finds them too, and the undo takes them back from
    // there; nothing is left behind in the working folder.
    void deletionWithoutATrashGoesToTheSetAsideFolder_data() {
        QTest::addColumn<bool>("dataFolder");
        QTest::newRow("no data folder") << false;
        QTest::newRow("a file where the trash would be") << true;
    }
    void deletionWithoutATrashGoesToTheSetAsideFolder() {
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
        QVERIFY(messages_.first().text.endsWith(
            u"\r\nAucune corbeille ne peut les prendre : elles seront gardées dans <"_s +
            QString::fromStdString((archives() / "Anciennes versions").string()) + u">."_s));
        QCOMPARE(NamesIn(record()), (std::set<std::string>{"journal", "releve"}));
        QCOMPARE(NamesIn(archives() / "Anciennes versions"),
                 (std::set<std::string>{"SAVEGAME.3", "savegame.0"}));
        QCOMPARE(Contents(archives() / "Anciennes versions" / "savegame.0"),
                 before.at("savegame.0"));
        const int asked = messages_.size();
        form().Annuler1->trigger();
        QCOMPARE(both(), before);
        QCOMPARE(messages_.size(), asked);
    }

    // The game saves into an exported slot: its new savegame stays, and the old one, which
    // no archive holds, is kept where the player can reach it without this program.
    void fileChangedSinceIsLeftAndNamed() {
        fill();
        open();
        const Snapshot before = both();
        ClickRow(form().StringGrid2, 1);
        ClickRow(form().StringGrid2, 2);
        ClickRow(form().StringGrid2, 3);
        answers_ = {kReplace};
        form().BtExporter->click();
        QCOMPARE(Contents(game_->path() / "savegame.2"),
                 SavegameBytes("Le pont", 8, "un autre pont"));
        // The game saves into slot 1 meanwhile.
        const std::string newer = SavegameBytes("Donjon", 11, "plus recente et plus longue");
        game_->write("savegame.1", newer);

        messages_.clear();
        QTest::keyClick(&form(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Information);
        const std::string aside = "Archives/Anciennes versions/savegame.1";
        QCOMPARE(messages_[0].text, kNotAllBack +
                                        u"savegame.1 : il a changé depuis, il reste tel quel. Son "
                                        u"ancienne version est dans "_s +
                                        QString::fromStdString(game_->text() + aside));
        Snapshot expected = before;
        expected["savegame.1"] = newer;
        expected[aside] = before.at("savegame.1");
        expected["Archives/Anciennes versions"] = "<folder>";
        QCOMPARE(both(), expected);
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // Each row: what comes back, what is kept where, and what is said.
    void outsideChangesBeforeTheUndo_data() {
        QTest::addColumn<OutsideChange>("change");
        QTest::newRow("the game saves into the exported slot")
            << OutsideChange::GameSavesIntoTheSlot;
        QTest::newRow("a same-size rewrite with its time set back")
            << OutsideChange::SameSizeRewriteWithItsTimeSetBack;
        QTest::newRow("a renamed archive") << OutsideChange::ArchiveRenamed;
        QTest::newRow("the archive it made renamed") << OutsideChange::NewArchiveRenamed;
        QTest::newRow("a removed kept copy") << OutsideChange::KeptCopyRemoved;
        QTest::newRow("the exported archive changed") << OutsideChange::ExportedArchiveChanged;
        QTest::newRow("a case twin appears") << OutsideChange::CaseTwinAppears;
        QTest::newRow("the game folder copied elsewhere")
            << OutsideChange::GameFolderCopiedElsewhere;
        QTest::newRow("the game saves after an unfinished record")
            << OutsideChange::GameSavesAfterAnUnfinishedRecord;
    }
    void outsideChangesBeforeTheUndo() {
        QFETCH(OutsideChange, change);
        fill();
        open();
        const Snapshot before = both();
        std::string newer = SavegameBytes("Donjon", 11, "la partie du jeu");
        const std::string aside = "Archives/Anciennes versions/savegame.0";
        const QString asideText = QString::fromStdString(game_->text() + aside);
        Snapshot expected = before;
        QString said;
        if (change == OutsideChange::ArchiveRenamed) {
            run(Command::ReindexInListOrder); // A.001 A.002 Le pont.003 B.004
            std::filesystem::rename(archives() / "B.004", archives() / "C.004");
            expected.erase("Archives/B.010");
            expected["Archives/C.004"] = Contents(archives() / "C.004");
            said = kNotAllBack + u"B.010 : il a changé depuis, il reste tel quel."_s;
        } else if (change == OutsideChange::NewArchiveRenamed) {
            ClickRow(form().StringGrid1, 1);
            form().BtCommencer->click(); // savegame.0 into Ville.007
            std::filesystem::rename(archives() / "Ville.007", archives() / "Ville.099");
            expected["Archives/Ville.099"] = before.at("savegame.0");
            said = kNothingBack + u"Ville.007 : il n'est plus là sous ce nom depuis (renommé ou "
                                  u"supprimé), il n'y a rien à retirer."_s;
        } else if (change == OutsideChange::GameSavesAfterAnUnfinishedRecord) {
            {
                // The record's file cannot be written, and the program ends there.
                core::FaultyFileSystem faulty;
                faulty.Inject(core::Fault::Error(core::FsOperation::CreateNew,
                                                 record().string() + "-nouvelle/releve.tmp", EIO));
                const core::ScopedFileSystem installed(faulty);
                ClickRow(form().StringGrid2, 1);
                answers_ = {kReplace};
                form().BtExporter->click();
            }
            game_->write("savegame.0", newer);
            program_.reset();
            open();
            expected["savegame.0"] = newer;
            expected[aside] = before.at("savegame.0");
            expected["Archives/Anciennes versions"] = "<folder>";
            said = kNothingBack +
                   u"savegame.0 : la commande n'a pas pu finir son enregistrement, rien ne prouve "
                   u"que ce fichier est celui qu'elle a laissé : il reste tel quel. Son ancienne "
                   u"version est dans "_s +
                   asideText;
        } else {
            ClickRow(form().StringGrid2, 1); // A.002 over savegame.0, never archived
            answers_ = {kReplace};
            form().BtExporter->click();
            const auto slot = game_->path() / "savegame.0";
            switch (change) {
            case OutsideChange::GameSavesIntoTheSlot:
                game_->write("savegame.0", newer);
                break;
            case OutsideChange::SameSizeRewriteWithItsTimeSetBack: {
                const auto time = std::filesystem::last_write_time(slot);
                std::string bytes = Contents(slot);
                bytes.back() ^= 1;
                std::fstream(slot, std::ios::in | std::ios::out | std::ios::binary) << bytes;
                std::filesystem::last_write_time(slot, time);
                newer = bytes;
                break;
            }
            case OutsideChange::KeptCopyRemoved:
                std::filesystem::remove(record() / "garde-1");
                break;
            case OutsideChange::ExportedArchiveChanged:
                archive("A.002", newer);
                break;
            case OutsideChange::CaseTwinAppears:
                game_->write("SAVEGAME.0", newer);
                break;
            case OutsideChange::GameFolderCopiedElsewhere: {
                program_.reset(); // the program ends before the folder is copied
                auto moved = std::make_unique<TempFolder>();
                const std::string copy =
                    "cp -a '" + game_->text() + ".' '" + moved->path().string() + "'";
                QCOMPARE(std::system(copy.c_str()), 0);
                game_ = std::move(moved);
                open();
                break;
            }
            default:
                break;
            }
            if (change == OutsideChange::CaseTwinAppears) {
                expected["SAVEGAME.0"] = newer;
            } else if (change == OutsideChange::KeptCopyRemoved) {
                expected["savegame.0"] = SavegameBytes("A", 2, "partie A");
                said = kNothingBack + u"savegame.0 : la copie gardée de son ancienne version a "
                                      u"disparu ou a changé depuis, il ne peut pas être remis."_s;
            } else if (change == OutsideChange::ExportedArchiveChanged) {
                // The exported bytes are found nowhere else now: they are kept aside.
                expected["Archives/A.002"] = newer;
                expected[aside] = Contents(slot);
                expected["Archives/Anciennes versions"] = "<folder>";
                said = kNotAllBack +
                       u"savegame.0 : sa source a changé depuis, il est la seule copie de ces "
                       u"octets : il n'est pas supprimé. Il est dans "_s +
                       asideText;
            } else if (change != OutsideChange::GameFolderCopiedElsewhere) {
                expected["savegame.0"] = Contents(slot);
                expected[aside] = before.at("savegame.0");
                expected["Archives/Anciennes versions"] = "<folder>";
                said = kNothingBack +
                       u"savegame.0 : il a changé depuis, il reste tel quel. Son "
                       u"ancienne version est dans "_s +
                       QString::fromStdString(game_->text() + aside);
            }
        }
        messages_.clear();
        QVERIFY(form().Annuler1->isEnabled());
        form().Annuler1->trigger();
        QCOMPARE(messages_.size(), said.isEmpty() ? 0 : 1);
        if (!said.isEmpty()) {
            QCOMPARE(messages_[0].text, said);
        }
        // Whatever it could do is counted; nothing at all is said so.
        QCOMPARE(form().LabelNotice->text().endsWith(u"rien n'a pu être remis comme avant."_s),
                 said.startsWith(kNothingBack));
        QCOMPARE(both(), expected);
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // Case twins: the undo acts on each file under its exact name, never on its twin.
    void caseTwinsComeBackEachUnderItsOwnName() {
        fill();
        game_->write("savegame.3", SavegameBytes("Grotte", 12, "la jumelle"));
        archive("VILLE.007", SavegameBytes("Ville", 7, "une autre ville"));
        archive("Ville.007", SavegameBytes("Ville", 7, "encore une autre"));
        open();
        const Snapshot before = both();
        // Deleting one twin: only it comes back.
        const int row = [&] {
            for (int r = 1; r <= 15; ++r) {
                if (form().StringGrid1->cell(1, r) == "savegame.3") {
                    return r;
                }
            }
            return 0;
        }();
        QVERIFY(row != 0);
        ClickRow(form().StringGrid1, row);
        answers_ = {MessageResult::Yes};
        form().Supprimer->trigger();
        QVERIFY(!std::filesystem::exists(game_->path() / "savegame.3"));
        QVERIFY(std::filesystem::exists(game_->path() / "SAVEGAME.3"));
        messages_.clear();
        form().Annuler1->trigger();
        QCOMPARE(messages_.size(), 0);
        QCOMPARE(both(), before);
        // Archiving over two twins with Yes: both come back.
        ClickRow(form().StringGrid1, 1);
        answers_ = {MessageResult::Yes};
        form().BtCommencer->click();
        QVERIFY(both() != before);
        form().Annuler1->trigger();
        QCOMPARE(messages_.size(), 1); // the question only
        QCOMPARE(both(), before);
    }

    // The archive folder on another disk: nothing can be linked or renamed across, so the
    // record copies and the undo copies back.
    void archivesOnAnotherDisk() {
        if (::geteuid() != 0) {
            QSKIP("mounting a disk needs root");
        }
        fill();
        std::filesystem::create_directories(archives());
        const auto kept = game_->path() / "archives-kept";
        std::filesystem::rename(archives(), kept);
        std::filesystem::create_directory(archives());
        MemoryDisk disk(archives(), "size=4m");
        QVERIFY(disk.mounted());
        // The window holds the folder: it goes before the disk, whichever way the test ends.
        const auto closing = qScopeGuard([&] { program_.reset(); });
        for (const auto& entry : std::filesystem::directory_iterator(kept)) {
            std::filesystem::copy(entry.path(), archives() / entry.path().filename());
        }
        std::filesystem::remove_all(kept);
        open();
        const Snapshot before = both();
        for (const Command command : {Command::Export, Command::Deletion}) {
            run(command);
            QVERIFY(both() != before);
            const int asked = messages_.size();
            form().Annuler1->trigger();
            QCOMPARE(messages_.size(), asked);
            QCOMPARE(both(), before);
        }
        program_.reset();
        const std::string left = disk.unmount();
        QVERIFY2(left.empty(), left.c_str());
    }

    // Games often live on a second disk: what is deleted there goes to the trash of that disk
    // (never a copy in the record alone), and comes back from it; nothing else anywhere moves.
    void gameFolderOnAnotherDisk() {
        if (::geteuid() != 0) {
            QSKIP("mounting a disk needs root");
        }
        const PrivateTrash home; // on the machine's disk, not the game's
        fill();
        const TempFolder kept;
        for (const auto& entry : std::filesystem::directory_iterator(game_->path())) {
            std::filesystem::rename(entry.path(), kept.path() / entry.path().filename());
        }
        MemoryDisk disk(game_->path(), "size=4m");
        QVERIFY(disk.mounted());
        const auto closing = qScopeGuard([&] { program_.reset(); });
        for (const auto& entry : std::filesystem::directory_iterator(kept.path())) {
            std::filesystem::copy(entry.path(), game_->path() / entry.path().filename(),
                                  std::filesystem::copy_options::recursive);
        }
        const std::string trash = ".Trash-" + std::to_string(::getuid());
        const auto withoutTrash = [&] {
            Snapshot files = both();
            std::erase_if(files, [&](const auto& file) { return file.first.starts_with(trash); });
            return files;
        };
        open();
        const Snapshot before = withoutTrash();
        const Snapshot homeBefore = Take(home.home.path());
        ClickRow(form().StringGrid1, 2);
        answers_ = {MessageResult::Yes};
        form().Supprimer->trigger();
        const auto files = game_->path() / trash / "files";
        QCOMPARE(Contents(files / "savegame.1"), SavegameBytes("Le pont", 8, "pont"));
        QVERIFY(std::filesystem::exists(game_->path() / trash / "info" / "savegame.1.trashinfo"));
        QVERIFY(!std::filesystem::exists(game_->path() / "savegame.1"));
        QCOMPARE(NamesIn(record()), (std::set<std::string>{"journal", "releve"}));
        QCOMPARE(undoText(), u"&Annuler la suppression"_s);
        form().Annuler1->trigger();
        QCOMPARE(withoutTrash(), before);
        QVERIFY(std::filesystem::is_empty(files));
        QCOMPARE(Take(home.home.path()), homeBefore);
        program_.reset();
        const std::string left = disk.unmount();
        QVERIFY2(left.empty(), left.c_str());
    }

    // A game folder on a disk that folds case (a USB stick, a disk formatted on Windows), as a
    // DOS game leaves it, in capitals: each command and its undo leave every byte where it
    // belongs, read back from the folder behind the disk.
    void onADiskThatFoldsCase_data() {
        QTest::addColumn<bool>("links");
        QTest::newRow("with links") << true;
        QTest::newRow("without links or no-replace renames") << false;
    }
    void onADiskThatFoldsCase() {
        QFETCH(bool, links);
        const TempFolder backing;
        FoldDisk disk(backing.path(), game_->path(), {!links, !links});
        if (!disk.Skipped().empty()) {
            QVERIFY2(!FoldDisk::MustRun(), disk.Skipped().c_str());
            QSKIP(disk.Skipped().c_str());
        }
        fill();
        std::filesystem::rename(backing.path() / "savegame.0", backing.path() / "SAVEGAME.0");
        std::filesystem::rename(backing.path() / "savegame.1", backing.path() / "SAVEGAME.1");
        archive("VILLE.007", SavegameBytes("Ville", 7, "jamais archivee"));
        const auto cleanup = qScopeGuard([&] { program_.reset(); });
        open();
        const Snapshot before = Take(backing.path());

        // Archiving the savegame that VILLE.007 holds already changes nothing.
        ClickRow(form().StringGrid1, 1);
        form().BtCommencer->click();
        QCOMPARE(Take(backing.path()), before);
        ClickRow(form().StringGrid1, 1);

        // The export writes over both slots, whatever case they have.
        ClickRow(form().StringGrid2, 1);
        ClickRow(form().StringGrid2, 2);
        answers_ = {kReplace};
        form().BtExporter->click();
        Snapshot exported = before;
        exported["SAVEGAME.0"] = Contents(backing.path() / "Archives" / "A.002");
        exported["SAVEGAME.1"] = Contents(backing.path() / "Archives" / "A.005");
        QCOMPARE(Take(backing.path()), exported);
        QCOMPARE(undoText(), u"&Annuler l'export"_s);
        form().Annuler1->trigger();
        QCOMPARE(Take(backing.path()), before);
        program_.reset();
        const std::string left = disk.Unmount();
        QVERIFY2(left.empty(), left.c_str());
    }

    // A renumbering that frees a name another archive then takes (A.002 to 3, A.005 to A.002):
    // when a step of its undo fails, the step that waits for the name stays too, and the next
    // undo does both, in order.
    void aFailedStepOfAChainOfRenumberingsIsTriedAgain() {
        fill();
        open();
        const Snapshot before = both();
        run(Command::ReindexByHand);
        QVERIFY(std::filesystem::exists(archives() / "A.003"));
        {
            core::FaultyFileSystem faulty;
            faulty.Inject(core::Fault::Error(core::FsOperation::Read,
                                             form().Program.ArchiveFolder + "A.002", EIO, 1));
            const core::ScopedFileSystem installed(faulty);
            form().Annuler1->trigger();
        }
        QVERIFY(form().Annuler1->isEnabled());
        form().Annuler1->trigger();
        QCOMPARE(both(), before);
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // A power cut just after a complete undo, before its emptied folder went: the next start
    // removes the empty folder without a word.
    void anEmptyRecordLeftByAPowerCutGoesQuietly() {
        fill();
        std::filesystem::create_directories(record());
        open();
        QVERIFY(messages_.isEmpty());
        QVERIFY(!std::filesystem::exists(record()));
        for (const auto& entry : std::filesystem::directory_iterator(archives())) {
            QVERIFY2(!entry.path().filename().string().starts_with(".annulation"),
                     entry.path().c_str());
        }
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // A game folder someone else prepared, with a record that says where its deleted savegame
    // went: the undo takes a file back only from the trash it would use itself, through real
    // folders, and nothing outside the game folder moves.
    void aRecordNamesNoTrashOfItsOwn_data() {
        QTest::addColumn<bool>("forged");
        QTest::newRow("a trash of the record's own naming") << true;
        QTest::newRow("the trash's files folder is a link") << false;
    }
    void aRecordNamesNoTrashOfItsOwn() {
        QFETCH(bool, forged);
        const PrivateTrash trash;
        const TempFolder user;
        fill();
        open();
        ClickRow(form().StringGrid1, 2);
        answers_ = {MessageResult::Yes};
        form().Supprimer->trigger(); // savegame.1 to the trash
        QVERIFY(std::filesystem::exists(trash.files() / "savegame.1"));
        const auto hex = [](const std::string& text) {
            std::string out;
            for (const unsigned char c : text) {
                out += "0123456789abcdef"[c >> 4];
                out += "0123456789abcdef"[c & 0xF];
            }
            return out;
        };
        std::filesystem::create_directories(user.path() / "Trash" / "files");
        std::filesystem::create_directories(user.path() / "Trash" / "info");
        const std::string bytes = Contents(trash.files() / "savegame.1");
        if (forged) {
            user.write("Trash/files/secret", bytes);
            user.write("Trash/info/secret.trashinfo", "[Trash Info]\n");
            std::string text = Contents(record() / "releve");
            const std::string was = hex((trash.files() / "savegame.1").string());
            QVERIFY(text.find(was) != std::string::npos);
            text.replace(text.find(was), was.size(),
                         hex((user.path() / "Trash" / "files" / "secret").string()));
            std::ofstream(record() / "releve", std::ios::binary | std::ios::trunc) << text;
        } else {
            user.write("Trash/files/savegame.1", bytes);
            std::filesystem::remove_all(trash.files());
            std::filesystem::create_directory_symlink(user.path() / "Trash" / "files",
                                                      trash.files());
        }
        const Snapshot theirs = Take(user.path());
        form().Annuler1->trigger();
        QCOMPARE(Take(user.path()), theirs);
        QVERIFY(!std::filesystem::exists(game_->path() / "savegame.1"));
        QVERIFY(!messages_.isEmpty());
        QVERIFY2(messages_.last().text.contains(kNotFoundInTrash),
                 qPrintable(messages_.last().text));
    }

    // A power cut ended a move of old bytes into the trash after they got there, before they
    // left the record: the next undo finds them there and does not trash them a second time.
    void oldBytesAlreadyInTheTrashAreNotTrashedTwice() {
        const PrivateTrash trash;
        fill();
        open();
        const std::string old = Contents(game_->path() / "savegame.0");
        ClickRow(form().StringGrid2, 2);
        answers_ = {kReplace};
        form().BtExporter->click(); // over savegame.0, whose old bytes the record keeps
        game_->write("savegame.0", SavegameBytes("Ville", 8, "la partie d'apres"));
        std::filesystem::create_directories(trash.files());
        std::filesystem::create_directories(trash.info());
        std::ofstream(trash.files() / "savegame.0", std::ios::binary) << old;
        std::ofstream(trash.info() / "savegame.0.trashinfo") << "[Trash Info]\n";
        form().Annuler1->trigger();
        QCOMPARE(NamesIn(trash.files()), std::set<std::string>{"savegame.0"});
        QCOMPARE(Contents(trash.files() / "savegame.0"), old);
        QVERIFY(!std::filesystem::exists(record()));
        QVERIFY2(messages_.last().text.contains(
                     QString::fromStdString((trash.files() / "savegame.0").string())),
                 qPrintable(messages_.last().text));
    }

    // The record that goes holds the only copy of old bytes outside the trash, which holds them
    // under their own name already: they are not trashed a second time.
    void oldBytesTheTrashHoldsAreNotShelteredAgain() {
        const PrivateTrash trash;
        fill();
        open();
        const std::string old = Contents(game_->path() / "savegame.0");
        ClickRow(form().StringGrid2, 2);
        answers_ = {kReplace};
        form().BtExporter->click(); // over savegame.0, whose old bytes only the record keeps
        std::filesystem::create_directories(trash.files());
        std::filesystem::create_directories(trash.info());
        std::ofstream(trash.files() / "savegame.0", std::ios::binary) << old;
        std::ofstream(trash.info() / "savegame.0.trashinfo") << "[Trash Info]\n";
        const int asked = messages_.size();
        ClickRow(form().StringGrid2, 2);
        ClickRow(form().StringGrid1, 2);
        answers_ = {MessageResult::Yes};
        form().Supprimer->trigger();           // savegame.1 to the trash; the export's record goes
        QCOMPARE(messages_.size(), asked + 1); // the question alone
        QCOMPARE(NamesIn(trash.files()), (std::set<std::string>{"savegame.0", "savegame.1"}));
        QVERIFY(!std::filesystem::exists(archives() / "Anciennes versions"));
    }

    // A command that changes nothing (every file written with the bytes it had) leaves the undo
    // of the last one that did, and with it the only copy of a deleted savegame.
    void aCommandThatChangesNothingKeepsTheUndo() {
        fill();
        open();
        // Marks stay on their files after a command: each click marks or unmarks one.
        const auto toggle = [this](const std::string& name) {
            const auto names = Column(*form().StringGrid1, 1);
            const auto at = std::find(names.begin(), names.end(), name);
            QVERIFY(at != names.end());
            ClickRow(form().StringGrid1, static_cast<int>(at - names.begin()) + 1);
        };
        toggle("savegame.0");
        form().BtCommencer->click(); // archived as Ville.007
        toggle("savegame.0");
        toggle("savegame.1");
        answers_ = {MessageResult::Yes};
        form().Supprimer->trigger(); // no trash: the record holds savegame.1 alone
        QVERIFY(!std::filesystem::exists(game_->path() / "savegame.1"));
        toggle("savegame.0");
        form().BtCommencer->click(); // the same bytes again
        QCOMPARE(undoText(), u"&Annuler la suppression"_s);
        form().Annuler1->trigger();
        QCOMPARE(Contents(game_->path() / "savegame.1"), SavegameBytes("Le pont", 8, "pont"));
        QCOMPARE(Contents(archives() / "Ville.007"), SavegameBytes("Ville", 7, "jamais archivee"));
    }

    // A record made or changed by another hand: whatever it names, nothing outside the archive
    // folder changes, and the commands go on.
    void hostileRecords_data() {
        QTest::addColumn<QString>("hostile");
        QTest::newRow("the record's folder is a link") << u""_s;
        QTest::newRow("the new record's folder is a link") << u"-nouvelle"_s;
        QTest::newRow("the old record's folder is a link") << u"-ancienne"_s;
        QTest::newRow("a record larger than any command makes") << u"huge"_s;
        QTest::newRow("a folder in the record") << u"folder"_s;
        QTest::newRow("a pipe in the record") << u"pipe"_s;
        QTest::newRow("a dangling link in the record") << u"dangling"_s;
        QTest::newRow("a kept copy made read-only") << u"read-only"_s;
    }
    void hostileRecords() {
        QFETCH(QString, hostile);
        fill();
        const TempFolder user;
        user.write("lettre.txt", "mes affaires");
        user.write("photo.jpg", "une photo");
        const Snapshot theirs = Take(user.path());
        std::filesystem::create_directories(archives());
        const std::string kind = hostile.toStdString();
        if (kind.empty() || kind.starts_with('-')) {
            std::filesystem::create_directory_symlink(
                user.path(), archives() / (std::string(core::kUndoFolderName) + kind));
        }
        open();
        if (kind == "huge") {
            std::filesystem::create_directories(record());
            std::ofstream out(record() / "releve", std::ios::binary);
            out << "annulation export\n";
            const std::string line = "supprime J 73 garde-1 1:" + std::string(32, '0') + " 0\n";
            for (int i = 0; i < 200000; ++i) {
                out << line;
            }
        } else if (!kind.empty() && !kind.starts_with('-')) {
            // A command's record, then something its clean-up cannot remove.
            ClickRow(form().StringGrid2, 1);
            answers_ = {kReplace};
            form().BtExporter->click();
            if (kind == "folder") {
                std::filesystem::create_directory(record() / "dossier");
            } else if (kind == "pipe") {
                QCOMPARE(::mkfifo((record() / "tube").c_str(), 0600), 0);
            } else if (kind == "dangling") {
                std::filesystem::create_symlink(user.path() / "absent", record() / "lien");
            } else {
                MakeReadOnly(record() / "garde-1");
            }
        }
        // The next start, the next command and its undo.
        program_.reset();
        open();
        const auto mine = [this] {
            Snapshot files = both();
            std::erase_if(files, [](const auto& file) {
                return file.first.starts_with("Archives/.annulation-ecartee-");
            });
            return files;
        };
        const Snapshot before = mine();
        ClickRow(form().StringGrid2, 2);
        answers_ = {kReplace};
        form().BtExporter->click();
        QVERIFY(form().Annuler1->isEnabled());
        form().Annuler1->trigger();
        QCOMPARE(Take(user.path()), theirs);
        for (const auto& message : messages_) {
            QVERIFY2(message.text.startsWith(u"L'enregistrement de l'annulation"_s) ||
                         message.text.startsWith(kExportQuestion),
                     qPrintable(message.text));
        }
        // Said once, when it was set aside, and set aside whole; the export asked too.
        QCOMPARE(messages_.size(), 2);
        std::set<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(archives())) {
            if (entry.path().filename().string().starts_with(".annulation-ecartee-")) {
                aside.insert(entry.path().filename().string());
            }
        }
        QCOMPARE(aside.size(), 1u);
        QCOMPARE(mine(), before);
    }

    void undoAfterARestart() {
        fill();
        open();
        const Snapshot before = both();
        ClickRow(form().StringGrid2, 2);
        answers_ = {kReplace};
        form().BtExporter->click();
        program_.reset();
        open();
        QCOMPARE(undoText(), u"&Annuler l'export"_s);
        form().Annuler1->trigger();
        QCOMPARE(both(), before);
        QCOMPARE(undoText(), u"&Annuler"_s);
    }

    void onlyTheLastCommandIsTakenBack() {
        fill();
        open();
        ClickRow(form().StringGrid2, 2);
        answers_ = {kReplace};
        form().BtExporter->click(); // savegame.0 replaced: its old bytes are kept
        QCOMPARE(NamesIn(record()).size(), 3u);
        Snapshot exported = both();
        ClickRow(form().StringGrid1, 2);
        const int asked = messages_.size();
        answers_ = {MessageResult::Yes};
        form().Supprimer->trigger();
        QCOMPARE(undoText(), u"&Annuler la suppression"_s);
        // The export's record held the only copy of the old savegame.0, in no archive and no
        // trash: it is kept, and said.
        exported["Archives/Anciennes versions"] = "<folder>";
        exported["Archives/Anciennes versions/savegame.0"] =
            SavegameBytes("Ville", 7, "jamais archivee");
        QCOMPARE(messages_.size(), asked + 2); // the question, then what was kept
        QVERIFY2(messages_.last().text.contains(u"<savegame.0> : dans <"_s),
                 qPrintable(messages_.last().text));
        // The export's copy is gone; without a trash, the deleted savegame is set aside.
        QCOMPARE(NamesIn(record()), (std::set<std::string>{"journal", "releve"}));
        QCOMPARE(Contents(archives() / "Anciennes versions" / "savegame.1"),
                 SavegameBytes("Le pont", 8, "pont"));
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
        answers_ = {kReplace};
        form().BtExporter->click();

        QCOMPARE(messages_.size(), 2); // the question, then the refusal
        QCOMPARE(messages_[1].kind, toolkit::MessageKind::Error);
        QVERIFY2(messages_[1].text.startsWith(kRefusalStart + refused + u">"_s),
                 qPrintable(messages_[1].text));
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
        answers_ = {kReplace};
        form().BtExporter->click();
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(messages_.size(), 2); // the question, then the refusal
        QVERIFY2(messages_[1].text.startsWith(kRefusalStart + u"savegame.0>"_s),
                 qPrintable(messages_[1].text));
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
            answers_ = {kReplace};
            form().BtExporter->click();
        }
        QCOMPARE(messages_.size(), 2); // the question, then the record left unfinished
        QVERIFY(messages_[1].text.startsWith(u"Impossible de terminer l'enregistrement"_s));
        QVERIFY(!form().Annuler1->isEnabled());
        program_.reset();
        open();
        QCOMPARE(undoText(), u"&Annuler l'export"_s);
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
