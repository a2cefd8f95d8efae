// SPDX-License-Identifier: GPL-3.0-or-later
// The lists follow the disk: both folders are watched, and a change made outside the program
// (the game, a file manager, a copy) shows in its panel within half a second, never in the
// middle of a command.
#include "tform1.h"

#include "core/folder_watch.h"
#include "core/fs.h"
#include "core/names.h"
#include "toolkit/error_report.h"
#include "toolkit/qtext.h"
#include "window_texts.h"
#include "windows/tform4.h"

#include <QApplication>
#include <QTimer>
#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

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

// What wakes the window's loop when a watch has something to tell: a descriptor turned
// readable, or a handle signalled.
#ifdef Q_OS_WIN
using Notifier = QWinEventNotifier;
Notifier* MakeNotifier(core::FolderWatch::Waitable handle, QObject* parent) {
    return new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(handle), parent);
}
#else
using Notifier = QSocketNotifier;
Notifier* MakeNotifier(core::FolderWatch::Waitable handle, QObject* parent) {
    return new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, parent);
}
#endif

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

} // namespace

void TForm1::KeepingPlace(toolkit::StringGrid& grid,
                          const std::function<std::string(int)>& fileOfRow,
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

class TForm1::FolderWatch : public QObject {
public:
    explicit FolderWatch(TForm1& form) : QObject(&form), form_(form), settle_(new QTimer(this)) {
        settle_->setObjectName(QStringLiteral("FolderWatchDelay"));
        settle_->setSingleShot(true);
        settle_->setInterval(kSettleMilliseconds);
        connect(settle_, &QTimer::timeout, this, [this] { look(); });
        keepWatching();
        game_.owed = archives_.owed = false; // the panels are read at activation
    }
    // The notifiers, children, would otherwise outlive the descriptors they wait on.
    ~FolderWatch() override {
        stop(game_);
        stop(archives_);
    }

    // A save over a savegame in place changes no name in the game folder: the folder's watch
    // tells writes too, and the stamps tell whether the table shows the files as they are.
    void noteSavegames() {
        savegamesSeen_ =
            Seen(form_.Program.ProgramFolder, SavegamesAmong(form_.FileListBox1.items()));
    }

private:
    // A folder's watch, by the disk's own name of the folder, and what wakes the window's loop
    // when it tells a change.
    struct Folder {
        core::FolderWatch watch;
        Notifier* notifier = nullptr;
        bool owed = false; // its panel is owed a look
    };

    // Watches the folder at `path` anew; false when it cannot be (missing, or the system's
    // limit of watches reached): the lists then follow the program's own commands only.
    bool watch(Folder& folder, const std::string& path) {
        stop(folder);
        if (!core::Fs().IsFolder(path) || folder.watch.Watch(path) != 0) {
            return false;
        }
        folder.notifier = MakeNotifier(folder.watch.Handle(), this);
        connect(folder.notifier, &Notifier::activated, this, [this, &folder] { told(folder); });
        return true;
    }

    // Called from the notifier's own signal too: it goes later, silenced first.
    void stop(Folder& folder) {
        if (folder.notifier != nullptr) {
            folder.notifier->setEnabled(false);
            folder.notifier->deleteLater();
            folder.notifier = nullptr;
        }
        folder.watch.Stop();
    }

    void told(Folder& folder) {
        if (folder.watch.Take()) {
            folder.owed = true;
            if (!settle_->isActive()) {
                settle_->start(); // a burst is looked at once, from its first change
            }
        }
        if (!folder.watch.Watching()) {
            stop(folder); // the folder went: watched again once it is back
        }
    }

    // In the middle of a command (a box open, a copy yielding, the wait for the game, the
    // reindex window), the panels are what the command reads and fills: the look waits for
    // its end.
    bool busy() const {
        return form_.Program.CopyRunning || toolkit::HandlerRunning() ||
               QApplication::activeModalWidget() != nullptr ||
               (form_.reindex_ != nullptr && form_.reindex_->isVisible());
    }

    void look() {
        if (busy()) {
            settle_->start(); // again once the command has ended
            return;
        }
        keepWatching();
        if (std::exchange(game_.owed, false)) {
            toolkit::RunGuarded([this] { followSavegames(); });
        }
        if (std::exchange(archives_.owed, false)) {
            toolkit::RunGuarded([this] { followArchives(); });
        }
    }

    // A deleted folder's watch may not end while something holds the folder open, and the
    // program's lock holds the archive folder. The archive folder is made and deleted in the
    // game folder: each change there takes it again, and its panel is owed a look.
    void keepWatching() {
        if (!game_.watch.Watching() && watch(game_, form_.Program.ProgramFolder)) {
            game_.owed = true;
        }
        if (archives_.watch.Watching() && !game_.owed) {
            return;
        }
        if (watch(archives_, form_.Program.ArchiveFolder)) {
            archives_.owed = true;
        }
    }

    // A missing folder is waited for: its panel shows it again once it is back.
    void followSavegames() {
        if (!core::Fs().IsFolder(form_.Program.ProgramFolder) ||
            Seen(form_.Program.ProgramFolder, SavegamesAmong(form_.FileListBox1.readNow())) ==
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
        if (!core::Fs().IsFolder(form_.Program.ArchiveFolder)) {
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
    QTimer* settle_;
    Folder game_;
    Folder archives_;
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
