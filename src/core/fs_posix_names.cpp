// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs_posix_names.h"

#include "names.h"
#include "text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

std::vector<std::string> EntriesLike(const std::string& folder, const std::string& leaf) {
    std::vector<std::string> variants;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return variants;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && EqualsIgnoringAsciiCase(name, leaf)) {
            variants.push_back(folder + entry->d_name);
        }
    }
    ::closedir(dir);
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
        ::unlink(variant.c_str());
    }
}

} // namespace core::posix
