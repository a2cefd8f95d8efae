// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a renumbering reported, in a line that a test compares and prints: its problem and the
// error number, name or save number it names; empty when there was none.
#include "core/header.h"
#include "core/names.h"

#include <string>

inline std::string ProblemOf(const core::Renumbered& renumbered) {
    using Problem = core::Renumbered::Problem;
    switch (renumbered.problem) {
    case Problem::None:
        return {};
    case Problem::OpenFailed:
        return "open failed " + std::to_string(renumbered.error);
    case Problem::ReadFailed:
        return "read failed " + std::to_string(renumbered.error);
    case Problem::NotModified:
        return "not modified";
    case Problem::NameTaken:
        return "name taken " + std::string(core::FileNamePart(renumbered.newPath));
    case Problem::HeaderLeftBehind:
        return "header left behind " + core::SaveNumberText(renumbered.headerNumber);
    }
    return "unknown";
}
