// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's own fixed texts.
#include <QString>

#include <string_view>

namespace keldrun {

// The main window's caption and the first line of the printed archive list.
inline constexpr const char16_t* ProgramTitle =
    u"KELDRUN ARCHIVE 3.0  -  d\u00E9cembre 2026  -  l'\u00E9quipe Keldrun Archive";

// The text of a grid row's column-0 cell when the row is marked.
inline constexpr std::string_view kSelectionMark = "S";

// "1 fichier remis", "2 fichiers remis".
inline QString Counted(int count, const QString& one, const QString& many) {
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

} // namespace keldrun
