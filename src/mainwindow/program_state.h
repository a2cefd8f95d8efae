#pragma once
// The program-wide state shared by the main window's handlers, in one place.
#include <string>

namespace keldrun {

// The main window's caption and the first line of the printed archive list.
inline constexpr const char16_t* ProgramTitle =
    u"KELDRUN ARCHIVE 3.0  -  d\u00E9cembre 2026  -  l'\u00E9quipe Keldrun Archive";

struct ProgramState {
    std::string ProgramFolder; // the game folder, ending in the separator
    std::string ArchiveFolder; // ProgramFolder + "Archives", then with the separator
    int SaveCount = 0;
    int SelectedSaveCount = 0;
    int ArchiveCount = 0;
    int SelectedArchiveCount = 0;
    bool CopyErrorFlag = false;
    bool ListsReady = false;
    std::string GameExeName;
};

// One program runs per process; the main window resets it when it is created.
inline ProgramState Program;

} // namespace keldrun
