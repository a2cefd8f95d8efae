// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_causes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

// The core reports the system's own numbers: errno here, Windows' error codes there.
QString CauseOf(int error) {
    // Each phrase is a fragment, without capital or full stop, for the caller to set in its own
    // sentence. Both branches use the same words for the same cause, so a change to one phrase
    // belongs in both.
    switch (error) {
#ifdef _WIN32
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return u"disque plein"_s;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return u"disque ou fichier protégé contre l'écriture"_s;
    // Only the Windows branch has this cause; the other has no case for a file in use.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return u"fichier ouvert par un autre programme"_s;
    case ERROR_NOT_SAME_DEVICE:
        return u"autre disque"_s;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return u"fichier introuvable"_s;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return u"nom déjà pris"_s;
    case ERROR_NOT_READY:
        return u"disque absent ou pas prêt"_s;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
        return u"erreur de lecture ou d'écriture du disque"_s;
#else
    case ENOSPC:
        return u"disque plein"_s;
    // Three numbers share one phrase, as the access and write-protect codes do on Windows.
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
#endif
    // A number without a phrase stays visible: 9999 gives "erreur système 9999", and 0 also ends
    // here.
    default:
        return u"erreur système %1"_s.arg(error);
    }
}

} // namespace keldrun
