// SPDX-License-Identifier: GPL-3.0-or-later
#include "trash.h"

#include "core/trash.h"

#ifdef _WIN32
#include <QDir>
#include <QFile>
#include <QFileInfo>
#endif

namespace toolkit {

#ifdef _WIN32
// The shell's recycle bin. Names cross as the ANSI functions read them: decodeName is the
// desktop's code page there. It keeps a file under the name and place it has, so a file that
// stands for another cannot go there.
std::optional<std::string> MoveToTrash(const std::string& path, const std::string& original) {
    if (path != original) {
        return std::nullopt;
    }
    const QString name = QFile::decodeName(path.c_str());
    if (QFile::encodeName(name).toStdString() != path) {
        return std::nullopt; // a name Qt cannot spell would be another file's
    }
    QString trashed;
    if (!QFile::moveToTrash(name, &trashed)) {
        return std::nullopt;
    }
    return QFile::encodeName(QDir::toNativeSeparators(QFileInfo(trashed).absoluteFilePath()))
        .toStdString();
}
#else
// The core's own: it spells names as the disk's bytes, and gives up at once on a trash that
// cannot take the file where Qt's loops.
std::optional<std::string> MoveToTrash(const std::string& path, const std::string& original) {
    return core::MoveToDesktopTrash(path, original);
}
#endif

} // namespace toolkit
