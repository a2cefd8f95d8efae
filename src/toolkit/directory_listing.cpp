// SPDX-License-Identifier: GPL-3.0-or-later
#include "directory_listing.h"

#include "core/errors.h"
#include "core/fs.h"
#include "core/names.h"
#include "core/text.h"

#include <algorithm>

namespace toolkit {

// Holds the names of a folder's files that match a mask, and calls a handler after each successful
// reread. Changing the folder or mask goes through reread(), while readNow() uses the same filter
// and order without touching the held list or the handler. The folder is stored with a trailing
// separator.
void DirectoryListing::setFolder(std::string folder) {
    if (!folder.empty() && folder.back() != core::kSeparator) {
        folder += core::kSeparator;
    }
    folder_ = std::move(folder);
    reread();
}

void DirectoryListing::setMask(std::string mask) {
    mask_ = std::move(mask);
    // A mask set before the folder waits for setFolder() to do the first read.
    if (!folder_.empty()) {
        reread();
    }
}

void DirectoryListing::reread() {
    items_.clear(); // its storage serves the new list
    // When this throws, the list stays empty and the handler is not called.
    read(items_);
    if (onChange_) {
        onChange_();
    }
}

std::vector<std::string> DirectoryListing::readNow() const {
    std::vector<std::string> items;
    read(items);
    return items;
}

void DirectoryListing::read(std::vector<std::string>& items) const {
    auto listing = core::Fs().ListFiles(folder_);
    if (listing.error != 0) {
        std::string shown = folder_;
        // Drops the trailing separator for the message, but a bare root keeps its only character.
        if (shown.size() > 1) {
            shown.pop_back();
        }
        throw core::FolderReadError(shown, listing.error);
    }
    for (auto& name : listing.names) {
        // A copy under way or the lock is neither a savegame nor an archive.
        if (core::MatchesMask(name, mask_) && !core::IsProgramWorkFile(name)) {
            items.push_back(std::move(name));
        }
    }
    if (sorted_) {
        std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
            return core::LessIgnoringAsciiCase(a, b);
        });
    }
}

} // namespace toolkit
