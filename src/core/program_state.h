// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program-wide state, in one place: the main window owns it and hands the core what each
// call needs.
#include <string>
#include <utility>
#include <vector>

namespace core {

class FolderLock;

// What the copier shares with the window that runs it.
struct CopyState {
    bool CopyErrorFlag = false; // set by the copier when a source cannot be opened
    // A run of copies is under way: its yields let the window repaint, but the commands that
    // change files and the table clicks are held back until it ends.
    bool CopyRunning = false;
    // While set, a copy leaves its folder's sync to the run (FolderSyncs), which makes the new
    // names durable together once every copy is done.
    std::vector<std::string>* FoldersToSync = nullptr;
};

struct ProgramState : CopyState {
    std::string ProgramFolder; // the game folder, ending in the separator
    std::string ArchiveFolder; // ProgramFolder + "Archives", then with the separator
    int SaveCount = 0;
    int SelectedSaveCount = 0;
    int ArchiveCount = 0;
    int SelectedArchiveCount = 0;
    bool ListsReady = false;
    std::string GameExeName;
    // The lock that keeps a second program off the game folder, looked at before each command;
    // none while no main window holds one.
    FolderLock* Lock = nullptr;
};

// Marks a run of copies on `state` for as long as it lives.
class CopyRun {
public:
    explicit CopyRun(CopyState& state)
        : state_(state), outer_(std::exchange(state.CopyRunning, true)) {}
    ~CopyRun() { state_.CopyRunning = outer_; }
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

private:
    CopyState& state_;
    bool outer_;
};

} // namespace core
