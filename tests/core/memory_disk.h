// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small disk in memory mounted on a folder for one test, made if missing; mounting needs root. A
// test leaves the machine as it found it: it unmounts the disk itself once nothing of its own holds
// it, and fails when the disk stays. A test that ends early unmounts it here, lazily if still held.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

// Whether a disk of its own is mounted on the folder.
inline bool IsMountPoint(const std::filesystem::path& folder) {
    struct stat here {
    }, parent{};
    return ::stat(folder.c_str(), &here) == 0 &&
           ::stat(folder.parent_path().c_str(), &parent) == 0 && here.st_dev != parent.st_dev;
}

class MemoryDisk {
public:
    MemoryDisk(std::filesystem::path where, const std::string& options, unsigned long flags = 0)
        : where_(std::move(where)) {
        std::filesystem::create_directories(where_);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", flags, options.c_str()) == 0;
    }
    ~MemoryDisk() {
        if (mounted_ && ::umount(where_.c_str()) != 0) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    MemoryDisk(const MemoryDisk&) = delete;
    MemoryDisk& operator=(const MemoryDisk&) = delete;

    bool mounted() const { return mounted_; }
    bool makeReadOnly() const {
        return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Empty once the disk is gone from the folder; else why it stays.
    std::string unmount() {
        if (mounted_ && ::umount(where_.c_str()) != 0) {
            return "the disk on " + where_.string() + " stays mounted: " + std::strerror(errno);
        }
        mounted_ = false;
        return IsMountPoint(where_) ? "a disk stays mounted on " + where_.string() : std::string();
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};
