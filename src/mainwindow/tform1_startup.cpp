// SPDX-License-Identifier: GPL-3.0-or-later
// Creation, showing and activation of the main window, and the commands that only open or close
// windows.
#include "tform1.h"

#include "core/copier.h"
#include "core/folder_lock.h"
#include "core/fs.h"
#include "core/hooks.h"
#include "core/names.h"
#include "core/undo.h"
#include "core_messages.h"
#include "toolkit/activation.h"
#include "toolkit/error_report.h"
#include "toolkit/event_loop.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"
#include "toolkit/screen.h"
#include "window_texts.h"
#include "windows/tform2.h"
#include "windows/tform3.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

TForm1::TForm1(const std::string& executablePath, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(u"Form1"_s);
    buildLayout();
    buildMenus();
    connectSavegamePanel();
    connectArchivePanel();
    FileListBox1.setChangeHandler([this] { FileListBox1Change(); });
    FileListBox2.setChangeHandler([this] { FileListBox2Change(); });
    activation_ = new toolkit::ActivationNotifier(this, [this] { FormActivate(); });
    toolkit::RunGuarded([&] { FormCreate(executablePath); });
}

TForm1::~TForm1() = default;

void TForm1::attachWindows(TForm2* help, TForm3* about, TForm4* reindex) {
    help_ = help;
    about_ = about;
    reindex_ = reindex;
    activation_->addModelessWindow(help);
}

void TForm1::FormCreate(const std::string& executablePath) {
    // Existing files are only ever opened for reading, except for the header rewrite of an
    // archive; the core's file access follows that rule, so there is no mode to set here.
    setWindowTitle(QString::fromUtf16(ProgramTitle));
    Program.ProgramFolder = core::FolderOfExecutable(executablePath);
    Program.ArchiveFolder = Program.ProgramFolder + std::string(core::kArchiveFolderName);
    // A game folder copied from another system may spell it "archives": that is the folder.
    for (const auto& variant : core::Fs().CaseVariants(Program.ArchiveFolder)) {
        if (core::Fs().IsFolder(variant)) {
            Program.ArchiveFolder = variant;
            break;
        }
    }
    if (!core::Fs().IsFolder(Program.ArchiveFolder) &&
        (core::Fs().CreateFolder(Program.ArchiveFolder) != 0 ||
         !core::Fs().IsFolder(Program.ArchiveFolder))) {
        toolkit::ShowMessage(toolkit::MessageKind::Error,
                             u"Impossible de créer "_s + toolkit::ToQ(Program.ArchiveFolder),
                             static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
        return;
    }
    // Before anything touches the folders: a second program would complete or remove the undo
    // record of a command the first one is running.
    if (!lockArchiveFolder()) {
        toolkit::ShowMessage(toolkit::MessageKind::Error,
                             u"Keldrun Archive est déjà ouvert pour ce dossier de jeu.\r\n"
                             u"Un seul programme à la fois peut travailler sur ses sauvegardes."_s,
                             static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
        return;
    }
    created_ = true;
    core::RemoveLeftoverCopies(Program.ProgramFolder);
    core::RemoveLeftoverCopies(Program.ArchiveFolder + core::kSeparator);
    FileListBox1.setMask(std::string(core::kSavegameMask));
    FileListBox1.setFolder(Program.ProgramFolder);
    FileListBox2.setFolder(Program.ArchiveFolder);
    Program.ArchiveFolder += core::kSeparator;
    loadFolderSettings();
    ShowUndoNotices(core::CompleteUndoRecord(Program));
    StringGrid1->setCell(0, 0, " S");
    StringGrid1->setCell(1, 0, " Fichier");
    StringGrid1->setCell(2, 0, "       Description de la sc\xE8ne");
    StringGrid1->setCell(3, 0, " N\xB0");
    StringGrid2->setCell(1, 0, "       Description de la sc\xE8ne");
    Program.SelectedArchiveCount = 0;
    ShowFreeSpace();
    showUndo();
    watchFolders();
}

bool TForm1::lockArchiveFolder() {
    lock_ = std::make_unique<core::FolderLock>();
    // Where no lock can be made (a read-only archive folder), no undo record can be made either,
    // and without one no command changes a file: the program works on as it did.
    if (lock_->Take(Program.ArchiveFolder + core::kSeparator + std::string(core::kLockFileName)) ==
        core::FolderLock::State::HeldElsewhere) {
        return false;
    }
    Program.Lock = lock_.get();
    return true;
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        toolkit::CentreOnScreen(*this); // when it first shows
        toolkit::RunGuarded([this] { FormShow(); });
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, whichever other window is still open.
    QCoreApplication::quit();
}

void TForm1::FormActivate() {
    toolkit::RepaintNow(this);
    toolkit::Pause(100);
    Program.ListsReady = true;
    FileListBox1.reread();
    FileListBox2.reread();
    RefreshSaveTable();
}

void TForm1::FileListBox1Change() {
    noteSavegamesListed();
    RefreshSaveTable();
}

void TForm1::FileListBox2Change() {
    if (Program.ListsReady) {
        RefreshArchiveList();
    }
}

void TForm1::Quitter1Click() {
    close();
}

void TForm1::Aide1Click() {
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TForm1::APropos1Click() {
    about_->exec();
}

} // namespace keldrun
