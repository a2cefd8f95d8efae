// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user is told of what the core reports: the core says what happened and to which
// file, these words say it in French, in the program's one message box.
#include "core/header.h"
#include "core/undo.h"

#include <string>

namespace keldrun {

// A savegame or archive that does not open: the error number, then the path.
void ShowOpenFailure(int error, const std::string& path);

// What went wrong renumbering the archive at `path`; nothing when all went well.
void ShowRenumberingProblem(const std::string& path, const core::Renumbered& renumbered);

// Each notice of the undo's record, in the order it came.
void ShowUndoNotices(const core::UndoNotices& notices);

} // namespace keldrun
