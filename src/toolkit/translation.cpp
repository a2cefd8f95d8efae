// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace toolkit {

bool UseFrenchForQtDialogs() {
    static QTranslator qtFrench;
    if (!qtFrench.isEmpty()) {
        return true;
    }
    // Inside the program where Qt is linked in, else in Qt's own folder.
    const QString inside = QStringLiteral(":/translations");
    const QString folder =
        QFile::exists(inside) ? inside : QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!qtFrench.load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                       QStringLiteral("_"), folder)) {
        return false;
    }
    return QCoreApplication::installTranslator(&qtFrench);
}

} // namespace toolkit
