// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs_posix_names.h"

#include "names.h"
#include "text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

namespace core::posix {

std::optional<std::string> NativePath(const std::string& text) {
    return DiskNameOf(text);
}

bool Exists(const std::string& native) {
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0;
}

std::pair<std::string, std::string> SplitLast(const std::string& native) {
    std::string trimmed = native;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto cut = trimmed.rfind('/');
    if (cut == std::string::npos) {
        return {std::string{}, trimmed};
    }
    return {trimmed.substr(0, cut + 1), trimmed.substr(cut + 1)};
}

std::string ResolveCase(const std::string& native);

namespace {

// Reads `folder` whole, handing each name (not "." or "..") to `each`; false when it cannot be
// opened.
template <typename Each> bool ReadFolder(const std::string& folder, Each each) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            each(name);
        }
    }
    ::closedir(dir);
    return true;
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAsciiCase);
    return folded;
}

// The listing of the held folder, by name folded to one A-Z case. It stands for the folder as
// long as the folder's identity and times are what they were when it was read, or when this
// program last changed it; anything else changing the folder changes its times.
struct Held {
    std::string folder;
    int holds = 1; // a run inside a command that holds the same folder
    bool listed = false;
    struct stat seen {};
    std::unordered_map<std::string, std::vector<std::string>> names;
};
std::optional<Held> held;

bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The held listing, read again when the folder changed otherwise; nothing when it cannot be.
const Held* Current() {
    struct stat now {};
    if (::stat(held->folder.c_str(), &now) != 0) {
        return nullptr;
    }
    if (held->listed && SameState(now, held->seen)) {
        return &*held;
    }
    // Its state is taken first: a change made while it is read is read again next time.
    held->seen = now;
    held->names.clear();
    held->listed = ReadFolder(
        held->folder, [](std::string_view name) { held->names[Folded(name)].emplace_back(name); });
    return held->listed ? &*held : nullptr;
}

} // namespace

void HoldFolder(const std::string& native) {
    if (held && held->folder == native) {
        ++held->holds;
    } else {
        held.emplace();
        held->folder = native;
    }
}

void ReleaseFolder() {
    if (held && --held->holds == 0) {
        held.reset();
    }
}

int NoteNameChanged(int error, const std::string& gone, const std::string& added) {
    if (!held || !held->listed) {
        return error;
    }
    if (error != 0) {
        held->listed = false; // what a failed change left is read again
        return error;
    }
    bool ours = false;
    if (const auto [folder, leaf] = SplitLast(gone); !gone.empty() && folder == held->folder) {
        auto& names = held->names[Folded(leaf)];
        names.erase(std::remove(names.begin(), names.end(), leaf), names.end());
        ours = true;
    }
    if (const auto [folder, leaf] = SplitLast(added); !added.empty() && folder == held->folder) {
        auto& names = held->names[Folded(leaf)];
        if (std::find(names.begin(), names.end(), leaf) == names.end()) {
            names.push_back(leaf);
        }
        ours = true;
    }
    if (ours && ::stat(held->folder.c_str(), &held->seen) != 0) {
        held->listed = false;
    }
    return 0;
}

std::vector<std::string> EntriesLike(const std::string& folder, const std::string& leaf) {
    std::vector<std::string> variants;
    if (held && folder == held->folder) {
        if (const Held* listing = Current()) {
            if (const auto found = listing->names.find(Folded(leaf));
                found != listing->names.end()) {
                for (const auto& name : found->second) {
                    variants.push_back(folder + name);
                }
            }
            return variants;
        }
    }
    ReadFolder(folder, [&](std::string_view name) {
        if (EqualsIgnoringAsciiCase(name, leaf)) {
            variants.push_back(folder + std::string(name));
        }
    });
    return variants;
}

std::string ResolveFolder(const std::string& native) {
    const auto [folder, leaf] = SplitLast(native);
    if (folder.empty() || folder == "/") {
        return folder + leaf;
    }
    std::string resolved = ResolveCase(folder);
    if (resolved.back() != '/') {
        resolved += '/';
    }
    return resolved + leaf;
}

std::vector<std::string> VariantsOfResolved(const std::string& resolved) {
    const auto [folder, leaf] = SplitLast(resolved);
    auto variants = EntriesLike(folder, leaf);
    const std::string exact = folder + leaf;
    std::stable_partition(variants.begin(), variants.end(),
                          [&](const std::string& v) { return v == exact; });
    return variants;
}

std::vector<std::string> VariantsOf(const std::string& native) {
    return VariantsOfResolved(ResolveFolder(native));
}

std::string ResolveCase(const std::string& native) {
    if (native.empty() || Exists(native)) {
        return native;
    }
    const std::string resolved = ResolveFolder(native);
    const auto variants = VariantsOfResolved(resolved);
    return variants.empty() ? resolved : variants.front();
}

std::optional<std::string> OnDisk(const std::string& ansi) {
    const auto native = NativePath(ansi);
    if (!native) {
        return std::nullopt;
    }
    return ResolveCase(*native);
}

void RemoveOtherVariants(const std::string& target, const std::vector<std::string>& before) {
    if (before.empty() || (before.size() == 1 && before.front() == target)) {
        return;
    }
    struct stat placed {};
    if (::lstat(target.c_str(), &placed) != 0) {
        return; // cannot tell what is the file just placed: nothing is removed
    }
    const auto now = VariantsOfResolved(target);
    if (std::find(now.begin(), now.end(), target) == now.end()) {
        return; // listed under another spelling alone: the folder folds case
    }
    for (const auto& variant : before) {
        struct stat st {};
        if (variant == target || std::find(now.begin(), now.end(), variant) == now.end() ||
            ::lstat(variant.c_str(), &st) != 0 ||
            (st.st_dev == placed.st_dev && st.st_ino == placed.st_ino)) {
            continue;
        }
        NoteNameChanged(::unlink(variant.c_str()) == 0 ? 0 : errno, variant, {});
    }
}

} // namespace core::posix
