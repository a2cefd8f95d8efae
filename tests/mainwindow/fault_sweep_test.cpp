// SPDX-License-Identifier: GPL-3.0-or-later
// Each command that changes files, run through the main window again and again with a fault at
// every file operation it makes, then with two faults at every pair of them. After each run
// every file is old or new, under its own name; nothing stray is left; every file is closed;
// a command that did not do all it was asked says so; and taking it back restores every file.
#include "core/names.h"
#include "disk_contents.h"
#include "fs_faults.h"
#include "mainwindow/window_texts.h"
#include "program_windows.h"
#include "savegame_bytes.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

// The user's files: every ordinary file of the game folder and of its archive folder, by its
// path relative to the game folder. The undo record's own folder is not the user's.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const std::filesystem::path& game) {
    Snapshot files;
    for (const auto* folder : {"", "Archives"}) {
        for (const auto& entry : std::filesystem::directory_iterator(game / folder)) {
            if (entry.is_regular_file() &&
                !core::IsProgramWorkFile(entry.path().filename().string())) {
                files[std::filesystem::relative(entry.path(), game).generic_string()] =
                    Contents(entry.path());
            }
        }
    }
    return files;
}

// A fault aimed at the n-th call of an operation in one folder: the names of the copier's
// files change from run to run, their order does not.
struct Target {
    core::FsOperation operation;
    std::string folder;
    int skip;
    bool operator==(const Target&) const = default;
};

std::vector<Target> TargetsOf(const std::vector<core::FsCall>& calls) {
    std::vector<Target> targets;
    std::map<std::pair<core::FsOperation, std::string>, int> seen;
    for (const auto& call : calls) {
        const std::string folder(core::FolderPart(call.path));
        targets.push_back({call.operation, folder, seen[{call.operation, folder}]++});
    }
    return targets;
}

// An operation that only reads.
bool Looks(core::FsOperation operation) {
    using enum core::FsOperation;
    return operation == Open || operation == Read || operation == Seek || operation == Size ||
           operation == GetAttributes;
}

core::Fault FaultAt(const Target& target, int error, bool shortWrite) {
    core::Fault fault = shortWrite ? core::Fault::ShortWrite(target.folder, 1, 1)
                                   : core::Fault::Error(target.operation, target.folder, error, 1);
    fault.skip = target.skip;
    return fault;
}

} // namespace

class FaultSweepTest : public WindowTest {
    Q_OBJECT

    struct Command {
        const char* name;
        std::function<void()> lay; // the folders before
        std::function<void()> run; // marks rows and runs the command, as a user does
        std::map<std::string, std::string> renamed; // a file's name before -> after
    };

    void write(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories((game_->path() / path).parent_path());
        game_->write(path, bytes);
    }
    void mark(toolkit::StringGrid* grid, std::initializer_list<int> rows) {
        for (const int row : rows) {
            ClickRow(grid, row);
        }
    }

