// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: savegames on the left, archives on the right.
#include "core/archived.h"
#include "core/names.h"
#include "core/program_state.h"
#include "toolkit/directory_listing.h"
#include "toolkit/message_box.h"
#include "toolkit/printing.h"
#include "toolkit/string_grid.h"

#include <QMainWindow>
#include <QPixmap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace toolkit {
class ActivationNotifier;
}

namespace core {
class FolderLock;
class UndoRecording;
struct RenumberingStep;
} // namespace core

namespace keldrun {

class TForm2;
class TForm3;
class TForm4;
class TForm5;
class ProgressWindow;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `executablePath` fixes the game folder: the folder of the program's own executable.
    explicit TForm1(const std::string& executablePath, QWidget* parent = nullptr);
    ~TForm1() override;

    // False when creation ended the program: the Archives folder could not be made, or another
    // program works on this game folder.
    bool created() const { return created_; }

    // The program-wide state: the window hands the core what each call needs of it.
    core::ProgramState Program;

    // The other windows, created after this one.
    void attachWindows(TForm2* help, TForm3* about, TForm4* reindex);

    // Handlers.
    void FormCreate(const std::string& executablePath);
    void FormShow();
    void BitBtn1Click();
    void FormActivate();
    void FileListBox1Change();
    void FileListBox2Change();
    void Quitter1Click();
    void Aide1Click();
    void APropos1Click();
    void ShowFreeSpace();
    void RefreshSaveTable();
    void RefreshArchiveList();
    void StringGrid1DrawCell(int column, int row, const QRect& rect, bool selected,
                             QPainter& painter);
    void StringGrid1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at);
    void StringGrid1KeyPress(char& key);
    void BtCommencerClick();
    void ArchiveSelectedSaves();
    void SupprimerClick();
    void StringGrid2DrawCell(int column, int row, const QRect& rect, bool selected,
                             QPainter& painter);
    void StringGrid2MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at);
    void StringGrid2KeyPress(char& key);
    void BtExporterClick();
    void BtIndexerClick();
    void Verifier1Click();
    void Imprimer1Click();
    void Annuler1Click();
    void ArchiverAuto1Click();

    // The savegames of the game folder as they stand, known by name and stamp: taken before a
    // game, to tell afterwards what the game wrote.
    struct SavegameStamp {
        std::string name;
        core::FileStamp stamp;
    };
    using SavegameStamps = std::vector<SavegameStamp>;
    SavegameStamps stampSavegames() const;
    // Once a game the program started has ended: the lists are read again, then what is in no
    // archive is archived when the player asked for it, else what the game wrote and no archive
    // holds is counted; the notice says which (tform1_aftergame.cpp). `before`: the savegames
    // as they were before the game.
    void afterGame(const SavegameStamps& before);

    // Controls, named as in the layout.
    QWidget* Panel1;
    QFrame* Panel2;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    toolkit::StringGrid* StringGrid1;
    toolkit::StringGrid* StringGrid2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* LabelSelections;
    QLabel* LabelDisque;
    QLabel* LabelEspace;
    QLabel* LabelKeldrun;
    QLabel* Image1;
    // What the last command did, in a line below the panels, until the next command.
    QLabel* LabelNotice;
    // The archives in list order: a hidden list, so a plain one. Row r of both archive grids
    // stands for item r - 1, and commands act on its file name, never on the text shown.
    struct ArchiveItem {
        std::string entry;
        std::string fileName;
        bool operator==(const ArchiveItem&) const = default;
    };
    std::vector<ArchiveItem> ListBox1;
    QPushButton* BtExporter;
    QPushButton* BtIndexer;
    QPushButton* BtCommencer;
    QPushButton* BitBtn1;
    toolkit::DirectoryListing FileListBox1;
    toolkit::DirectoryListing FileListBox2;
    QMenu* Fichier1;
    QAction* Verifier1;
    QAction* Imprimer1;
    QAction* Annuler1;
    QAction* ArchiverAuto1; // checked: archives what is new after each game
    QAction* Quitter1;
    QAction* Aide1;
    QAction* EffacerSelections1;
    QAction* APropos1;
    QMenu* PopupMenu1;
    QAction* Supprimer;
    toolkit::PrintDialog PrintDialog1;

    // The selection-mark picture held by Image1.
    QPixmap markPicture() const;
    // The archive that holds the file of savegame row `row`, as the last rebuild of either
    // panel found it; empty when none does (tform1_archived.cpp).
    const std::string& archiveOfRow(int row) const;

    // The window of the archive folder's check, made when first wanted.
    TForm5* checkWindow() const { return form5_; }
    // The window that shows how far a long renumbering or undo is, made when first wanted.
    ProgressWindow* progressWindow() const { return progress_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enables the three commands that act on marked savegames and shows the count.
    void showSaveSelection(int count);
    using DrawHandler = void (TForm1::*)(int, int, const QRect&, bool, QPainter&);
    using MouseUpHandler = void (TForm1::*)(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
    using KeyPressHandler = void (TForm1::*)(char&);
    // Hands a grid's cell painting, mouse-ups and typed keys to handlers of this window.
    void connectGrid(toolkit::StringGrid& grid, DrawHandler draw, MouseUpHandler mouseUp,
                     KeyPressHandler keyPress);
    // A click on a row, or Space on the current one: toggles its mark, then counts the marks
    // and enables the commands that act on them. Any other row is left alone.
    void markSaveRow(int row);
    void markArchiveRow(int row);
    void connectSavegamePanel();
    void showArchiveSelection(int count);
    // One box of `kind` (an error unless said): `heading`, then the files, one per line.
    void reportFailedFiles(const QString& heading, const std::vector<std::string>& names,
                           toolkit::MessageKind kind = toolkit::MessageKind::Error);
    void connectArchivePanel();
    // The two ways of renumbering: each numbers every archive row, then renumbers them.
    void renumberByHand(core::UndoRecording& recording);
    void renumberInListOrder(core::UndoRecording& recording);
    // The file of every archive row, in row order.
    std::vector<std::string> archiveFiles() const;
    // An archive row and the save number it is to get.
    struct RowNumber {
        int row;
        std::string fileName;
        std::uint16_t saveNumber;
    };
    // Renumbers the rows in order, but none when one of them could not be: said in one box.
    // An archive that fails on the way is said and left as it was; the run goes on.
    void renumberRows(core::UndoRecording& recording, const std::vector<RowNumber>& rows);
    // One archive row once renumbered: what went wrong is said, and the row shows its new name.
    void showRenumbered(const RowNumber& row, const core::RenumberingStep& step);
    void refreshAfterReindexing();
    // The selection mark of a grid's column-0 cell, drawn over what the grid painted.
    void drawMark(const toolkit::StringGrid& grid, int column, int row, const QRect& rect,
                  bool selected, QPainter& painter) const;
    // The line below the panels says `text` (empty: nothing) until the next command.
    void showNotice(const QString& text);
    // Whether a command may start now (no run of copies holds the commands back); the last
    // command's notice then ends.
    bool beginCommand();
    // The undo item names the command that the record takes back.
    void showUndo();
    // Ends the record of a command that changed files.
    void finishRecording(core::UndoRecording& recording);
    // Savegames and their archives (tform1_archived.cpp). A savegame as archiving takes it.
    struct SaveToArchive {
        std::string name;
        std::string description;
        std::string number;
    };
    // Copies one savegame into its archive, asking first when an archive of that name holds
    // other bytes; false when the undo record refused it (the command stops there). A savegame
    // that cannot be archived sets CopyErrorFlag and is named, with why, in copyFailures_.
    bool archiveSave(core::UndoRecording& recording, const SaveToArchive& save);
    // Re-reads a panel keeping its place: the current row stays on its file while that file is
    // listed, and the top row stays where it was.
    static void KeepingPlace(toolkit::StringGrid& grid,
                             const std::function<std::string(int)>& fileOfRow,
                             const std::function<void()>& reread);
    // Why a savegame whose header gave no number cannot be archived.
    static QString whyNoNumber(const std::string& path);
    // Why a file of the archive folder is no archive to export, or nothing when it is one.
    std::optional<QString> whyNoArchive(const std::string& fileName) const;
    // A line for each savegame of the command that could not be archived.
    QString copyFailureLines() const;
    void startCopies();
    struct CopyFailure {
        std::string name;
        QString cause;
    };
    std::vector<CopyFailure> copyFailures_;
    // Whether each savegame row's file is in an archive, shown in its file-name cell.
    void showArchivedState();
    core::Holding archiveHolding(const SaveToArchive& save);
    void drawArchived(int column, int row, const QRect& rect, QPainter& painter) const;
    // The lines of the marked savegames that no archive holds, for the deletion's question.
    QString unarchivedMarkedSaves();
    // The choices kept in the archive folder, read at start-up.
    void loadFolderSettings();
    // Archives the rows' savegames that no archive holds, asking nothing: the notice's text.
    QString archiveWhatIsNew();
    // A savegame row whose header does not read is named by the caller, not in a box.
    bool quietHeaders_ = false;
    // Whether a trash can take every marked savegame; else they go to the set-aside folder.
    bool marksGoToTrash() const;
    // Before an export into `slots` savegames: asks when it would replace savegames that no
    // archive holds, and archives them first when asked to. Whether the export goes on, stops
    // (one of them is still in no archive) or was cancelled (nothing changes, nothing is read
    // again).
    enum class ExportGuard { Export, Stop, Cancel };
    ExportGuard guardExport(core::UndoRecording& recording, std::size_t slots);
    void buildLayout();
    void buildMenus();
    void alignPanels();
    // Takes the lock of the archive folder; false when another program holds it.
    bool lockArchiveFolder();
    // The lists follow the disk: both folders are watched (tform1_watch.cpp).
    class FolderWatch;
    void watchFolders();
    // What the savegame table is now built from, for the watch to tell a change from it.
    void noteSavegamesListed();

    bool created_ = false;
    bool shownOnce_ = false;
    TForm2* help_ = nullptr;
    TForm3* about_ = nullptr;
    TForm4* reindex_ = nullptr;
    TForm5* form5_ = nullptr;
    ProgressWindow* progress_ = nullptr;
    // Shows how far a run of `total` steps named `step` is, once it is long enough to be seen:
    // from the start for many steps, or once it has lasted half a second (tform1_undo.cpp);
    // `done` 0 starts it.
    void showProgress(const QString& step, std::size_t done, std::size_t total);
    void endProgress();
    std::chrono::steady_clock::time_point progressStart_;
    QString progressStep_;
    toolkit::ActivationNotifier* activation_;
    // Held from start-up to the end: one program per game folder.
    std::unique_ptr<core::FolderLock> lock_;
    // The sort keys of the last archive list rebuild, whose storage the next one uses again.
    std::vector<std::pair<core::ArchiveEntryKey, std::size_t>> archiveKeys_;
    FolderWatch* watch_ = nullptr; // a child of the window
    // The controls below the grids, each at its place in the layout's size.
    std::vector<std::pair<QWidget*, QPoint>> belowGrids_;
    // The archive holding each savegame row's file (index: row), the names of the archive
    // list found without regard to case (made when first asked after each rebuild), the
    // comparisons known, and the count of state rebuilds, to drop one that another overtook.
    std::vector<core::Holding> archivedAs_;
    std::optional<core::ArchiveNames> archiveNames_;
    core::ComparedFiles comparedFiles_;
    int archivedRuns_ = 0;
};

} // namespace keldrun
