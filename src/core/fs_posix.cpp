// SPDX-License-Identifier: GPL-3.0-or-later
// File access on POSIX systems. Names are matched without regard to A-Z case, as on the
// platform the game runs on, so "SAVEGAME.0" and "savegame.0" name one file.
#include "fs.h"
#include "fs_posix_names.h"

#include "names.h"
#include "text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace core {
namespace {

using namespace posix;

int ErrorOf(int result) {
    return result == 0 ? 0 : errno;
}

int Descriptor(FileHandle file) {
    return static_cast<int>(file);
}

// Repeats a read or write until `count` bytes moved, an error, or a call that moves nothing.
template <typename Move> Transfer Repeat(std::size_t count, Move move) {
    Transfer done;
    while (done.bytes < count) {
        const ssize_t n = move(done.bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            done.error = errno;
        }
        if (n <= 0) {
            break;
        }
        done.bytes += static_cast<std::size_t>(n);
    }
    return done;
}

using Look = int (*)(const char*, struct stat*);

// 0 with the status of an entry by `look` (stat or lstat) and its name on disk, or the error
// number. The name as given is looked at first: another A-Z case is sought only when nothing
// answers to it, so that a name already in its own case costs one call.
int LookOnDisk(const std::string& ansi, std::string& native, struct stat& st, Look look) {
    const auto given = NativePath(ansi);
    if (!given) {
        return EINVAL;
    }
    native = *given;
    if (look(native.c_str(), &st) == 0) {
        return 0;
    }
    const int error = errno;
    std::string resolved = ResolveCase(native);
    if (resolved == native) {
        return error;
    }
    native = std::move(resolved);
    return ErrorOf(look(native.c_str(), &st));
}

// 0 with the status of an entry and its name on disk, or the error number.
int StatusOf(const std::string& ansi, std::string& native, struct stat& st) {
    return LookOnDisk(ansi, native, st, ::stat);
}

std::optional<struct stat> StatOf(const std::string& ansi) {
    std::string native;
    struct stat st {};
    return StatusOf(ansi, native, st) == 0 ? std::optional(st) : std::nullopt;
}

// Why an entry may not be opened: only ordinary files are (a folder opens on Linux but not on
// Windows; a pipe or device could block), and one without its owner's write permission is
// read-only for everyone, root included, as on the game's platform. A link reaches here only
// for writing, and is refused: the file it points to may lie anywhere.
int RefusedOpen(const struct stat& st, OpenMode mode) {
    if (S_ISLNK(st.st_mode)) {
        return ELOOP;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    if (mode == OpenMode::ReadWrite && (st.st_mode & S_IWUSR) == 0) {
        return EACCES;
    }
    return 0;
}

// The start of the file `name` of the open folder `dir`. A name just listed has its own case
// on disk and was an ordinary file then: it is opened at once, without blocking, and refused on
// what was opened unless it still is one, before a byte is read.
FileStart ReadStartAt(int dir, const std::string& name, std::span<unsigned char> buffer) {
    FileStart start;
    const auto native = NativePath(name);
    if (!native || native->find('/') != std::string::npos) {
        start.error = EINVAL;
        return start;
    }
    const int fd = ::openat(dir, native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        start.error = errno;
        return start;
    }
    struct stat st {};
    start.error = ::fstat(fd, &st) == 0 ? RefusedOpen(st, OpenMode::Read) : errno;
    if (start.error == 0) {
        start.opened = true;
        const Transfer read = Repeat(buffer.size(), [&](std::size_t done) {
            return ::read(fd, buffer.data() + done, buffer.size() - done);
        });
        start.bytes = read.bytes;
        start.error = read.error;
        start.size = st.st_size;
    }
    if (::close(fd) != 0 && start.error == 0) {
        start.error = errno;
    }
    return start;
}

// Whether a refused link means the disk has no links at all, rather than a fault.
bool LinksUnsupported(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

int MakeFolder(const std::string& path, mode_t mode) {
    const auto native = NativePath(path);
    if (!native) {
        return EINVAL;
    }
    // Never a second folder beside one that differs only in case.
    const std::string folder = ResolveFolder(*native);
    if (!VariantsOfResolved(folder).empty()) {
        return EEXIST;
    }
    return NoteNameChanged(ErrorOf(::mkdir(folder.c_str(), mode)), {}, folder);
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

    int CreateFolder(const std::string& path) override { return MakeFolder(path, 0777); }

    int CreatePrivateFolder(const std::string& path) override { return MakeFolder(path, 0700); }

    std::vector<std::string> CaseVariants(const std::string& path) override {
        std::vector<std::string> variants;
        if (const auto native = NativePath(path)) {
            for (const auto& variant : VariantsOf(*native)) {
                variants.push_back(TextOfDiskName(variant));
            }
        }
        return variants;
    }

    int Stamp(const std::string& path, FileStamp& stamp) override {
        std::string native;
        struct stat st {};
        if (const int error = StatusOf(path, native, st); error != 0) {
            return error;
        }
        if (!S_ISREG(st.st_mode)) {
            return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        }
        stamp.size = st.st_size;
        stamp.modified =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        stamp.volume = st.st_dev;
        stamp.identity = st.st_ino;
        stamp.changed =
            static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
        stamp.links = static_cast<std::uint32_t>(st.st_nlink);
        return 0;
    }

    int HardLink(const std::string& existing, const std::string& link) override {
        const auto source = OnDisk(existing);
        const auto target = NativePath(link);
        if (!source || !target) {
            return EINVAL;
        }
        const std::string resolved = ResolveFolder(*target);
        if (!VariantsOfResolved(resolved).empty()) {
            return EEXIST;
        }
        return NoteNameChanged(ErrorOf(::link(source->c_str(), resolved.c_str())), {}, resolved);
    }

    int DeleteFolder(const std::string& path) override {
        const auto native = OnDisk(path);
        return native ? NoteNameChanged(ErrorOf(::rmdir(native->c_str())), *native, {}) : EINVAL;
    }

    EntryKind KindOf(const std::string& path) override {
        const auto native = NativePath(path);
        struct stat st {};
        if (!native || ::lstat(ResolveFolder(*native).c_str(), &st) != 0) {
            return EntryKind::None;
        }
        if (S_ISLNK(st.st_mode)) {
            return EntryKind::Link;
        }
        if (S_ISDIR(st.st_mode)) {
            return EntryKind::Folder;
        }
        return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
    }

    int ReadLink(const std::string& path, std::string& target) override {
        const auto native = NativePath(path);
        if (!native) {
            return EINVAL;
        }
        std::string buffer(PATH_MAX, '\0');
        const ssize_t length =
            ::readlink(ResolveFolder(*native).c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) >= buffer.size()) {
            return ENAMETOOLONG;
        }
        target.assign(buffer.data(), static_cast<std::size_t>(length));
        return 0;
    }

    int SyncFolder(const std::string& folder) override {
        const auto native = OnDisk(folder);
        if (!native) {
            return EINVAL;
        }
        const int fd = ::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        const int error = ErrorOf(::fsync(fd));
        ::close(fd);
        return error;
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
            const std::string_view name = entry->d_name;
            if (regular) {
                listing.names.push_back(TextOfDiskName(name));
            } else if (name != "." && name != "..") {
                ++listing.others;
            }
        }
        ::closedir(dir);
        return listing;
    }

    std::int64_t FreeBytes(const std::string& path) override {
        const auto native = OnDisk(path);
        struct statvfs vfs {};
        if (!native || ::statvfs(native->c_str(), &vfs) != 0) {
            return -1;
        }
        const auto bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
        return bytes > static_cast<unsigned long long>(INT64_MAX)
                   ? INT64_MAX
                   : static_cast<std::int64_t>(bytes);
    }

    int Open(const std::string& path, OpenMode mode, FileHandle& file) override {
        file = kNoFile;
        // Checked before the open, which could block on a pipe or wake a device; a link is
        // followed only for reading, so nothing is ever written through one.
        std::string native;
        struct stat st {};
        if (const int error =
                LookOnDisk(path, native, st, mode == OpenMode::Read ? Look{::stat} : Look{::lstat});
            error != 0) {
            return error;
        }
        if (const int error = RefusedOpen(st, mode); error != 0) {
            return error;
        }
        // Without blocking, and checked again on what was opened: the entry may have been
        // swapped for another since.
        int flags = (mode == OpenMode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
        if (mode == OpenMode::ReadWrite) {
            flags |= O_NOFOLLOW;
        }
        const int fd = ::open(native.c_str(), flags);
        if (fd < 0) {
            return errno;
        }
        int error = ::fstat(fd, &st) == 0 ? RefusedOpen(st, mode) : errno;
        if (error == 0) {
            const int status = ::fcntl(fd, F_GETFL);
            error = status < 0 ? errno : ErrorOf(::fcntl(fd, F_SETFL, status & ~O_NONBLOCK));
        }
        if (error != 0) {
            ::close(fd);
            return error;
        }
        file = fd;
        return 0;
    }

    void ReadStarts(const std::string& folder, const std::vector<std::string>& names,
                    std::span<unsigned char> buffer,
                    const std::function<bool(std::size_t, const FileStart&)>& each) override {
        const auto native = OnDisk(folder);
        const int dir = native ? ::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (dir < 0) {
            FileSystem::ReadStarts(folder, names, buffer, each); // says why for each file
            return;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            FileStart start = ReadStartAt(dir, names[i], buffer);
            if (start.error == ENOENT) {
                start = ReadStart(folder + names[i], buffer); // in another case, maybe
            }
            if (!each(i, start)) {
                break;
            }
        }
        ::close(dir);
    }

    int CreateNew(const std::string& path, FileHandle& file) override {
        file = kNoFile;
        const auto native = NativePath(path);
        if (!native) {
            return EINVAL;
        }
        const std::string target = ResolveFolder(*native);
        if (!VariantsOfResolved(target).empty()) {
            return EEXIST;
        }
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            return NoteNameChanged(errno, {}, target);
        }
        file = fd;
        return NoteNameChanged(0, {}, target);
    }

    Transfer Read(FileHandle file, void* buffer, std::size_t count) override {
        auto* bytes = static_cast<char*>(buffer);
        return Repeat(count, [&](std::size_t done) {
            return ::read(Descriptor(file), bytes + done, count - done);
        });
    }

    Transfer Write(FileHandle file, const void* buffer, std::size_t count) override {
        const auto* bytes = static_cast<const char*>(buffer);
        return Repeat(count, [&](std::size_t done) {
            return ::write(Descriptor(file), bytes + done, count - done);
        });
    }

    int Seek(FileHandle file, std::int64_t offset) override {
        return ::lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
    }

    int Size(FileHandle file, std::int64_t& size) override {
        struct stat st {};
        if (::fstat(Descriptor(file), &st) != 0) {
            return errno;
        }
        size = st.st_size;
        return 0;
    }

    int Flush(FileHandle file) override { return ErrorOf(::fsync(Descriptor(file))); }

    int Close(FileHandle file) override { return ErrorOf(::close(Descriptor(file))); }

    int Delete(const std::string& path) override {
        const auto native = OnDisk(path);
        if (!native) {
            return EINVAL;
        }
        // A read-only file is not deleted, as on the game's platform (root would delete it).
        struct stat st {};
        if (::lstat(native->c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
            (st.st_mode & S_IWUSR) == 0) {
            return EACCES;
        }
        return NoteNameChanged(ErrorOf(::unlink(native->c_str())), *native, {});
    }

    int RenameNoReplace(const std::string& from, const std::string& to) override {
        const auto source = OnDisk(from);
        auto target = NativePath(to);
        if (!source || !target) {
            return EINVAL;
        }
        target = ResolveFolder(*target);
        // A name taken in another A-Z case is taken, unless it is the file itself.
        const std::string taken = ResolveCase(*target);
        struct stat sourceStat {
        }, takenStat{};
        if (::lstat(source->c_str(), &sourceStat) != 0) {
            return errno;
        }
        if (::lstat(taken.c_str(), &takenStat) == 0) {
            const bool itself =
                takenStat.st_dev == sourceStat.st_dev && takenStat.st_ino == sourceStat.st_ino;
            if (!itself) {
                return EEXIST;
            }
            if (taken == *target) {
                return 0; // already its name
            }
        }
        if (::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) ==
            0) {
            return NoteNameChanged(0, *source, *target);
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
        // File systems without the flag: a new link never replaces anything either.
        if (::link(source->c_str(), target->c_str()) == 0) {
            NoteNameChanged(0, {}, *target);
            return NoteNameChanged(ErrorOf(::unlink(source->c_str())), *source, {});
        }
        if (!LinksUnsupported(errno) && !(errno == EPERM && S_ISDIR(sourceStat.st_mode))) {
            return errno;
        }
        // Nor links (a FAT disk, some shares; and no folder ever has a second name): the name
        // is looked at in every case just before a plain rename, which is all such a disk
        // offers.
        if (!VariantsOfResolved(*target).empty() || Exists(*target)) {
            return EEXIST;
        }
        return NoteNameChanged(ErrorOf(::rename(source->c_str(), target->c_str())), *source,
                               *target);
    }

    int Replace(const std::string& from, const std::string& to) override {
        const auto source = OnDisk(from);
        auto target = NativePath(to);
        if (!source || !target) {
            return EINVAL;
        }
        target = ResolveFolder(*target);
        // The name in any A-Z case is one file: all its variants give way to the new one, and
        // a read-only one resists, as on the game's platform.
        const auto variants = VariantsOfResolved(*target);
        for (const auto& variant : variants) {
            struct stat st {};
            if (::lstat(variant.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
                return EACCES;
            }
        }
        if (::rename(source->c_str(), target->c_str()) != 0) {
            return NoteNameChanged(errno, {}, {});
        }
        NoteNameChanged(0, *source, *target);
        RemoveOtherVariants(*target, variants);
        return 0;
    }

    int ReplaceExact(const std::string& from, const std::string& to) override {
        const auto source = OnDisk(from);
        auto target = NativePath(to);
        if (!source || !target) {
            return EINVAL;
        }
        target = ResolveFolder(*target);
        struct stat st {};
        if (::lstat(target->c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
            return EACCES;
        }
        return NoteNameChanged(ErrorOf(::rename(source->c_str(), target->c_str())), *source,
                               *target);
    }

    void HoldListing(const std::string& folder) override {
        std::string native = OnDisk(folder).value_or(std::string());
        while (native.size() > 1 && native.back() == '/') {
            native.pop_back();
        }
        HoldFolder(native.empty() ? native : native + '/');
    }

    void ReleaseListing() override { ReleaseFolder(); }

    int SetModified(const std::string& path, std::int64_t modified) override {
        const auto native = OnDisk(path);
        if (!native) {
            return EINVAL;
        }
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(modified / 1'000'000'000),
                                    static_cast<long>(modified % 1'000'000'000)}};
        return ErrorOf(::utimensat(AT_FDCWD, native->c_str(), times, AT_SYMLINK_NOFOLLOW));
    }

    int GetAttributes(const std::string& path, unsigned& attributes) override {
        std::string native;
        struct stat st {};
        if (const int error = StatusOf(path, native, st); error != 0) {
            return error;
        }
        attributes = (st.st_mode & S_IWUSR) == 0 ? kAttributeReadOnly : 0;
        return 0;
    }

    int SetAttributes(const std::string& path, unsigned attributes) override {
        std::string native;
        struct stat st {};
        if (const int error = StatusOf(path, native, st); error != 0) {
            return error;
        }
        constexpr mode_t anyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
        const mode_t mode = (attributes & kAttributeReadOnly) != 0 ? (st.st_mode & ~anyWrite)
                                                                   : (st.st_mode | S_IWUSR);
        return ErrorOf(::chmod(native.c_str(), mode & 07777));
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
    return TextOfDiskName(buffer);
}

} // namespace core
