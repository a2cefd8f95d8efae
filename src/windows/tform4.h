// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reindex window: the new number of every archive, typed by hand and checked before use.
#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;

namespace toolkit {
class StringGrid;
}

namespace keldrun {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    // Handlers.
    void FormCreate();
    void FormClose();
    void StringGrid2MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at);
    void StringGrid2KeyPress(char& key);
    void StringGrid2Click();
    void StringGrid2SetEditText();
    void StringGrid2DrawCell(int column, int row, const QRect& rect, bool selected,
                             QPainter& painter);
    void BtVerifierClick();

    // True when the indexes may be used: all numbers from 0 to 65535 and no two equal. Then
    // every index is padded with "0" to three characters.
    bool CheckIndexes();

    toolkit::StringGrid* StringGrid2;
    QPushButton* BtValider;
    QPushButton* BtVerifier;
    QPushButton* BitBtn2;
    QLabel* Image1;

    // Whether each data row stands for an archive, set before the window shows. The check
    // passes over the other files of the folder, as the renumbering does; a row beyond the
    // end counts as an archive.
    std::vector<bool> ArchiveRows;

    // The file each data row stands for, set with ArchiveRows.
    std::vector<std::string> RowFiles;

    // The value of each data row at the last check; emptied when the window closes.
    std::vector<std::int32_t> IndexValues;

    // How many archives the main window lists; set by it as it fills the rows. A click with
    // none edits nothing.
    void setArchiveCount(int count) { archiveCount_ = count; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // The rows as they are now: their files, and the texts of their cells.
    struct Rows {
        std::vector<std::string> files;
        std::vector<bool> archives;
        std::vector<std::string> cells; // index and entry of each data row in turn
        bool operator==(const Rows&) const = default;
    };
    Rows rows() const;
    // Valider waits for another check.
    void forgetCheck();

    // The rows that the last good check passed, while Valider stands for them.
    std::optional<Rows> checked_;
    int archiveCount_ = 0;
};

} // namespace keldrun
