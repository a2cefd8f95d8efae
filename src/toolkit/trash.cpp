// SPDX-License-Identifier: GPL-3.0-or-later
#include "trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace toolkit {
using namespace Qt::Literals::StringLiterals;

std::optional<std::string> MoveToTrash(const std::string& path) {
    const QString name = QFile::decodeName(path.c_str());
    if (QFile::encodeName(name).toStdString() != path) {
        return std::nullopt; // a name Qt cannot spell would be another file's
    }
#if !defined(Q_OS_WIN)
    // Where the home trash cannot be made, Qt puts the file into a "files" folder of the working
    // folder: no trash then.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QFileInfo homeTrash(data + u"/Trash"_s);
    if (data.isEmpty() || !QFileInfo(data).isDir() || (homeTrash.exists() && !homeTrash.isDir())) {
        return std::nullopt;
    }
#endif
    QString trashed;
    if (!QFile::moveToTrash(name, &trashed)) {
        return std::nullopt;
    }
    const QFileInfo inTrash(trashed);
    if (inTrash.isRelative()) {
        // The same fault with a home trash that could not be made after all: back to its place.
        if (QFile::rename(inTrash.absoluteFilePath(), name)) {
            QFile::remove(inTrash.dir().absoluteFilePath(u"../info/"_s + inTrash.fileName() +
                                                         u".trashinfo"_s));
            return std::nullopt;
        }
    }
    return QFile::encodeName(inTrash.absoluteFilePath()).toStdString();
}

} // namespace toolkit
