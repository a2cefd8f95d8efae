// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of the ordinary files of one folder that match a mask, in ascending order without
// regard to case, read again on demand. Every read ends with the change notification, raised
// synchronously before the read returns.
#include <functional>
#include <string>
#include <vector>

namespace toolkit {

class DirectoryListing {
public:
    // Setting the folder or the mask reads the folder again once a folder is set.
    void setFolder(std::string folder);
    void setMask(std::string mask);
    // Unsorted, the names come in the folder's own order: for a caller that sorts them its
    // own way, so that thousands of names are not sorted twice.
    void setSorted(bool sorted) { sorted_ = sorted; }
    // Throws core::FolderReadError when the folder cannot be read (the list is then empty).
    void reread();
    // The names a re-read would give now, without keeping them or raising the notification;
    // throws as a re-read does.
    std::vector<std::string> readNow() const;

    const std::string& folder() const { return folder_; }
    const std::vector<std::string>& items() const { return items_; }
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    // Appends the names to `items`.
    void read(std::vector<std::string>& items) const;

    std::string folder_;
    std::string mask_;
    std::vector<std::string> items_;
    bool sorted_ = true;
    std::function<void()> onChange_;
};

} // namespace toolkit
