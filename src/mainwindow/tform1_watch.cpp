// SPDX-License-Identifier: GPL-3.0-or-later
// The lists follow the disk: both folders are watched, and a change made outside the program
// (the game, a file manager, a copy) shows in its panel within half a second, never in the
// middle of a command.
#include "tform1.h"

#include "core/fs.h"
#include "core/names.h"
#include "toolkit/error_report.h"
#include "toolkit/qtext.h"
#include "window_texts.h"
#include "windows/tform4.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

namespace keldrun {

namespace {

// Long enough to take a burst of changes (a copy of many files) in one look, short enough for
// the change to show within half a second.
constexpr int kSettleMilliseconds = 200;

// A folder as the watcher names it: without its final separator.
std::string WithoutSeparator(std::string folder) {
    if (folder.size() > 1 && folder.back() == core::kSeparator) {
        folder.pop_back();
    }
    return folder;
}

// A listed file as a look at the disk sees it, without reading it: a file written or replaced
// since has another stamp.
struct SeenFile {
    std::string name;
    int error = 0;
    core::FileStamp stamp;
    bool operator==(const SeenFile&) const = default;
};

// The savegames among listed names: nothing else shows in the savegame table.
std::vector<std::string> SavegamesAmong(const std::vector<std::string>& names) {
    std::vector<std::string> savegames;
    std::copy_if(names.begin(), names.end(), std::back_inserter(savegames),
                 [](const std::string& name) { return core::SavegameSlotOf(name).has_value(); });
    return savegames;
}

std::vector<SeenFile> Seen(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<SeenFile> seen;
    seen.reserve(names.size());
    for (const auto& name : names) {
        SeenFile file{name, 0, {}};
        file.error = core::Fs().Stamp(folder + name, file.stamp);
        seen.push_back(std::move(file));
    }
    return seen;
}

// Re-reads a panel keeping its place: the current row stays on its file while that file is
// listed, and the top row stays where it was.
void KeepingPlace(toolkit::StringGrid& grid, const std::function<std::string(int)>& fileOfRow,
                  const std::function<void()>& reread) {
    const int current = grid.currentRow();
    const std::string file = current > 0 ? fileOfRow(current) : std::string();
    const int top = grid.topRow();
    reread();
    for (int row = 1; !file.empty() && row < grid.rowCount(); ++row) {
        if (fileOfRow(row) == file) {
            if (row != grid.currentRow()) {
                grid.setCurrentRow(row);
            }
            break;
        }
    }
    if (top > 0 && grid.topRow() != top) {
        grid.setTopRow(top);
    }
}

} // namespace

class TForm1::FolderWatch : public QObject {
public:
    explicit FolderWatch(TForm1& form)
        : QObject(&form), form_(form),
          gamePath_(toolkit::PathToQ(WithoutSeparator(Program.ProgramFolder))),
          archivePath_(toolkit::PathToQ(WithoutSeparator(Program.ArchiveFolder))),
          watcher_(new QFileSystemWatcher(this)), settle_(new QTimer(this)) {
        watcher_->setObjectName(QStringLiteral("FolderWatcher"));
        settle_->setObjectName(QStringLiteral("FolderWatchDelay"));
        settle_->setSingleShot(true);
        settle_->setInterval(kSettleMilliseconds);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::told);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FolderWatch::told);
        connect(settle_, &QTimer::timeout, this, [this] { look(); });
        keepWatching();
        savegamesOwed_ = archivesOwed_ = false; // the panels are read at activation
    }

    // A save over a savegame in place changes no name in the game folder: the savegames are
    // watched one by one too, taken again at every read so that no watch stays on a file that
    // was replaced, and before their stamps so that no change falls between the two.
    void noteSavegames() {
        const auto savegames = SavegamesAmong(form_.FileListBox1.items());
        if (const QStringList watched = watcher_->files(); !watched.isEmpty()) {
            watcher_->removePaths(watched);
        }
        QStringList files;
        for (const auto& name : savegames) {
            files.append(toolkit::PathToQ(Program.ProgramFolder + name));
        }
        if (!files.isEmpty()) {
            watcher_->addPaths(files);
        }
        savegamesSeen_ = Seen(Program.ProgramFolder, savegames);
    }

