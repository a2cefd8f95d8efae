// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the print module offers the program. The module holds every use of Qt's print system:
// linked into the program, its library would be loaded and bound at each start-up, for a
// command seldom used. The program loads the module when the user first prints.
#include <QString>

#include <functional>
#include <memory>

class QFont;
class QPrinter;

namespace toolkit {

// Answers the print dialog in tests: sets up the printer and tells whether to print.
using PrintResponder = std::function<bool(QPrinter&)>;

// Text lines on the printer: TAB stops every eight average character widths, wrapping at the
// right edge, a new page when one is full.
class PrintStream {
public:
    virtual ~PrintStream() = default;
    // Starts the job; false when the printer cannot be opened.
    virtual bool open() = 0;
    // False once anything failed.
    virtual bool writeLine(const QString& line) = 0;
    // Ends the job; false when it or anything before it failed.
    virtual bool close() = 0;
};

// The printer, made by the first dialog and kept with the choices made there.
class PrintService {
public:
    virtual ~PrintService() = default;
    // Shows the dialog (or asks `responder`, when it is set); true when the user confirmed.
    virtual bool execute(const QString& documentName, const PrintResponder& responder) = 0;
    virtual QPrinter& printer() = 0;
    // A stream over the printer; only after execute().
    virtual std::unique_ptr<PrintStream> stream(const QFont& font) = 0;
};

// Changes with every change of this file (the build hashes it): a module built from another
// version of it is refused, not called.
inline constexpr int kPrintModuleVersion = KELDRUN_PRINT_MODULE_VERSION;
// The module's one entry point: a new service, or null for another version.
using MakePrintServiceFunction = PrintService* (*)(int version);
inline constexpr char kPrintModuleEntry[] = "KeldrunMakePrintService";

} // namespace toolkit
