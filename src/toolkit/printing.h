// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The print dialog and a text print stream over the printer it chose, from the print module.
#include "print_module.h"

#include <QString>

#include <memory>
#include <string>

namespace toolkit {

void SetPrintResponder(PrintResponder responder);
// The folder, ending with its separator, where the print module is looked for; the program's
// own when empty (tests).
void SetPrintModuleFolder(const std::string& folder);

// The printer is made when the user first asks to print, not before: making one loads the
// print system and reaches the print server, which a start-up should not wait for. It is kept
// afterwards, with the choices made in the dialog.
class PrintDialog {
public:
    PrintDialog();
    ~PrintDialog();

    // The name of the print job, and of the PDF file the dialog proposes; before the first
    // execute().
    void setDocumentName(const QString& name) { documentName_ = name; }
    // Shows the dialog with the page-range and selection choices, and outside Windows the PDF
    // file among the printers; true when the user confirmed it. The range chosen is not used
    // by the program. When the print module cannot be loaded, says so and returns false.
    bool execute();
    // The printer chosen; only once execute() has returned true.
    QPrinter& printer() { return service_->printer(); }
    bool hasPrinter() const { return service_ != nullptr; }
    // Lines on that printer, in `font`; only once execute() has returned true.
    std::unique_ptr<PrintStream> stream(const QFont& font) { return service_->stream(font); }

private:
    QString documentName_;
    std::unique_ptr<PrintService> service_;
};

} // namespace toolkit
