// SPDX-License-Identifier: GPL-3.0-or-later
// After a game the program started: what the game left in no archive is archived, when the
// player asked for it, or said. No one is asked anything: the player has just left the game,
// and may have left the machine too. One line below the panels says what happened.
#include "tform1.h"

#include "core/copier.h"
#include "core/fs.h"
#include "core/names.h"
#include "core/settings.h"
#include "core/undo.h"
#include "core_messages.h"
#include "error_causes.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"
#include "window_texts.h"

#include <QAction>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSaveRows = core::kSlotCount;
const QString kAfterGame = u"Après la partie : "_s;

QString SettingsPath(const core::ProgramState& program) {
    return toolkit::ToQ(program.ArchiveFolder + std::string(core::kSettingsFileName));
}

} // namespace

void TForm1::loadFolderSettings() {
    core::FolderSettings settings;
    if (const int error = core::ReadFolderSettings(Program.ArchiveFolder, settings); error != 0) {
        showNotice(u"Les réglages de ce dossier de jeu ne se lisent pas ("_s + CauseOf(error) +
                   u") : <"_s + SettingsPath(Program) +
                   u">. L'archivage automatique reste désactivé."_s);
    }
    ArchiverAuto1->setChecked(settings.automaticArchiving);
}

void TForm1::ArchiverAuto1Click() {
    const bool wanted = ArchiverAuto1->isChecked(); // the click has already turned it
    if (!beginCommand()) {
        ArchiverAuto1->setChecked(!wanted);
        return;
    }
    core::FolderSettings settings;
    settings.automaticArchiving = wanted;
    if (const int error = core::WriteFolderSettings(Program.ArchiveFolder, settings); error != 0) {
        ArchiverAuto1->setChecked(!wanted);
        toolkit::ShowMessage(toolkit::MessageKind::Error,
                             u"Impossible d'enregistrer le réglage dans <"_s +
                                 SettingsPath(Program) + u"> : "_s + CauseOf(error),
                             static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
    }
}

TForm1::SavegameStamps TForm1::stampSavegames() const {
    SavegameStamps stamps;
    for (auto& name : core::Fs().ListFiles(Program.ProgramFolder).names) {
        core::FileStamp stamp;
        if (core::SavegameSlotOf(name) &&
            core::Fs().Stamp(Program.ProgramFolder + name, stamp) == 0) {
            stamps.push_back({std::move(name), stamp});
        }
    }
    return stamps;
}

void TForm1::afterGame(const SavegameStamps& before) {
    if (!ArchiverAuto1->isChecked()) {
        FileListBox1.reread();
        // What the game wrote: a savegame it made, or one whose stamp moved on.
        int unarchived = 0;
        const core::CopyRun comparing(Program);
        for (int row = 1; row <= kSaveRows; ++row) {
            const SaveToArchive save{StringGrid1->cell(1, row), StringGrid1->cell(2, row),
                                     StringGrid1->cell(3, row)};
            if (save.name.empty()) {
                continue;
            }
            core::FileStamp now;
            const bool stamped = core::Fs().Stamp(Program.ProgramFolder + save.name, now) == 0;
            const bool written = std::none_of(before.begin(), before.end(), [&](const auto& was) {
                return stamped && was.name == save.name && was.stamp == now;
            });
            unarchived += written && archiveHolding(save).archive.empty();
        }
        if (unarchived > 0) {
            showNotice(kAfterGame + Counted(unarchived, u"sauvegarde n'est dans aucune archive"_s,
                                            u"sauvegardes ne sont dans aucune archive"_s));
        }
        return;
    }
    {
        // A savegame whose header does not read is named in the notice, with why, not in a box.
        quietHeaders_ = true;
        const auto loud = qScopeGuard([this] { quietHeaders_ = false; });
        FileListBox1.reread();
    }
    const QString notice = archiveWhatIsNew();
    showNotice(kAfterGame + notice);
}

QString TForm1::archiveWhatIsNew() {
    // The rows are taken before the first copy: the window may rebuild the table while a copy
    // yields to it.
    std::vector<SaveToArchive> saves;
    for (int row = 1; row <= kSaveRows; ++row) {
        if (!StringGrid1->cell(1, row).empty()) {
            saves.push_back(
                {StringGrid1->cell(1, row), StringGrid1->cell(2, row), StringGrid1->cell(3, row)});
        }
    }
    startCopies();
    // By row: what each savegame became, for the notice to say in the table's order.
    std::vector<QString> archivedAs(saves.size());
    std::vector<QString> failedAs(saves.size()); // "savegame.3 non archivée : why"
    QStringList unsure;                          // archives written but not sure on the disk
    int already = 0;
    bool stopped = false;
    {
        const core::CopyRun run(Program);
        core::UndoRecording recording(Program, core::UndoCommand::AutomaticArchiving);
        // What no archive holds, its archive name a plain one: each is tried as archiving does.
        const auto plainName = [this](const SaveToArchive& save, const std::string& fileName) {
            return !save.number.empty() && core::StaysInFolder(fileName) &&
                   !save.description.starts_with('.') &&
                   core::Fs().IsFile(Program.ProgramFolder + save.name);
        };
        std::vector<bool> held;
        std::vector<std::string> fileNames;
        std::vector<core::UndoRecording::NewWrite> writes;
        for (const auto& save : saves) {
            held.push_back(!archiveHolding(save).archive.empty());
            fileNames.push_back(core::MakeArchiveFileName(save.description, save.number));
            if (!held.back() && plainName(save, fileNames.back())) {
                writes.push_back({core::UndoPlace::ArchiveFolder, fileNames.back(),
                                  core::UndoPlace::GameFolder, save.name});
            }
        }
        // The new archives go into the record together, with one sync before the first copy,
        // and their names onto the disk together, with one sync once the last is copied.
        const bool recordedAhead = recording.BeforeNewWrites(writes);
        core::FolderSyncs placing(Program);
        std::vector<std::size_t> placed; // rows
        ShowUndoNotices(recording.TakeNotices());
        const auto notArchived = [&](std::size_t i, const QString& why) {
            failedAs[i] = toolkit::ToQ(saves[i].name) + u" non archivée : "_s + why;
        };
        // Whether an archive of the savegame's archive name stands, in any case. Archiving asks
        // before it replaces one that holds other bytes: here it stays, and the savegame is said
        // to be in none. One that holds its bytes counts as archived already.
        const auto nameTaken = [&](std::size_t i) {
            const std::string source = Program.ProgramFolder + saves[i].name;
            const auto twins = core::Fs().CaseVariants(Program.ArchiveFolder + fileNames[i]);
            const auto other = std::find_if(twins.begin(), twins.end(), [&](const auto& twin) {
                return !core::SameBytes(source, twin);
            });
            if (other != twins.end()) {
                notArchived(i, u"une archive « "_s + toolkit::ToQ(core::FileNamePart(*other)) +
                                   u" » existe, avec d'autres octets"_s);
            } else if (!twins.empty()) {
                ++already; // under a name the archive list did not show yet
            }
            return !twins.empty();
        };
        std::vector<core::RunCopy> copies;
        std::vector<std::size_t> copied; // the row of each copy
        std::vector<std::size_t> others; // rows whose name cannot be an archive's
        for (std::size_t i = 0; i < saves.size() && recordedAhead; ++i) {
            if (held[i]) {
                ++already;
            } else if (!plainName(saves[i], fileNames[i])) {
                others.push_back(i);
            } else if (!nameTaken(i)) {
                copies.push_back(
                    {Program.ProgramFolder + saves[i].name, Program.ArchiveFolder + fileNames[i]});
                copied.push_back(i);
            }
        }
        // The plain ones are copied together: the disk takes their bytes in one wait. Each
        // takes its archive's place once the record knows what that replaces, and only if no
        // archive of its name came meanwhile: one made by the run for a savegame of the same
        // scene and number, or by another hand.
        if (!copies.empty()) {
            std::vector<bool> left(copies.size(), false);
            core::CopyWholeFiles(
                copies, core::CopyPlacement::ReplaceEveryCase, Program, [&](std::size_t k) {
                    const std::size_t i = copied[k];
                    if (nameTaken(i)) {
                        left[k] = true;
                        return core::Placing::Leave;
                    }
                    const bool recorded =
                        recording.BeforeWrite(core::UndoPlace::ArchiveFolder, fileNames[i],
                                              core::UndoPlace::GameFolder, saves[i].name);
                    ShowUndoNotices(recording.TakeNotices());
                    return recorded ? core::Placing::Place : core::Placing::Stop;
                });
            for (std::size_t k = 0; k < copies.size(); ++k) {
                const std::size_t i = copied[k];
                if (copies[k].placed) {
                    recording.Wrote(core::UndoPlace::ArchiveFolder, fileNames[i],
                                    copies[k].written);
                    placed.push_back(i);
                } else if (copies[k].error != 0) {
                    notArchived(i, CauseOf(copies[k].error));
                } else if (!left[k]) {
                    stopped = true; // the undo record said why
                }
            }
        }
        // A name that cannot be an archive's is left to archiving, which says why.
        for (std::size_t i : others) {
            if (stopped) {
                break;
            }
            const std::size_t failed = copyFailures_.size();
            if (!archiveSave(recording, saves[i])) {
                stopped = true; // the undo record said why
            } else if (copyFailures_.size() == failed) {
                placed.push_back(i);
            } else {
                notArchived(i, copyFailures_.back().cause);
            }
        }
        stopped = stopped || !recordedAhead; // the undo record said why
        std::sort(placed.begin(), placed.end());
        if (const int error = placing.Sync(); error != 0) {
            // Their bytes are in place, but a power cut may still take the names back.
            for (const std::size_t i : placed) {
                unsure << toolkit::ToQ(saves[i].name) + u" : son archive « "_s +
                              toolkit::ToQ(fileNames[i]) +
                              u" » est écrite mais n'est pas sûre sur le disque ("_s +
                              CauseOf(error) + u')';
            }
        } else {
            for (const std::size_t i : placed) {
                archivedAs[i] =
                    toolkit::ToQ(saves[i].description) + u' ' + toolkit::ToQ(saves[i].number);
            }
        }
        finishRecording(recording);
    }
    QStringList archived;
    QStringList failures;
    for (std::size_t i = 0; i < saves.size(); ++i) {
        if (!archivedAs[i].isEmpty()) {
            archived << archivedAs[i];
        }
        if (!failedAs[i].isEmpty()) {
            failures << failedAs[i];
        }
    }
    failures << unsure;
    if (stopped) {
        failures << u"l'archivage s'est arrêté avant la fin"_s;
    }
    ShowFreeSpace();
    if (!archived.isEmpty()) {
        FileListBox2.reread(); // the archive list shows the new archives
    }
    QStringList parts;
    if (!archived.isEmpty()) {
        parts << Counted(static_cast<int>(archived.size()), u"sauvegarde archivée"_s,
                         u"sauvegardes archivées"_s) +
                     u" ("_s + archived.join(u", "_s) + u')';
    }
    if (already > 0) {
        parts << (parts.isEmpty() ? Counted(already, u"sauvegarde déjà archivée"_s,
                                            u"sauvegardes déjà archivées"_s)
                                  : Counted(already, u"déjà archivée"_s, u"déjà archivées"_s));
    }
    if (parts.isEmpty() && failures.isEmpty()) {
        return u"aucune sauvegarde"_s;
    }
    QString text = parts.join(u", "_s);
    if (!failures.isEmpty()) {
        text += (text.isEmpty() ? QString() : u" ; "_s) + failures.join(u" ; "_s);
    }
    return text;
}

} // namespace keldrun