private:
    void told(const QString& path) {
        (path == archivePath_ ? archivesOwed_ : savegamesOwed_) = true;
        if (!settle_->isActive()) {
            settle_->start(); // a burst is looked at once, from its first change
        }
    }

    // In the middle of a command (a box open, a copy yielding, the wait for the game, the
    // reindex window), the panels are what the command reads and fills: the look waits for
    // its end. A file system put in place by a test counts and breaks calls in their order,
    // which the watcher's reads would shift: they wait for it to go.
    bool busy() const {
        return Program.CopyRunning || toolkit::HandlerRunning() ||
               QApplication::activeModalWidget() != nullptr ||
               (form_.reindex_ != nullptr && form_.reindex_->isVisible()) ||
               &core::Fs() != &core::PlatformFileSystem();
    }

    void look() {
        if (busy()) {
            settle_->start(); // again once the command has ended
            return;
        }
        keepWatching();
        if (std::exchange(savegamesOwed_, false)) {
            toolkit::RunGuarded([this] { followSavegames(); });
        }
        if (std::exchange(archivesOwed_, false)) {
            toolkit::RunGuarded([this] { followArchives(); });
        }
    }

    // The watcher lets go of a deleted folder only once nothing holds it open any more, and
    // the program's lock holds the archive folder. The archive folder is made and deleted in
    // the game folder: each change there takes it again, and its panel is owed a look.
    void keepWatching() {
        const QStringList watched = watcher_->directories();
        if (!watched.contains(gamePath_) && core::Fs().IsFolder(Program.ProgramFolder) &&
            watcher_->addPath(gamePath_)) {
            savegamesOwed_ = true;
        }
        if (watched.contains(archivePath_) && !savegamesOwed_) {
            return;
        }
        watcher_->removePath(archivePath_);
        if (core::Fs().IsFolder(Program.ArchiveFolder) && watcher_->addPath(archivePath_)) {
            archivesOwed_ = true;
        }
    }

    // A missing folder is waited for: its panel shows it again once it is back.
    void followSavegames() {
        if (!core::Fs().IsFolder(Program.ProgramFolder) ||
            Seen(Program.ProgramFolder, SavegamesAmong(form_.FileListBox1.readNow())) ==
                savegamesSeen_) {
            return;
        }
        toolkit::StringGrid& grid = *form_.StringGrid1;
        std::set<std::string> marked;
        for (int row = 1; row < grid.rowCount(); ++row) {
            if (grid.cell(0, row) == kSelectionMark) {
                marked.insert(grid.cell(1, row));
            }
        }
        KeepingPlace(
            grid, [&grid](int row) { return grid.cell(1, row); },
            [this] { form_.FileListBox1.reread(); });
        // The rebuild empties the marks: they go back on their files.
        int count = 0;
        for (int row = 1; row < grid.rowCount(); ++row) {
            if (marked.contains(grid.cell(1, row))) {
                grid.setCell(0, row, std::string(kSelectionMark));
                ++count;
            }
        }
        form_.showSaveSelection(count);
    }

    void followArchives() {
        if (!core::Fs().IsFolder(Program.ArchiveFolder)) {
            return;
        }
        // The archive list keeps its own order: the names are compared as sets.
        auto now = form_.FileListBox2.readNow();
        auto shown = form_.FileListBox2.items();
        std::sort(now.begin(), now.end());
        std::sort(shown.begin(), shown.end());
        if (now == shown) {
            // An archive replaced under its own name may no longer hold its savegame.
            form_.showArchivedState();
            return;
        }
        const auto& items = form_.ListBox1;
        KeepingPlace(
            *form_.StringGrid2,
            [&items](int row) {
                const auto item = static_cast<std::size_t>(row - 1);
                return item < items.size() ? items[item].fileName : std::string();
            },
            [this] { form_.FileListBox2.reread(); }); // the marks follow their files there
    }

    TForm1& form_;
    const QString gamePath_;
    const QString archivePath_;
    QFileSystemWatcher* watcher_;
    QTimer* settle_;
    bool savegamesOwed_ = false;
    bool archivesOwed_ = false;
    std::vector<SeenFile> savegamesSeen_; // what the savegame table was last built from
};

void TForm1::watchFolders() {
    watch_ = new FolderWatch(*this);
    noteSavegamesListed();
}

void TForm1::noteSavegamesListed() {
    if (watch_ != nullptr) {
        watch_->noteSavegames();
    }
}

} // namespace keldrun