    std::vector<Command> commands(std::size_t gameBytes) {
        const std::string data(gameBytes, 'd');
        return {
            {"archivage",
             [=, this] {
                 write("savegame.0", SavegameBytes("Ville", 7, data + "neuf"));
                 write("savegame.1", SavegameBytes("Pont", 8, data));
                 write("Archives/Ville.007", SavegameBytes("Ville", 7, "ancienne"));
             },
             [this] {
                 mark(form().StringGrid1, {1, 2});
                 // Replace Ville.007; then, after a fault, "Il y a des erreurs !".
                 answers_ = {toolkit::MessageResult::Yes, toolkit::MessageResult::Yes};
                 form().BtCommencer->click();
             },
             {}},
            {"export",
             [=, this] {
                 write("savegame.0", SavegameBytes("Ancien", 1, "ancien"));
                 write("Archives/A.004", SavegameBytes("A", 4, data));
                 write("Archives/B.010", SavegameBytes("B", 10, data + "b"));
             },
             [this] {
                 mark(form().StringGrid2, {1, 2});
                 answers_ = {kReplace}; // the unarchived one
                 form().BtExporter->click();
             },
             {}},
            // "Archiver d'abord": the savegame in no archive goes into one first, over an
            // archive of its name, then the export; one undo takes both back.
            // Kept small: its pairs of operations are the most of the sweep.
            {"archivage puis export",
             [=, this] {
                 write("savegame.0", SavegameBytes("Ancien", 1, data + "ancien"));
                 write("Archives/Ancien.001", SavegameBytes("Ancien", 1, "autre"));
                 write("Archives/A.004", SavegameBytes("A", 4, data));
             },
             [this] {
                 mark(form().StringGrid2, {2}); // A.004
                 answers_ = {kArchiveFirst, toolkit::MessageResult::Yes};
                 form().BtExporter->click();
             },
             {}},
            // After a game, with the item on: one savegame already archived is left, the two
            // others are archived, with no one asked; a failure is said in the notice.
            {"archivage automatique",
             [=, this] {
                 write("keldrun4.exe", "#!/bin/sh\n");
                 std::filesystem::permissions(game_->path() / "keldrun4.exe",
                                              std::filesystem::perms::owner_all);
                 write("Archives/" + std::string(core::kSettingsFileName),
                       "archivage-automatique=oui\n");
                 write("savegame.0", SavegameBytes("Ville", 7, data + "neuf"));
                 write("savegame.1", SavegameBytes("Pont", 8, data));
                 write("Archives/Pont.008", SavegameBytes("Pont", 8, data));
                 write("savegame.2", SavegameBytes("Tour", 9, data + "tour"));
             },
             [this] {
                 form().FormShow(); // the game is found as at a start
                 form().ArchiverAuto1->setChecked(true);
                 form().BitBtn1->click();
             },
             {}},
            {"suppression",
             [=, this] {
                 write("savegame.0", SavegameBytes("Ville", 7, data));
                 write("savegame.1", SavegameBytes("Pont", 8, data));
                 write("savegame.2", SavegameBytes("Tour", 9, data));
             },
             [this] {
                 mark(form().StringGrid1, {1, 3});
                 answers_ = {toolkit::MessageResult::Yes};
                 form().Supprimer->trigger();
             },
             {}},
            {"réindexage",
             [=, this] {
                 write("Archives/A.004", SavegameBytes("A", 4, data));
                 write("Archives/B.010", SavegameBytes("B", 10, data));
             },
             [this] {
                 answers_ = {toolkit::MessageResult::No, toolkit::MessageResult::Yes};
                 form().BtIndexer->click();
             },
             {{"Archives/A.004", "Archives/A.001"}, {"Archives/B.010", "Archives/B.002"}}},
        };
    }

    struct Outcome {
        Snapshot files;
        std::vector<core::FsCall> calls;
        qsizetype messages = 0;
        qsizetype errors = 0; // of them, error boxes
        QString notice;       // the line below the panels after the command
        std::size_t openFiles = 0;
        std::optional<Snapshot> undone; // the files after the command was taken back
        // The undo's own run: its calls, what it said, every byte on the disk after it, and
        // the files after a second undo without faults, when it was still offered.
        std::vector<core::FsCall> undoCalls;
        qsizetype undoMessages = 0;
        std::size_t undoOpenFiles = 0;
        std::multiset<std::string> everywhere;
        std::optional<Snapshot> retried;
    };

