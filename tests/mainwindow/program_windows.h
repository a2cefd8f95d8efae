// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four windows of a run of the program in a temporary game folder.
#include "core/text.h"
#include "mainwindow/tform1.h"
#include "mainwindow/window_texts.h"
#include "temp_folder.h"
#include "toolkit/message_box.h"
#include "toolkit/string_grid.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

#include <QStringList>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The cells of a grid's column below its heading.
inline std::vector<std::string> Column(const toolkit::StringGrid& grid, int column) {
    std::vector<std::string> cells;
    for (int row = 1; row < grid.rowCount(); ++row) {
        cells.push_back(grid.cell(column, row));
    }
    return cells;
}

// Rows holding the mark.
inline std::vector<int> Marked(const toolkit::StringGrid& grid) {
    std::vector<int> rows;
    for (int row = 1; row < grid.rowCount(); ++row) {
        if (grid.cell(0, row) == keldrun::kSelectionMark) {
            rows.push_back(row);
        }
    }
    return rows;
}

// A real click at a point of the grid given in grid coordinates.
inline void Click(toolkit::StringGrid* grid, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(grid->viewport(), button, {},
                      grid->viewport()->mapFrom(grid, grid->fromGrid(at)));
}

// Scrolls the row into view, then clicks it.
inline void ClickRow(toolkit::StringGrid* grid, int row, Qt::MouseButton button = Qt::LeftButton) {
    const auto inView = [&] {
        const QRect rect = grid->cellRect(1, row);
        return !rect.isEmpty() && grid->viewport()->rect().contains(grid->viewport()->mapFrom(
                                      grid, grid->fromGrid(rect.bottomRight())));
    };
    if (!inView()) {
        grid->setTopRow(row);
    }
    Click(grid, grid->cellRect(1, row).center(), button);
}

// The entries of the hidden archive list, in list order.
inline std::vector<std::string> Entries(const keldrun::TForm1& form) {
    std::vector<std::string> entries;
    for (const auto& item : form.ListBox1) {
        entries.push_back(item.entry);
    }
    return entries;
}

// The line the deletion question ends with where no trash can take the savegames (the tests'
// data folder does not exist).
inline QString NoTrashLine(const TempFolder& game) {
    return QStringLiteral("\r\nAucune corbeille ne peut les prendre : elles seront gard\u00E9es "
                          "dans <") +
           QString::fromStdString((game.path() / "Archives" / "Anciennes versions").string()) +
           QStringLiteral(">.");
}

struct Program4 {
    // The program has the folder as text from its own executable's path, whatever its bytes.
    explicit Program4(const TempFolder& game)
        : form1(core::TextOfDiskName((game.path() / "keldrun-archive").string())) {
        form1.attachWindows(&form2, &form3, &form4);
    }
    keldrun::TForm1 form1;
    keldrun::TForm2 form2;
    keldrun::TForm3 form3;
    keldrun::TForm4 form4;
};

// The export's question over savegames that are in no archive, and its answers.
inline const QString kExportQuestion =
    QStringLiteral("L'export va remplacer des sauvegardes qui ne sont dans aucune archive :");
inline constexpr toolkit::MessageResult kArchiveFirst = toolkit::MessageResult::Yes;
inline constexpr toolkit::MessageResult kReplace = toolkit::MessageResult::No;

// A window test's run of the program: a fresh game folder, the windows opened on it as a user
// opens them, and the message boxes they show, all kept in `messages_`. A box that only tells
// (OK alone) is the test's to check; a question takes the next of the answers the test said
// (`answers_`). A question the test did not answer, or an answer none of the box's buttons
// gives, fails the test with the box's text.
class WindowTest : public QObject {
protected:
    void startSession() {
        game_ = std::make_unique<TempFolder>();
        messages_.clear();
        answers_.clear();
        answered_.clear();
        unexpected_.clear();
        toolkit::SetMessageResponder([this](const toolkit::MessageRequest& r) {
            messages_.append(r);
            if (r.buttons == static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok)) {
                return toolkit::MessageResult::Ok;
            }
            if (answers_.isEmpty()) {
                unexpected_.append(QStringLiteral("question sans réponse : ") + r.text);
                return toolkit::MessageResult::Cancel; // as if closed by its frame
            }
            const toolkit::MessageResult given = answers_.takeFirst();
            answered_.append({r, given});
            if (!Gives(r.buttons, given)) {
                unexpected_.append(
                    QStringLiteral("réponse %1 sans bouton : ").arg(static_cast<int>(given)) +
                    r.text);
            }
            return given;
        });
    }
    void endSession() {
        program_.reset();
        game_.reset();
        toolkit::SetMessageResponder({});
        QVERIFY2(unexpected_.isEmpty(), qPrintable(unexpected_.join(u'\n')));
    }
    // Opens the program on the game folder as it now is, and waits for its lists.
    void open() {
        program_ = std::make_unique<Program4>(*game_);
        form().show();
        // A loaded machine can take more than QtTest's 5 s to map a window under a real server.
        QVERIFY(QTest::qWaitForWindowExposed(&form(), 60000));
        QTRY_VERIFY(form().Program.ListsReady);
    }
    keldrun::TForm1& form() { return program_->form1; }

    std::unique_ptr<TempFolder> game_;
    std::unique_ptr<Program4> program_;
    QList<toolkit::MessageRequest> messages_;
    QList<toolkit::MessageResult> answers_; // said by the test, taken in turn
    // The questions, each with the answer it took.
    QList<std::pair<toolkit::MessageRequest, toolkit::MessageResult>> answered_;
    // What went wrong between the boxes and the test's answers.
    QStringList unexpected_;

private:
    // Whether a box offers the answer: a button of its own, or its frame's close box.
    static bool Gives(toolkit::MessageButtons buttons, toolkit::MessageResult answer) {
        switch (answer) {
        case toolkit::MessageResult::Yes:
            return toolkit::Has(buttons, toolkit::MessageButton::Yes);
        case toolkit::MessageResult::No:
            return toolkit::Has(buttons, toolkit::MessageButton::No);
        case toolkit::MessageResult::Ok:
            return toolkit::Has(buttons, toolkit::MessageButton::Ok);
        case toolkit::MessageResult::Abort:
            return toolkit::Has(buttons, toolkit::MessageButton::Abort);
        case toolkit::MessageResult::Cancel:
            return true;
        }
        return false;
    }
};
