// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include "qtext.h"

#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace toolkit {
namespace {
PrintResponder& Responder() {
    static PrintResponder responder;
    return responder;
}
} // namespace

void SetPrintResponder(PrintResponder responder) {
    Responder() = std::move(responder);
}

PrintDialog::PrintDialog() = default;

PrintDialog::~PrintDialog() = default;

bool PrintDialog::execute() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>();
        printer_->setDocName(documentName_);
    }
    if (Responder()) {
        return Responder()(*printer_);
    }
    QPrintDialog dialog(printer_.get());
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection;
#ifndef Q_OS_WIN
    // A machine without a printer can still keep the list: Qt's PDF file is offered among the
    // printers, and chosen when there is none. Windows has a PDF printer of its own.
    options |= QAbstractPrintDialog::PrintToFile;
#endif
    dialog.setOptions(options);
    return dialog.exec() == QDialog::Accepted;
}

PrintStream::PrintStream(QPrinter& printer, const QFont& font) : printer_(printer), font_(font) {}

PrintStream::~PrintStream() {
    close();
}

bool PrintStream::open() {
    if (!painter_.begin(&printer_)) {
        failed_ = true;
        return false;
    }
    painter_.setFont(font_);
    painter_.setPen(Qt::black);
    const QFontMetricsF metrics(painter_.font(), painter_.device());
    lineHeight_ = metrics.lineSpacing();
    ascent_ = metrics.ascent();
    tabWidth_ = 8 * metrics.averageCharWidth();
    x_ = 0;
    y_ = 0;
    return true;
}

void PrintStream::newLine() {
    x_ = 0;
    y_ += lineHeight_;
    if (y_ + lineHeight_ > painter_.device()->height()) {
        if (!printer_.newPage()) {
            failed_ = true;
        }
        y_ = 0;
    }
}

bool PrintStream::writeLine(const std::string& line) {
    if (failed_ || !painter_.isActive()) {
        return false;
    }
    const QFontMetricsF metrics(painter_.font(), painter_.device());
    const double right = painter_.device()->width();
    const QString text = ToQ(line);
    QString run;
    double runStart = x_;
    const auto flush = [&] {
        if (!run.isEmpty()) {
            painter_.drawText(QPointF(runStart, y_ + ascent_), run);
            run.clear();
        }
    };
    for (const QChar c : text) {
        if (c == u'\t') {
            flush();
            x_ = (std::floor(x_ / tabWidth_ + 1e-9) + 1) * tabWidth_;
            if (x_ >= right) {
                newLine();
            }
            runStart = x_;
            continue;
        }
        const double advance = metrics.horizontalAdvance(c);
        if (x_ + advance > right && x_ > 0) {
            flush();
            newLine();
            runStart = x_;
        }
        run += c;
        x_ += advance;
    }
    flush();
    newLine();
    return !failed_;
}

bool PrintStream::close() {
    if (painter_.isActive() && !painter_.end()) {
        failed_ = true;
    }
    if (printer_.printerState() == QPrinter::Error) {
        failed_ = true;
    }
    return !failed_;
}

} // namespace toolkit
