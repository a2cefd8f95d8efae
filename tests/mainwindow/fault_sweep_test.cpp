// SPDX-License-Identifier: GPL-3.0-or-later
// Each command that changes files, run through the main window again and again with a fault at
// every file operation it makes, then with two faults at every pair of them. After each run
// every file is old or new, under its own name; nothing stray is left; every file is closed;
// a command that did not do all it was asked says so; and taking it back restores every file.
#include "core/fs_faults.h"
#include "core/names.h"
#include "disk_contents.h"
#include "mainwindow/program_state.h"
#include "program_windows.h"
#include "savegame_bytes.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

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
            if (entry.is_regular_file()) {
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
                 answers_ = {toolkit::MessageResult::Yes};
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
                 form().BtExporter->click();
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
        std::size_t openFiles = 0;
        std::optional<Snapshot> undone; // the files after the command was taken back
    };

    // One run of a command on freshly laid folders, with these faults injected. The program
    // stays open from run to run, as a user's does; the folders are emptied and read again.
    Outcome runOnce(const Command& command, const std::vector<core::Fault>& faults,
                    Snapshot* before = nullptr) {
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
        }
        outcome.calls = fs.Calls();
        outcome.openFiles = fs.OpenFiles();
        outcome.files = Take(game_->path());
        // Whatever the command did before its fault, the undo takes it back.
        if (form().Annuler1->isEnabled()) {
            answers_.clear();
            form().Annuler1->trigger();
            outcome.undone = Take(game_->path());
        }
        return outcome;
    }

    // Empty when the run left every file old or new and said what it did not do.
    static QString Judge(const Command& command, const Snapshot& old, const Outcome& clean,
                         const Outcome& run) {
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
            if (!isOld && !isNew) {
                return QString::fromStdString(path + " est perdu ou en double");
            }
            allNew = allNew && isNew;
        }
        if (run.openFiles != 0) {
            return QStringLiteral("%1 fichier(s) restent ouverts").arg(run.openFiles);
        }
        if (!allNew && run.messages <= clean.messages) {
            return QStringLiteral("un échec n'a pas été dit");
        }
        if (run.undone && *run.undone != old) {
            return QStringLiteral("l'annulation ne rend pas les dossiers d'avant");
        }
        return {};
    }

    void sweep(std::size_t gameBytes, bool pairs) {
        for (const auto& command : commands(gameBytes)) {
            startSession(toolkit::MessageResult::Yes);
            open();
            Snapshot old;
            const Outcome clean = runOnce(command, {}, &old);
            QVERIFY2(clean.files != old, command.name);
            const auto targets = TargetsOf(clean.calls);
            if (std::getenv("KELDRUN_SWEEP_TRACE") != nullptr) {
                for (std::size_t i = 0; i < clean.calls.size(); ++i) {
                    qInfo("%zu: %d %s", i, static_cast<int>(clean.calls[i].operation),
                          clean.calls[i].path.c_str());
                }
            }
            int runs = 0;
            const auto check = [&](const std::vector<core::Fault>& faults, const QString& what) {
                ++runs;
                const QString verdict = Judge(command, old, clean, runOnce(command, faults));
                QVERIFY2(verdict.isEmpty(), qPrintable(QString::fromUtf8(command.name) + u" : "_s +
                                                       what + u" : "_s + verdict));
            };
            for (std::size_t i = 0; i < targets.size(); ++i) {
                for (const int error : {EIO, ENOSPC, EACCES}) {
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
                    check({FaultAt(targets[i], EIO, false), FaultAt(targets[j], EIO, false)},
                          QStringLiteral("fautes aux opérations %1 et %2").arg(i).arg(j));
                }
            }
            qInfo("%s : %d exécutions (%zu opérations)", command.name, runs, targets.size());
            endSession();
        }
    }

private Q_SLOTS:
    void init() { toolkit::InstallCoreHooks(); }

    // Files of several blocks: one fault at every operation, each error kind.
    void oneFaultAtEveryOperation() { sweep(20000, false); }
    // Files of one block: every pair of operations.
    void twoFaultsAtEveryPairOfOperations() { sweep(100, true); }
};

QTEST_MAIN(FaultSweepTest)
#include "fault_sweep_test.moc"
