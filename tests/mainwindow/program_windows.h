// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four windows of a run of the program in a temporary game folder.
#include "mainwindow/tform1.h"
#include "mainwindow/window_texts.h"
#include "temp_folder.h"
#include "toolkit/message_box.h"
#include "toolkit/string_grid.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

#include <QTest>
#include <memory>
#include <string>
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
    explicit Program4(const TempFolder& game) : form1((game.path() / "keldrun-archive").string()) {
        form1.attachWindows(&form2, &form3, &form4);
    }
    keldrun::TForm1 form1;
    keldrun::TForm2 form2;
    keldrun::TForm3 form3;
    keldrun::TForm4 form4;
};

// A window test's run of the program: a fresh game folder, the windows opened on it as a user
// opens them, and the message boxes they show, answered from `answers_` in turn.
class WindowTest : public QObject {
protected:
    void startSession(toolkit::MessageResult otherwise) {
        game_ = std::make_unique<TempFolder>();
        replaceUnarchived_ = false;
        messages_.clear();
        answers_.clear();
        toolkit::SetMessageResponder([this, otherwise](const toolkit::MessageRequest& r) {
            if (replaceUnarchived_ && r.buttonTexts.contains(toolkit::MessageButton::No)) {
                return toolkit::MessageResult::No; // "Remplacer"
            }
            messages_.append(r);
            return answers_.isEmpty() ? otherwise : answers_.takeFirst();
        });
    }
    void endSession() {
        program_.reset();
        game_.reset();
        toolkit::SetMessageResponder({});
    }
    // Opens the program on the game folder as it now is, and waits for its lists.
    void open() {
        program_ = std::make_unique<Program4>(*game_);
        form().show();
        // A loaded machine can take more than QtTest's 5 s to map a window under a real server.
        QVERIFY(QTest::qWaitForWindowExposed(&form(), 60000));
        QTRY_VERIFY(keldrun::Program.ListsReady);
    }
    keldrun::TForm1& form() { return program_->form1; }

    std::unique_ptr<TempFolder> game_;
    std::unique_ptr<Program4> program_;
    QList<toolkit::MessageRequest> messages_;
    QList<toolkit::MessageResult> answers_;
    // Tests of the export itself: the question before it replaces a savegame in no archive is
    // answered "Remplacer", and neither recorded nor counted.
    bool replaceUnarchived_ = false;
};
