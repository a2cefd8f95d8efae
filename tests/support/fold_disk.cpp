// SPDX-License-Identifier: GPL-3.0-or-later
// A disk as players' USB sticks and Windows disks are, for tests: it shows a folder of the real
// disk, but names fold A-Z case (case kept, one entry per name in any case, as FAT, exFAT and
// NTFS do), and it can refuse what such disks refuse.
//
// Usage: fold_disk [--no-link] [--no-noreplace] BACKING MOUNTPOINT   (stays in the foreground)
//   --no-link       link() fails with EPERM, as on FAT
//   --no-noreplace  rename with RENAME_NOREPLACE fails with EINVAL, as on older FUSE disks
// Inode numbers are the FUSE layer's own, one per name: two spellings of one file may show two
// numbers, as on some FUSE disks.
#define FUSE_USE_VERSION 35
#include <fuse3/fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::string backing;
bool noLink = false;
bool noNoReplace = false;

bool SameFolded(const char* a, const char* b) {
    return ::strcasecmp(a, b) == 0; // the C locale: A-Z only
}

// The entry of `folder` (a real path ending in '/') named `leaf` in any case: the exact name
// first; empty when there is none.
std::string Match(const std::string& folder, const std::string& leaf) {
    struct stat st {};
    if (::lstat((folder + leaf).c_str(), &st) == 0) {
        return leaf;
    }
    std::string found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (SameFolded(entry->d_name, leaf.c_str())) {
                found = entry->d_name;
                break;
            }
        }
        ::closedir(dir);
    }
    return found;
}

// The real path of a path of the disk: every component in the case it has; the last one as
// given when no entry has it in any case (a name about to be made).
std::string Real(const char* path) {
    std::string real = backing;
    std::string rest = path;
    std::size_t start = 0;
    while (start < rest.size()) {
        while (start < rest.size() && rest[start] == '/') {
            ++start;
        }
        if (start >= rest.size()) {
            break;
        }
        const std::size_t end = rest.find('/', start);
        const std::string leaf = rest.substr(start, end == std::string::npos ? end : end - start);
        const std::string found = Match(real, leaf);
        real += found.empty() ? leaf : found;
        if (end == std::string::npos) {
            break;
        }
        real += '/';
        start = end;
    }
    return real;
}

int Result(int result) {
    return result < 0 ? -errno : 0;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi != nullptr) {
        return Result(::fstat(static_cast<int>(fi->fh), st));
    }
    return Result(::lstat(Real(path).c_str(), st));
}

int ReadLink(const char* path, char* buffer, size_t size) {
    const ssize_t n = ::readlink(Real(path).c_str(), buffer, size - 1);
    if (n < 0) {
        return -errno;
    }
    buffer[n] = '\0';
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    DIR* dir = ::opendir(Real(path).c_str());
    if (dir == nullptr) {
        return -errno;
    }
    while (const dirent* entry = ::readdir(dir)) {
        fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    ::closedir(dir);
    return 0;
}

int MakeDir(const char* path, mode_t mode) {
    return Result(::mkdir(Real(path).c_str(), mode));
}

int Unlink(const char* path) {
    return Result(::unlink(Real(path).c_str()));
}

int RemoveDir(const char* path) {
    return Result(::rmdir(Real(path).c_str()));
}

int SymLink(const char* to, const char* path) {
    return Result(::symlink(to, Real(path).c_str()));
}

// A rename onto a name held in another case replaces that entry, which keeps its spelling; a
// rename of an entry to another spelling of its own name gives it that spelling.
int Rename(const char* from, const char* to, unsigned int flags) {
    if (flags != 0 && (noNoReplace || flags != RENAME_NOREPLACE)) {
        return -EINVAL;
    }
    const std::string source = Real(from);
    std::string target = Real(to);
    if (target == source) {
        const std::string given(to);
        target = source.substr(0, source.rfind('/') + 1) + given.substr(given.rfind('/') + 1);
        if (target == source) {
            return 0;
        }
        return Result(::rename(source.c_str(), target.c_str()));
    }
    return Result(::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), flags));
}

int Link(const char* from, const char* to) {
    if (noLink) {
        return -EPERM;
    }
    return Result(::link(Real(from).c_str(), Real(to).c_str()));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info*) {
    return Result(::chmod(Real(path).c_str(), mode));
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
    return Result(::lchown(Real(path).c_str(), uid, gid));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi != nullptr) {
        return Result(::ftruncate(static_cast<int>(fi->fh), size));
    }
    return Result(::truncate(Real(path).c_str(), size));
}

int Open(const char* path, fuse_file_info* fi) {
    const int fd = ::open(Real(path).c_str(), fi->flags);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = ::open(Real(path).c_str(), fi->flags, mode);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int StatFs(const char* path, struct statvfs* st) {
    return Result(::statvfs(Real(path).c_str(), st));
}

int Release(const char*, fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int FSync(const char*, int, fuse_file_info* fi) {
    return Result(::fsync(static_cast<int>(fi->fh)));
}

int FSyncDir(const char*, int, fuse_file_info*) {
    return 0;
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* fi) {
    if (fi != nullptr) {
        return Result(::futimens(static_cast<int>(fi->fh), times));
    }
    return Result(::utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// No cache of names in the kernel: a name in one case must never stand for a lookup made in
// another.
void* Init(fuse_conn_info*, fuse_config* config) {
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->attr_timeout = 0;
    config->use_ino = 0;
    config->hard_remove = 1;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--no-link") == 0) {
            noLink = true;
        } else if (std::strcmp(argv[arg], "--no-noreplace") == 0) {
            noNoReplace = true;
        } else {
            break;
        }
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: fold_disk [--no-link] [--no-noreplace] BACKING MOUNTPOINT\n");
        return 2;
    }
    backing = argv[arg];
    if (backing.empty() || backing.back() != '/') {
        backing += '/';
    }
    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readlink = ReadLink;
    ops.mkdir = MakeDir;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.symlink = SymLink;
    ops.rename = Rename;
    ops.link = Link;
    ops.chmod = ChangeMode;
    ops.chown = ChangeOwner;
    ops.truncate = Truncate;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = StatFs;
    ops.release = Release;
    ops.fsync = FSync;
    ops.readdir = ReadDir;
    ops.fsyncdir = FSyncDir;
    ops.init = Init;
    ops.create = Create;
    ops.utimens = SetTimes;
    std::string mountpoint = argv[arg + 1];
    char program[] = "fold_disk";
    char foreground[] = "-f";
    char single[] = "-s";
    char options[] = "-o";
    char name[] = "fsname=fold_disk,default_permissions";
    char* fuseArgs[] = {program, foreground, single, options, name, mountpoint.data(), nullptr};
    return fuse_main(6, fuseArgs, &ops, nullptr);
}
