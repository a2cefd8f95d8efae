// SPDX-License-Identifier: GPL-3.0-or-later
#include "trash.h"

#include "core/trash.h"
#include "qtext.h"

#ifdef _WIN32
#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#endif

namespace toolkit {

#ifdef _WIN32
// The shell's recycle bin. Names cross as the disk spells them (UTF-16 there, through UTF-8),
// so a name outside the code page reaches it too. It keeps a file under the name and place it
// has, so a file that stands for another cannot go there.
std::optional<std::string> MoveToTrash(const std::string& path, const std::string& original) {
    const auto disk = core::DiskNameOf(path);
    if (path != original || !disk) {
        return std::nullopt;
    }
    const QString name = PathToQ(path);
    if (name.toStdString() != *disk) {
        return std::nullopt; // bytes that are no UTF-8 would name another file
    }
    QString trashed;
    if (!QFile::moveToTrash(name, &trashed)) {
        return std::nullopt;
    }
    return core::TextOfDiskName(
        QDir::toNativeSeparators(QFileInfo(trashed).absoluteFilePath()).toStdString());
}
#else
// The core's own: it spells names as the disk's bytes, and gives up at once on a trash that
// cannot take the file where Qt's loops.
std::optional<std::string> MoveToTrash(const std::string& path, const std::string& original) {
    return core::MoveToDesktopTrash(path, original);
}
#endif

} // namespace toolkit
