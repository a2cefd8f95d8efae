// SPDX-License-Identifier: GPL-3.0-or-later
#include "renumbering.h"

#include "fs.h"
#include "names.h"

namespace core {

RenumberingOutcome RenumberArchives(const std::string& folder,
                                    const std::vector<ArchiveRenumbering>& run,
                                    UndoRecording& recording, const CopyState& copying,
                                    const std::function<void(const RenumberingStep&)>& done) {
    const HeldListing held(Fs(), folder);
    // An archive whose name already holds its new number is not touched: only the others are
    // looked at, recorded and renumbered.
    std::vector<std::size_t> changing;
    std::vector<ArchiveRenumbering> changes;
    std::vector<UndoRecording::Renaming> renamings;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const std::string newName =
            WithExtension(run[i].fileName, SaveNumberText(run[i].saveNumber));
        if (newName != run[i].fileName) {
            changing.push_back(i);
            changes.push_back(run[i]);
            renamings.push_back({run[i].fileName, newName});
        }
    }
    if (!changes.empty()) {
        RenumberingStep start;
        start.total = changes.size();
        done(start);
    }
    RenumberingOutcome outcome;
    // What can be seen before the first change stops the whole run: never half of it.
    outcome.obstacles = CheckRenumbering(folder, changes);
    if (!outcome.obstacles.empty()) {
        return outcome;
    }
    const std::vector<bool> recorded = recording.BeforeRenumbers(renamings);
    outcome.notices = recording.TakeNotices();
    for (std::size_t k = 0; k < changes.size(); ++k) {
        RenumberingStep step;
        step.index = changing[k];
        step.position = k + 1;
        step.total = changes.size();
        if (recorded[k]) {
            step.renumbered =
                RenumberArchive(folder + changes[k].fileName, changes[k].saveNumber, copying);
        }
        done(step);
    }
    // Each archive's new bytes went to the disk before its name changed. The new names go there
    // together, with the record taking its place beside them once it says the run is done.
    return outcome;
}

} // namespace core
