// SPDX-License-Identifier: GPL-3.0-or-later
// The print module: the print dialog and a text print stream over the printer it chose.
#include "toolkit/print_module.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace {

// Lays text out on printer pages with a QPainter, glyph by glyph, wrapping at the right edge and
// starting pages as they fill. The service creates one printer on the first execute(), which has
// to come before printer() and stream(), since both dereference it. Each stream borrows that
// printer, so it must end before the service does. A stream is opened, written line by line and
// closed; a failure on the way stays recorded and makes later writes and close() return false.
class PrinterStream final : public toolkit::PrintStream {
public:
    PrinterStream(QPrinter& printer, const QFont& font) : printer_(printer), font_(font) {}
    // Qualified because a destructor runs this class's own version. After an explicit close() the
    // painter is inactive, so it is not ended twice.
    ~PrinterStream() override { PrinterStream::close(); }
    PrinterStream(const PrinterStream&) = delete;
    PrinterStream& operator=(const PrinterStream&) = delete;

    bool open() override {
        if (!painter_.begin(&printer_)) {
            failed_ = true;
            return false;
        }
        painter_.setFont(font_);
        painter_.setPen(Qt::black);
        // Measured against the printer's device, so widths and heights are in the page's units,
        // not the screen's.
        const QFontMetricsF metrics(painter_.font(), painter_.device());
        lineHeight_ = metrics.lineSpacing();
        ascent_ = metrics.ascent();
        tabWidth_ = 8 * metrics.averageCharWidth();
        x_ = 0;
        y_ = 0;
        return true;
    }

    bool writeLine(const QString& text) override {
        if (failed_ || !painter_.isActive()) {
            return false;
        }
        const QFontMetricsF metrics(painter_.font(), painter_.device());
        const double right = painter_.device()->width();
        QString run;
        double runStart = x_;
        // Draws the pending characters in one call from where they began; drawText takes the
        // baseline, hence the ascent.
        const auto flush = [&] {
            if (!run.isEmpty()) {
                painter_.drawText(QPointF(runStart, y_ + ascent_), run);
                run.clear();
            }
        };
        for (const QChar c : text) {
            if (c == u'\t') {
                flush();
                // Goes to the next stop: with stops every 80, x 100 gives 160, and so does exactly
                // 80. The small addend keeps a position rounded just below a stop from landing on
                // that same stop.
                x_ = (std::floor(x_ / tabWidth_ + 1e-9) + 1) * tabWidth_;
                if (x_ >= right) {
                    newLine();
                }
                runStart = x_;
                continue;
            }
            const double advance = metrics.horizontalAdvance(c);
            // At the left edge even a character wider than the page is placed, since wrapping
            // would only add an empty line.
            if (x_ + advance > right && x_ > 0) {
                flush();
                newLine();
                runStart = x_;
            }
            run += c;
            x_ += advance;
        }
        flush();
        // Runs for empty text too, which gives a blank line.
        newLine();
        return !failed_;
    }

    bool close() override {
        // Ending the painter finishes the job, so the printer's state is read only afterwards.
        if (painter_.isActive() && !painter_.end()) {
            failed_ = true;
        }
        if (printer_.printerState() == QPrinter::Error) {
            failed_ = true;
        }
        return !failed_;
    }

private:
    void newLine() {
        x_ = 0;
        y_ += lineHeight_;
        // Asks whether the next line fits whole: at height 100 and line height 30, y 60 still
        // fits, 90 starts a page.
        if (y_ + lineHeight_ > painter_.device()->height()) {
            if (!printer_.newPage()) {
                failed_ = true;
            }
            y_ = 0;
        }
    }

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

class PrinterService final : public toolkit::PrintService {
public:
    bool execute(const QString& documentName, const toolkit::PrintResponder& responder) override {
        if (!printer_) {
            printer_ = std::make_unique<QPrinter>();
            printer_->setDocName(documentName);
        }
        // A responder answers in place of the dialog, and its result is returned as is.
        if (responder) {
            return responder(*printer_);
        }
        QPrintDialog dialog(printer_.get());
        QAbstractPrintDialog::PrintDialogOptions options =
            QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection;
#ifndef Q_OS_WIN
        // A machine without a printer can still keep the list: Qt's PDF file is offered among
        // the printers, and chosen when there is none. Windows has a PDF printer of its own.
        options |= QAbstractPrintDialog::PrintToFile;
#endif
        dialog.setOptions(options);
        return dialog.exec() == QDialog::Accepted;
    }

    QPrinter& printer() override {
        return *printer_;
    }

    std::unique_ptr<toolkit::PrintStream> stream(const QFont& font) override {
        return std::make_unique<PrinterStream>(*printer_, font);
    }

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace

// The caller owns the returned service; a version mismatch yields null.
extern "C" Q_DECL_EXPORT toolkit::PrintService* KeldrunMakePrintService(int version) {
    if (version != toolkit::kPrintModuleVersion) {
        return nullptr;
    }
    return new PrinterService;
}
