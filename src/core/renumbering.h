// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A renumbering of many archives of one folder, recorded for the undo, each archive reported
// as it is done.
#include "header.h"
#include "undo.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace core {

// One archive of the run that changes, once done: its index in the run, its place among those
// that change, and what came of it (an empty number when it was left as it was). Position 0
// comes first, with the total alone, before the archives are looked at.
struct RenumberingStep {
    std::size_t index = 0;
    std::size_t position = 0; // from 1
    std::size_t total = 0;
    Renumbered renumbered;
};

struct RenumberingOutcome {
    // Why archives cannot take their new number: then nothing was changed.
    std::vector<RenumberingObstacle> obstacles;
    // What the record had to say, before the first change.
    UndoNotices notices;
};

// Renumbers the archives of `folder` (ending in the separator) in the order of `run`. Those
// whose name already holds their new number are left as they are, unopened; the others are
// recorded in `recording` together, before the first changes, and nothing changes when any of
// them cannot be renumbered. One listing of the folder answers for every name the run looks
// at. `done` hears of each changed archive in turn, and may let the window repaint.
// `copying` is the run of copies the renumbering belongs to, as the copier takes it.
RenumberingOutcome RenumberArchives(const std::string& folder,
                                    const std::vector<ArchiveRenumbering>& run,
                                    UndoRecording& recording, const CopyState& copying,
                                    const std::function<void(const RenumberingStep&)>& done);

} // namespace core
