// SPDX-License-Identifier: GPL-3.0-or-later
// Taking back the last command that changed files: the item of the "Fichier" menu and Ctrl+Z.
#include "tform1.h"

#include "core/undo.h"
#include "program_state.h"

#include <QAction>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

QString UndoText(std::optional<core::UndoCommand> command) {
    if (!command) {
        return u"Annuler"_s;
    }
    switch (*command) {
    case core::UndoCommand::Archiving:
        return u"Annuler l'archivage"_s;
    case core::UndoCommand::Deletion:
        return u"Annuler la suppression"_s;
    case core::UndoCommand::Export:
        return u"Annuler l'export"_s;
    case core::UndoCommand::Reindexing:
        return u"Annuler le réindexage"_s;
    }
    return u"Annuler"_s;
}

} // namespace

void TForm1::showUndo() {
    const auto command = core::RecordedCommand();
    Annuler1->setText(UndoText(command));
    Annuler1->setEnabled(command.has_value());
}

void TForm1::finishRecording(core::UndoRecording& recording) {
    recording.Finish();
    showUndo();
}

void TForm1::Annuler1Click() {
    if (Program.CopyRunning || !core::RecordedCommand()) {
        return;
    }
    std::vector<std::string> leftAlone;
    {
        // Deleting what the command made may free a large file: the window turns meanwhile,
        // the other commands held back.
        const core::CopyRun run;
        leftAlone = core::TakeBack();
    }
    showUndo();
    reportFailedFiles(u"Ces fichiers ont changé depuis, ils restent tels quels :"_s, leftAlone,
                      toolkit::MessageKind::Information);
    FileListBox1.reread();
    FileListBox2.reread();
}

} // namespace keldrun
