// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_causes.h"

#include <cerrno>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

QString CauseOf(int error) {
    switch (error) {
    case ENOSPC:
        return u"disque plein"_s;
    case EACCES:
    case EPERM:
    case EROFS:
        return u"disque ou fichier protégé contre l'écriture"_s;
    case EXDEV:
        return u"autre disque"_s;
    case ENOENT:
        return u"fichier introuvable"_s;
    case EEXIST:
        return u"nom déjà pris"_s;
    case EIO:
        return u"erreur de lecture ou d'écriture du disque"_s;
    default:
        return u"erreur système %1"_s.arg(error);
    }
}

} // namespace keldrun
