// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtext.h"

#include "core/text.h"

#include <QFile>

namespace toolkit {

QString ToQ(std::string_view ansi) {
    const std::string utf8 = core::Utf8FromAnsi(core::ForTheEye(ansi));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQ(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return core::AnsiFromUtf8(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString PathToQ(std::string_view ansiPath) {
    // A text that is no path (a lost character) names nothing.
    const QByteArray disk =
        QByteArray::fromStdString(core::DiskNameOf(ansiPath).value_or(std::string()));
#ifdef _WIN32
    return QString::fromUtf8(disk); // the disk's UTF-16 names, as the core spells them
#else
    return QFile::decodeName(disk);
#endif
}

} // namespace toolkit
