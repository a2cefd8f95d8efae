// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own dialogs (print dialog, file dialog, Qt's message texts) in French, as the rest of
// the program.

namespace toolkit {

// Loads Qt's French translation and installs it for the rest of the run; false when the
// translation is not installed on this machine, and Qt's dialogs stay in English.
bool UseFrenchForQtDialogs();

} // namespace toolkit
