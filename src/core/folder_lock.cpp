// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_lock.h"

#include "hooks.h"
#include "program_state.h"

namespace core {

bool GameFolderIsOurs() {
    if (Program.Lock == nullptr || Program.Lock->Keep() != FolderLock::State::HeldElsewhere) {
        return true;
    }
    ShowMessage(MessageKind::Error,
                "Un autre programme Keldrun Archive travaille maintenant sur ce dossier de jeu."
                "\n\rLa commande s'arr\xEAte, aucun fichier n'est modifi\xE9.",
                static_cast<MessageButtons>(MessageButton::Ok));
    return false;
}

} // namespace core
