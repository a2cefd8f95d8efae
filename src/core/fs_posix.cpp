// File access on POSIX systems. Names are matched without regard to A-Z case, as on the
// platform the game runs on, so "SAVEGAME.0" and "savegame.0" name one file.
#include "fs.h"

#include "names.h"
#include "text.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <optional>

namespace core {
namespace {

// The native path of an ANSI path, or nothing when the name cannot be one: '?' stands for a
// character that was lost in conversion, so such a name could reach a different file.
std::optional<std::string> NativePath(const std::string& ansi) {
    if (ansi.find('?') != std::string::npos || ansi.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return Utf8FromAnsi(ansi);
}

bool Exists(const std::string& native) {
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0;
}

// Where the last component exists only in another A-Z case, the path of that variant.
std::string ResolveCase(const std::string& native) {
    if (native.empty() || Exists(native)) {
        return native;
    }
    std::string trimmed = native;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto cut = trimmed.rfind('/');
    const std::string parent = cut == std::string::npos ? "." : trimmed.substr(0, cut + 1);
    const std::string leaf = cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
    DIR* dir = ::opendir(parent.c_str());
    if (dir == nullptr) {
        return native;
    }
    std::string found = native;
    while (const dirent* entry = ::readdir(dir)) {
        if (EqualsIgnoringAsciiCase(entry->d_name, leaf)) {
            found = (cut == std::string::npos ? std::string{} : parent) + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::optional<struct stat> StatOf(const std::string& ansi) {
    const auto native = NativePath(ansi);
    struct stat st {};
    if (!native || ::stat(ResolveCase(*native).c_str(), &st) != 0) {
        return std::nullopt;
    }
    return st;
}

class PosixFileSystem final : public FileSystem {
public:
    bool IsFolder(const std::string& path) override {
        const auto st = StatOf(path);
        return st && S_ISDIR(st->st_mode);
    }

    bool IsFile(const std::string& path) override {
        const auto st = StatOf(path);
        return st && S_ISREG(st->st_mode);
    }

    int CreateFolder(const std::string& path) override {
        const auto native = NativePath(path);
        if (!native) {
            return EINVAL;
        }
        return ::mkdir(native->c_str(), 0777) == 0 ? 0 : errno;
    }

    FolderListing ListFiles(const std::string& folder) override {
        FolderListing listing;
        const auto native = NativePath(folder);
        if (!native) {
            listing.error = EINVAL;
            return listing;
        }
        std::string base = ResolveCase(*native);
        if (base.empty() || base.back() != '/') {
            base += '/';
        }
        DIR* dir = ::opendir(base.c_str());
        if (dir == nullptr) {
            listing.error = errno;
            return listing;
        }
        while (const dirent* entry = ::readdir(dir)) {
            // The entry's own type spares a stat per file; links and unknown types need one.
            bool regular = entry->d_type == DT_REG;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                const std::string full = base + entry->d_name;
                regular = ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            }
            if (regular) {
                listing.names.push_back(AnsiFromUtf8(entry->d_name));
            }
        }
        ::closedir(dir);
        return listing;
    }

    std::int64_t FreeBytes(const std::string& path) override {
        const auto native = NativePath(path);
        struct statvfs vfs {};
        if (!native || ::statvfs(ResolveCase(*native).c_str(), &vfs) != 0) {
            return -1;
        }
        const auto bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
        return bytes > static_cast<unsigned long long>(INT64_MAX)
                   ? INT64_MAX
                   : static_cast<std::int64_t>(bytes);
    }
};

} // namespace

std::unique_ptr<FileSystem> MakePlatformFileSystem() {
    return std::make_unique<PosixFileSystem>();
}

std::string ExecutablePath() {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(n));
    return AnsiFromUtf8(buffer);
}

} // namespace core
