// SPDX-License-Identifier: GPL-3.0-or-later
#include "core_messages.h"

#include "core/names.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

// The cast turns the single Ok button into the button-set type, so each box shown here offers that
// one answer and none returns a choice.
constexpr auto kOk = static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok);

void ShowError(const QString& text) {
    toolkit::ShowMessage(toolkit::MessageKind::Error, text, kOk);
}

// Keeps only the last part of the path. The renumbering messages about names use it; open and read
// failures and the undo notices print the whole path.
QString NameOf(const std::string& path) {
    return toolkit::ToQ(core::FileNamePart(path));
}

// Gives a verb phrase with no subject and no full stop, because SetAside places it after the
// quoted path and adds the stop itself: path "a" with Why::Link reads "<a> est un lien, qui n'est
// pas suivi."
QString WhyOf(core::UndoNotice::Why why) {
    using Why = core::UndoNotice::Why;
    switch (why) {
    case Why::NotEmptied:
        return u"n'a pas pu être vidé"_s;
    case Why::Link:
        return u"est un lien, qui n'est pas suivi"_s;
    case Why::NotAFolder:
        return u"n'est pas un dossier"_s;
    case Why::TooLarge:
        return u"est plus grand qu'aucune commande ne peut le faire"_s;
    case Why::Unreadable:
        return u"ne peut pas être lu"_s;
    }
    // Reached only by a value that no case names; the SetAside sentence then gives no reason.
    return {};
}

// Shows one box per notice. Which fields are read depends on the kind: `error` for OpenFailed,
// `why` and `aside` for SetAside, `sheltered` for Sheltered. A kind without a case shows nothing.
void ShowUndoNotice(const core::UndoNotice& notice) {
    using Kind = core::UndoNotice::Kind;
    const QString path = toolkit::ToQ(notice.path);
    switch (notice.kind) {
    case Kind::FolderHeldElsewhere:
        ShowError(u"Un autre programme Keldrun Archive travaille maintenant sur ce dossier de "
                  u"jeu.\n\rLa commande s'arrête, aucun fichier n'est modifié."_s);
        return;
    case Kind::NotKept:
        ShowError(u"Impossible de garder une copie du fichier <"_s + path +
                  u"> pour pouvoir l'annuler !\n\rLe disque est probablement plein ou protégé "
                  u"contre l'écriture.\n\rLa commande s'arrête là, ce fichier n'est pas "
                  u"modifié."_s);
        return;
    case Kind::Unreadable:
        ShowError(u"Impossible de lire le fichier <"_s + path +
                  u"> pour pouvoir l'annuler !\n\rCe fichier n'est pas modifié."_s);
        return;
    case Kind::OpenFailed:
        ShowOpenFailure(notice.error, notice.path);
        return;
    case Kind::Unfinished:
        ShowError(u"Impossible de terminer l'enregistrement de l'annulation dans <"_s + path +
                  u"> !\n\rIl sera terminé au prochain démarrage du programme."_s);
        return;
    // A warning and not an error: the old record is kept under `aside` and commands go on with a
    // new one.
    case Kind::SetAside:
        toolkit::ShowMessage(toolkit::MessageKind::Warning,
                             u"L'enregistrement de l'annulation <"_s + path + u"> "_s +
                                 WhyOf(notice.why) +
                                 u".\n\rIl a été mis de côté sans rien effacer, sous <"_s +
                                 toolkit::ToQ(notice.aside) +
                                 u">.\n\rLes commandes continuent avec un nouvel "
                                 u"enregistrement."_s,
                             kOk);
        return;
    case Kind::Sheltered: {
        QString text = u"L'enregistrement de l'annulation qui s'en va gardait les seuls "
                       u"exemplaires de ces anciennes versions ; elles ont été mises à l'abri :"_s;
        // All copies share one box, a line each. Old name "A" kept at "B" gives "<A> : dans <B>",
        // or "<A> : dans la corbeille, <B>" when `inTrash` is set. An empty list would leave the
        // heading alone.
        for (const auto& copy : notice.sheltered) {
            text += u"\n\r<"_s + toolkit::ToQ(copy.oldName) +
                    (copy.inTrash ? u"> : dans la corbeille, <"_s : u"> : dans <"_s) +
                    toolkit::ToQ(copy.at) + u">"_s;
        }
        toolkit::ShowMessage(toolkit::MessageKind::Information, text, kOk);
        return;
    }
    }
}

} // namespace

// Shared by the undo notices and the renumbering, so a failed opening reads the same from both.
// Error 2 on "x" gives "2  Erreur d'ouverture du fichier x".
void ShowOpenFailure(int error, const std::string& path) {
    ShowError(QString::number(error) + u"  Erreur d'ouverture du fichier "_s + toolkit::ToQ(path));
}

// Each problem reads its own fields of `renumbered`: `error` for a failed open or read, `newPath`
// for a name already taken, `headerNumber` for a header left behind. The others are not looked at.
void ShowRenumberingProblem(const std::string& path, const core::Renumbered& renumbered) {
    using Problem = core::Renumbered::Problem;
    switch (renumbered.problem) {
    case Problem::None:
        return;
    case Problem::OpenFailed:
        ShowOpenFailure(renumbered.error, path);
        return;
    case Problem::ReadFailed:
        ShowError(QString::number(renumbered.error) + u"  Erreur de lecture du fichier "_s +
                  toolkit::ToQ(path));
        return;
    case Problem::NotModified:
        ShowError(u"Impossible de modifier le fichier <"_s + NameOf(path) +
                  u"> !\n\rCe fichier est probablement protégé contre l'écriture\n\rou sur un "
                  u"disque en lecture seule comme un CDROM"_s);
        return;
    case Problem::NameTaken:
        ShowError(u"Impossible de renommer le fichier <"_s + NameOf(path) +
                  u"> !\n\rLe fichier <"_s + NameOf(renumbered.newPath) + u"> existe déjà"_s);
        return;
    // The file name and the number in the header now disagree, so the box gives both: the name
    // still on disk and the number the header holds.
    case Problem::HeaderLeftBehind:
        ShowError(u"Impossible de renuméroter le fichier <"_s + NameOf(path) +
                  u"> !\n\rIl porte toujours ce nom, mais son en-tête contient le numéro "_s +
                  toolkit::ToQ(core::SaveNumberText(renumbered.headerNumber)));
        return;
    }
}

void ShowUndoNotices(const core::UndoNotices& notices) {
    // A box for each notice, so several come one after another; an empty list shows none.
    for (const auto& notice : notices) {
        ShowUndoNotice(notice);
    }
}

} // namespace keldrun
