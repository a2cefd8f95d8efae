// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program-wide state shared by the main window's handlers and the core, in one place.
#include <string>
#include <utility>

namespace core {

class FolderLock;

struct ProgramState {
    std::string ProgramFolder; // the game folder, ending in the separator
    std::string ArchiveFolder; // ProgramFolder + "Archives", then with the separator
    int SaveCount = 0;
    int SelectedSaveCount = 0;
    int ArchiveCount = 0;
    int SelectedArchiveCount = 0;
    bool CopyErrorFlag = false; // set by the copier when a source cannot be opened
    // A run of copies is under way: its yields let the window repaint, but the commands that
    // change files and the table clicks are held back until it ends.
    bool CopyRunning = false;
    bool ListsReady = false;
    std::string GameExeName;
    // The lock that keeps a second program off the game folder, looked at before each command;
    // none while no main window holds one.
    FolderLock* Lock = nullptr;
};

// One program runs per process; the main window resets it when it is created.
inline ProgramState Program;

// Marks a run of copies for as long as it lives.
class CopyRun {
public:
    CopyRun() : outer_(std::exchange(Program.CopyRunning, true)) {}
    ~CopyRun() { Program.CopyRunning = outer_; }
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

private:
    bool outer_;
};

} // namespace core
