// SPDX-License-Identifier: GPL-3.0-or-later
// Taking back the last command that changed files: the item of the "Fichier" menu and Ctrl+Z.
#include "tform1.h"

#include "core/undo.h"
#include "core_messages.h"
#include "error_causes.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"
#include "window_texts.h"
#include "windows/progress_window.h"

#include <QAction>
#include <QStringList>

#include <algorithm>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

// The command an undo takes back, with its article: "l'archivage".
QString CommandName(core::UndoCommand command) {
    switch (command) {
    case core::UndoCommand::Archiving:
        return u"l'archivage"_s;
    case core::UndoCommand::Deletion:
        return u"la suppression"_s;
    case core::UndoCommand::Export:
        return u"l'export"_s;
    case core::UndoCommand::Reindexing:
        return u"le réindexage"_s;
    case core::UndoCommand::AutomaticArchiving:
        return u"l'archivage automatique"_s;
    }
    return {};
}

// The item keeps its access key, whichever command it names.
QString UndoText(std::optional<core::UndoCommand> command) {
    return command ? u"&Annuler "_s + CommandName(*command) : u"&Annuler"_s;
}

// One line per file the undo did not put back: why, and where its old bytes are now.
QString LineOf(const core::UndoLeftAlone& file) {
    using Reason = core::UndoLeftAlone::Reason;
    QString line = toolkit::ToQ(file.name) + u" : "_s;
    switch (file.reason) {
    case Reason::Changed:
        line += u"il a changé depuis, il reste tel quel."_s;
        break;
    case Reason::NameTaken:
        line += u"un autre fichier porte son nom depuis, il reste tel quel."_s;
        break;
    case Reason::Unproven:
        line += u"la commande n'a pas pu finir son enregistrement, rien ne prouve que ce "
                u"fichier est celui qu'elle a laissé : il reste tel quel."_s;
        break;
    case Reason::KeptLost:
        line += u"la copie gardée de son ancienne version a disparu ou a changé depuis, il "
                u"ne peut pas être remis."_s;
        break;
    case Reason::NotInTrash:
        line += u"il n'a pas été retrouvé dans la corbeille tel qu'il y est allé, il ne peut "
                u"pas être remis."_s;
        break;
    case Reason::OnlyCopy:
        line += u"sa source a changé depuis, il est la seule copie de ces octets : il n'est pas "
                u"supprimé."_s;
        break;
    case Reason::Gone:
        line += u"il n'est plus là sous ce nom depuis (renommé ou supprimé), il n'y a rien à "
                u"retirer."_s;
        break;
    case Reason::Failed:
        line += u"échec de la remise en place (%1), l'annulation reste proposée pour lui."_s.arg(
            CauseOf(file.error));
        break;
    }
    if (file.oldBytesAt.empty()) {
        return line;
    }
    return line + (file.reason == Reason::OnlyCopy ? u" Il"_s : u" Son ancienne version"_s) +
           (file.reason == Reason::Failed ? u" reste gardée"_s : u" est"_s) +
           (file.inTrash ? u" dans la corbeille : "_s : u" dans "_s) +
           toolkit::ToQ(file.oldBytesAt);
}

// The notice of an undo: which command, and how many files it put back or removed.
QString UndoNotice(const core::UndoTakenBack& done) {
    QString text = u"Annulation"_s;
    if (done.command) {
        const QString name = CommandName(*done.command);
        text += name.startsWith(u"le "_s) ? u" du "_s + name.mid(3) : u" de "_s + name;
    }
    QStringList what;
    if (done.putBack > 0) {
        what << Counted(done.putBack, u"fichier remis comme avant"_s,
                        u"fichiers remis comme avant"_s);
    }
    if (done.removed > 0) {
        what << Counted(done.removed, u"fichier de la commande retiré"_s,
                        u"fichiers de la commande retirés"_s);
    }
    if (!what.isEmpty()) {
        return text + u" : "_s + what.join(u", "_s) + u'.';
    }
    return text + (done.leftAlone.empty() ? u" : il n'y avait rien à remettre."_s
                                          : u" : rien n'a pu être remis comme avant."_s);
}

} // namespace

// Runs of fewer steps are over before a window could be read; any run lasting longer than
// that shows the window all the same.
constexpr std::size_t kProgressShownFrom = 50;
constexpr std::chrono::milliseconds kProgressShownAfter{500};

void TForm1::showProgress(const QString& step, std::size_t done, std::size_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (done == 0) {
        progressStart_ = now;
        progressStep_ = step;
    }
    const bool shown = progress_ != nullptr && progress_->isVisible();
    if (!shown && total < kProgressShownFrom && now - progressStart_ < kProgressShownAfter) {
        return;
    }
    if (progress_ == nullptr) {
        progress_ = new ProgressWindow(this);
    }
    if (!shown || done == 0) {
        progress_->Start(progressStep_, total);
    }
    if (done > 0) {
        progress_->Advance(done);
    }
}

void TForm1::endProgress() {
    if (progress_ != nullptr) {
        progress_->Finish();
    }
}

void TForm1::showUndo() {
    const auto command = core::RecordedCommand(Program);
    Annuler1->setText(UndoText(command));
    Annuler1->setEnabled(command.has_value());
}

void TForm1::finishRecording(core::UndoRecording& recording) {
    recording.Finish();
    ShowUndoNotices(recording.TakeNotices());
    showUndo();
}

void TForm1::Annuler1Click() {
    // Offered means a record was read: whatever stops the undo now is said by it.
    if (!Annuler1->isEnabled() || !beginCommand()) {
        return;
    }
    core::UndoTakenBack done;
    {
        // Deleting what the command made may free a large file: the window turns meanwhile,
        // the other commands held back.
        const core::CopyRun run(Program);
        const QString step = UndoText(core::RecordedCommand(Program)).remove(u'&') + u"…"_s;
        done = core::TakeBack(Program, [&](std::size_t taken, std::size_t total) {
            showProgress(step, taken, total);
        });
        endProgress();
    }
    ShowUndoNotices(done.notices);
    const std::vector<core::UndoLeftAlone>& leftAlone = done.leftAlone;
    const QString offered = Annuler1->text();
    showUndo();
    const bool unfinished =
        std::any_of(leftAlone.begin(), leftAlone.end(), [](const core::UndoLeftAlone& file) {
            return file.reason == core::UndoLeftAlone::Reason::Failed;
        });
    if (unfinished && !Annuler1->isEnabled()) {
        // What is left stays offered, even when the record cannot be read back this moment.
        Annuler1->setText(offered);
        Annuler1->setEnabled(true);
    }
    const bool heldElsewhere =
        std::any_of(done.notices.begin(), done.notices.end(), [](const core::UndoNotice& notice) {
            return notice.kind == core::UndoNotice::Kind::FolderHeldElsewhere;
        });
    if (!heldElsewhere) { // that one is said by its own box
        showNotice(UndoNotice(done));
    }
    if (!leftAlone.empty()) {
        QString text = done.putBack + done.removed > 0
                           ? u"L'annulation n'a pas tout remis comme avant :"_s
                           : u"L'annulation n'a rien pu remettre comme avant :"_s;
        bool failed = false;
        for (const auto& file : leftAlone) {
            text += u"\r\n"_s + LineOf(file);
            failed = failed || file.reason == core::UndoLeftAlone::Reason::Failed;
        }
        toolkit::ShowMessage(
            failed ? toolkit::MessageKind::Error : toolkit::MessageKind::Information, text,
            static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
    }
    FileListBox1.reread();
    FileListBox2.reread();
}

} // namespace keldrun
