// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The print dialog and a text print stream over the printer it chose.
#include <QFont>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QPrinter;

namespace toolkit {

// Answers the print dialog in tests: sets up the printer and tells whether to print.
using PrintResponder = std::function<bool(QPrinter&)>;
void SetPrintResponder(PrintResponder responder);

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
    // by the program.
    bool execute();
    // The printer chosen; only once execute() has run.
    QPrinter& printer() { return *printer_; }
    bool hasPrinter() const { return printer_ != nullptr; }

private:
    QString documentName_;
    std::unique_ptr<QPrinter> printer_;
};

// Text lines on the printer: TAB stops every eight average character widths, wrapping at the
// right edge, a new page when one is full. Text is single-byte, as in the rest of the program.
class PrintStream {
public:
    PrintStream(QPrinter& printer, const QFont& font);
    ~PrintStream();
    PrintStream(const PrintStream&) = delete;
    PrintStream& operator=(const PrintStream&) = delete;

    // Starts the job; false when the printer cannot be opened.
    bool open();
    // False once anything failed.
    bool writeLine(const std::string& line);
    // Ends the job; false when it or anything before it failed.
    bool close();

private:
    void newLine();

    QPrinter& printer_;
    QFont font_;
    QPainter painter_;
    bool failed_ = false;
    double x_ = 0;
    double y_ = 0;
    double lineHeight_ = 0;
    double ascent_ = 0;
    double tabWidth_ = 0;
};

} // namespace toolkit