    // Every byte sequence held by any ordinary file below the game folder, the undo record and
    // the set-aside folder included.
    std::multiset<std::string> everything() const {
        std::multiset<std::string> all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(game_->path())) {
            if (entry.is_regular_file() && !entry.is_symlink()) {
                all.insert(Contents(entry.path()));
            }
        }
        return all;
    }

    // One run of a command on freshly laid folders, with these faults injected. The program
    // stays open from run to run, as a user's does; the folders are emptied and read again.
    Outcome runOnce(const Command& command, const std::vector<core::Fault>& faults,
                    Snapshot* before = nullptr, const std::vector<core::Fault>& undoFaults = {}) {
        for (const auto& entry : std::filesystem::directory_iterator(game_->path())) {
            if (entry.path().filename() != "Archives") {
                std::filesystem::remove_all(entry.path());
            }
        }
        std::filesystem::remove_all(game_->path() / "Archives");
        std::filesystem::create_directory(game_->path() / "Archives");
        form().FileListBox2.reread(); // no archive: no mark left from the run before
        command.lay();
        if (before != nullptr) {
            *before = Take(game_->path());
        }
        form().FileListBox1.reread();
        form().FileListBox2.reread();
        answers_.clear();
        core::FaultyFileSystem fs;
        for (const auto& fault : faults) {
            fs.Inject(fault);
        }
        Outcome outcome;
        {
            const core::ScopedFileSystem installed(fs);
            const auto asked = messages_.size();
            command.run();
            outcome.messages = messages_.size() - asked;
            outcome.errors = std::count_if(messages_.begin() + asked, messages_.end(),
                                           [](const toolkit::MessageRequest& message) {
                                               return message.kind == toolkit::MessageKind::Error;
                                           });
        }
        outcome.notice = form().LabelNotice->text();
        outcome.calls = fs.Calls();
        outcome.openFiles = fs.OpenFiles();
        outcome.files = Take(game_->path());
        // Whatever the command did before its fault, the undo takes it back.
        if (form().Annuler1->isEnabled()) {
            answers_.clear();
            core::FaultyFileSystem undoFs;
            for (const auto& fault : undoFaults) {
                undoFs.Inject(fault);
            }
            {
                const core::ScopedFileSystem installed(undoFs);
                const auto asked = messages_.size();
                form().Annuler1->trigger();
                outcome.undoMessages = messages_.size() - asked;
            }
            outcome.undoCalls = undoFs.Calls();
            outcome.undoOpenFiles = undoFs.OpenFiles();
            outcome.undone = Take(game_->path());
            outcome.everywhere = everything();
            if (form().Annuler1->isEnabled()) {
                form().Annuler1->trigger();
                outcome.retried = Take(game_->path());
            }
        }
        return outcome;
    }

    // Empty when the run left every file old or new and said what it did not do.
    static QString Judge(const Command& command, const Snapshot& old, const Outcome& clean,
                         const Outcome& run, bool bothSaid = false) {
        const Snapshot& now = run.files;
        for (const auto& [path, bytes] : now) {
            const auto wasOld = old.find(path);
            const auto isNew = clean.files.find(path);
            if ((wasOld == old.end() || wasOld->second != bytes) &&
                (isNew == clean.files.end() || isNew->second != bytes)) {
                return QString::fromStdString(path + " n'est ni l'ancien ni le nouveau");
            }
        }
        bool allNew = true;
        const auto present = [&](const std::string& path, const Snapshot& version) {
            const auto in = version.find(path);
            const auto at = now.find(path);
            return in == version.end() ? at == now.end()
                                       : at != now.end() && at->second == in->second;
        };
        std::set<std::string> paths;
        for (const auto* snapshot : {&old, &clean.files}) {
            for (const auto& entry : *snapshot) {
                paths.insert(entry.first);
            }
        }
        for (const auto& [from, to] : command.renamed) {
            paths.erase(to);
        }
        for (const auto& path : paths) {
            const auto renamed = command.renamed.find(path);
            const std::string after = renamed == command.renamed.end() ? path : renamed->second;
            const bool isOld = present(path, old) && present(after, old);
            const bool isNew = present(path, clean.files) && present(after, clean.files);
            // Where a renamed file could not leave its new name, both may stand, if said.
            const bool both = bothSaid && run.messages > clean.messages && after != path &&
                              present(path, old) && present(after, clean.files);
            if (!isOld && !isNew && !both) {
                return QString::fromStdString(path + " est perdu ou en double");
            }
            allNew = allNew && isNew;
        }
        if (run.openFiles != 0) {
            return QStringLiteral("%1 fichier(s) restent ouverts").arg(run.openFiles);
        }
        // Said: more boxes than the clean run, or an error box where it had fewer (a failure
        // may take the place of a question, as an unreadable savegame's archive question), or
        // more failures in the notice of a command that asks nothing.
        const auto failuresIn = [](const QString& notice) {
            return notice.count(u" non archivée : "_s) + notice.count(u"arrêté"_s);
        };
        if (!allNew && run.messages <= clean.messages && run.errors <= clean.errors &&
            failuresIn(run.notice) <= failuresIn(clean.notice)) {
            return QStringLiteral("un échec n'a pas été dit");
        }
        if (run.undone && *run.undone != old) {
            return QStringLiteral("l'annulation ne rend pas les dossiers d'avant");
        }
        return {};
    }

    // Empty when a faulted undo left every file as before it or taken back, lost no old bytes,
    // said what it did not do, and a second undo, where still offered, took back the rest.
    static QString JudgeUndo(const Command& command, const Snapshot& old, const Outcome& clean,
                             const Outcome& run) {
        if (!run.undone) {
            return QStringLiteral("l'annulation n'est plus proposée");
        }
        Command back = command;
        back.renamed.clear();
        for (const auto& [from, to] : command.renamed) {
            back.renamed[to] = from;
        }
        Outcome undone;
        undone.files = old;
        Outcome faulted;
        faulted.files = *run.undone;
        faulted.messages = run.undoMessages;
        faulted.openFiles = run.undoOpenFiles;
        if (QString verdict = Judge(back, clean.files, undone, faulted, true); !verdict.isEmpty()) {
            return verdict;
        }
        // A renumbered archive's old bytes are its new bytes and the two the record keeps.
        for (const auto& [path, bytes] : old) {
            if (command.renamed.count(path) == 0 && run.everywhere.count(bytes) == 0) {
                return QString::fromStdString("les anciens octets de " + path + " sont perdus");
            }
        }
        if (run.retried && *run.retried != old) {
            return QStringLiteral("la seconde annulation ne rend pas les dossiers d'avant");
        }
        if (!run.retried && *run.undone != old) {
            return QStringLiteral("l'annulation inachevée n'est plus proposée");
        }
        return {};
    }

    // Lays the folders, runs the command, then its undo, with the power cut after `commandCut`
    // operations of the command or after `undoCut` operations of its undo (none: no cut), and
    // starts the program again on what the disk kept. Empty when each file is old or new, no
    // old bytes are lost, the record named no copy that is not there, and an undo offered
    // after the start gives back the folders as they were.
    QString powerCutRun(const Command& command, std::optional<std::size_t> commandCut,
                        std::optional<std::size_t> undoCut, std::size_t* calls = nullptr) {
        program_.reset();
        std::filesystem::remove_all(game_->path());
        std::filesystem::create_directories(game_->path() / "Archives");
        command.lay();
        const Snapshot old = Take(game_->path());
        open();
        answers_.clear();
        const auto cutDuring = [&](const std::optional<std::size_t>& cut,
                                   const std::function<void()>& work) {
            core::FaultyFileSystem fs;
            fs.WatchForPowerCut({game_->path().string()});
            if (cut) {
                fs.CutAfter(*cut);
            }
            {
                const core::ScopedFileSystem installed(fs);
                work();
            }
            if (calls != nullptr) {
                *calls = fs.Calls().size();
            }
            const bool wasCut = fs.PowerCut();
            fs.ApplyPowerCut();
            return wasCut;
        };
        if (cutDuring(commandCut, [&] { command.run(); })) {
            program_.reset();
            open();
        } else if (undoCut) {
            if (!form().Annuler1->isEnabled()) {
                return QStringLiteral("la commande ne peut pas être annulée");
            }
            cutDuring(undoCut, [&] { form().Annuler1->trigger(); });
            program_.reset();
            open();
        }
        const auto asked = messages_.size();
        if (form().Annuler1->isEnabled()) {
            form().Annuler1->trigger();
        }
        for (auto i = asked; i < messages_.size(); ++i) {
            if (messages_[i].text.contains(u"copie gardée"_s)) {
                return u"l'enregistrement nomme une copie absente : "_s + messages_[i].text;
            }
        }
        const std::multiset<std::string> all = everything();
        for (const auto& [path, bytes] : old) {
            if (command.renamed.count(path) == 0 && all.count(bytes) == 0) {
                return QString::fromStdString("les anciens octets de " + path + " sont perdus");
            }
        }
        // After an undo that ran whole, every file is as before the command; a cut during the
        // command may leave a file the undo cannot prove to be the command's, then kept as is.
        const Snapshot now = Take(game_->path());
        if (undoCut && now != old) {
            return QStringLiteral("l'annulation reprise ne rend pas les dossiers d'avant");
        }
        for (const auto& [path, bytes] : now) {
            const auto was = old.find(path);
            if ((was == old.end() || was->second != bytes) && commandCut &&
                messages_.size() == asked) {
                return QString::fromStdString(path + " n'est plus l'ancien, sans rien dire");
            }
        }
        return {};
    }

    // Each command, or its undo, run clean, then with a fault at every operation it makes,
    // then with two faults at every pair of them.
    void sweep(std::size_t gameBytes, bool pairs, bool undo) {
        for (const auto& command : commands(gameBytes)) {
            startSession();
            open();
            Snapshot old;
            const Outcome clean = runOnce(command, {}, &old);
            QVERIFY2(clean.files != old, command.name);
            QVERIFY2(clean.undone && *clean.undone == old, command.name);
            const auto& calls = undo ? clean.undoCalls : clean.calls;
            const auto targets = TargetsOf(calls);
            // The program's folder watch is on, as a player has it: it never looks at the
            // folders in the middle of a command, so a run makes the same calls again, and the
            // faults below reach each of them.
            const Outcome again = runOnce(command, {});
            QVERIFY2(TargetsOf(undo ? again.undoCalls : again.calls) == targets, command.name);
            if (std::getenv("KELDRUN_SWEEP_TRACE") != nullptr) {
                for (std::size_t i = 0; i < calls.size(); ++i) {
                    qInfo("%zu: %d %s", i, static_cast<int>(calls[i].operation),
                          calls[i].path.c_str());
                }
            }
            const QString name =
                QString::fromUtf8(command.name) + (undo ? u" (annulation)"_s : QString());
            int runs = 0;
            const auto check = [&](const std::vector<core::Fault>& faults, const QString& what) {
                // KELDRUN_SWEEP_ONLY=WHAT replays one run, named as a failure names it.
                if (const char* only = std::getenv("KELDRUN_SWEEP_ONLY");
                    only != nullptr && what != QString::fromUtf8(only)) {
                    return;
                }
                ++runs;
                const QString verdict =
                    undo ? JudgeUndo(command, old, clean, runOnce(command, {}, nullptr, faults))
                         : Judge(command, old, clean, runOnce(command, faults));
                QVERIFY2(verdict.isEmpty(),
                         qPrintable(name + u" : "_s + what + u" : "_s + verdict));
            };
            // The undo meets a rename across disks too; the command never renames across.
            const std::vector<int> errors =
                undo ? std::vector<int>{EIO, EXDEV, ENOSPC} : std::vector<int>{EIO, ENOSPC, EACCES};
            const int second = undo ? EXDEV : EIO;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                for (const int error : errors) {
                    check({FaultAt(targets[i], error, false)},
                          QStringLiteral("faute %1 à l'opération %2").arg(error).arg(i));
                }
                if (targets[i].operation == core::FsOperation::Write) {
                    check({FaultAt(targets[i], 0, true)},
                          QStringLiteral("écriture écourtée à l'opération %1").arg(i));
                }
                if (!pairs) {
                    continue;
                }
                for (std::size_t j = i + 1; j < targets.size(); ++j) {
                    // Every operation takes the first fault; the second goes to the ones that
                    // change the disk, where a fault in the recovery from the first can do harm.
                    if (Looks(targets[j].operation)) {
                        continue;
                    }
                    check({FaultAt(targets[i], EIO, false), FaultAt(targets[j], second, false)},
                          QStringLiteral("fautes aux opérations %1 et %2").arg(i).arg(j));
                }
            }
            qInfo("%s : %d exécutions (%zu opérations)", qPrintable(name), runs, targets.size());
            endSession();
        }
    }

