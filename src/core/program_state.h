#pragma once
// The program-wide state shared by the main window's handlers and the core, in one place.
#include <string>

namespace core {

struct ProgramState {
    std::string ProgramFolder; // the game folder, ending in the separator
    std::string ArchiveFolder; // ProgramFolder + "Archives", then with the separator
    int SaveCount = 0;
    int SelectedSaveCount = 0;
    int ArchiveCount = 0;
    int SelectedArchiveCount = 0;
    bool CopyErrorFlag = false; // set by the copier when a source cannot be opened
    bool ListsReady = false;
    std::string GameExeName;
};

// One program runs per process; the main window resets it when it is created.
inline ProgramState Program;

} // namespace core