private Q_SLOTS:
    void init() { toolkit::InstallCoreHooks(); }

    // Files of several blocks: one fault at every operation, each error kind.
    void oneFaultAtEveryOperation() { sweep(20000, false, false); }
    // Files of one block: every pair of operations.
    void twoFaultsAtEveryPairOfOperations() { sweep(100, true, false); }
    // A power cut after every operation of each command and of its undo, then a new start.
    void powerCutAfterEveryOperation() {
        for (const auto& command : commands(100)) {
            startSession();
            std::size_t commandCalls = 0;
            std::size_t undoCalls = 0;
            QVERIFY(powerCutRun(command, std::nullopt, std::nullopt, &commandCalls).isEmpty());
            QVERIFY(powerCutRun(command, std::nullopt, std::size_t{1000000}, &undoCalls).isEmpty());
            for (std::size_t cut = 0; cut <= commandCalls; ++cut) {
                const QString verdict = powerCutRun(command, cut, std::nullopt);
                QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("%1 : coupure après %2 : %3")
                                                           .arg(QString::fromUtf8(command.name))
                                                           .arg(cut)
                                                           .arg(verdict)));
            }
            for (std::size_t cut = 0; cut <= undoCalls; ++cut) {
                const QString verdict = powerCutRun(command, std::nullopt, cut);
                QVERIFY2(verdict.isEmpty(),
                         qPrintable(QStringLiteral("%1 (annulation) : coupure après %2 : %3")
                                        .arg(QString::fromUtf8(command.name))
                                        .arg(cut)
                                        .arg(verdict)));
            }
            qInfo("%s : coupures après %zu + %zu opérations", command.name, commandCalls,
                  undoCalls);
            endSession();
        }
    }
    // The same for the undo of each command.
    void oneFaultAtEveryOperationOfTheUndo() { sweep(20000, false, true); }
    void twoFaultsAtEveryPairOfOperationsOfTheUndo() { sweep(100, true, true); }
};

QTEST_MAIN(FaultSweepTest)
#include "fault_sweep_test.moc"
