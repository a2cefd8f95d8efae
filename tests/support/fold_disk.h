// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disk that folds case (see fold_disk.cpp), mounted for the life of this object over a folder
// of the real disk. Needs root and /dev/fuse; `Skipped()` says why it is not there, and on CI
// (CI set) a test must fail rather than skip.
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef KELDRUN_FOLD_DISK
#error "KELDRUN_FOLD_DISK names the fold_disk program"
#endif

extern char** environ;

// What the disk refuses, as some disks do.
struct FoldRefusals {
    bool links = false;     // link() fails, as on FAT
    bool noReplace = false; // rename with RENAME_NOREPLACE fails with EINVAL
};

class FoldDisk {
public:
    using Refusals = FoldRefusals;

    // Shows `backing` (an existing folder) at `mountpoint` (an empty folder).
    FoldDisk(const std::filesystem::path& backing, const std::filesystem::path& mountpoint,
             FoldRefusals refusals = FoldRefusals())
        : mountpoint_(mountpoint) {
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "a disk that folds case needs root and /dev/fuse";
            return;
        }
        std::vector<std::string> args{KELDRUN_FOLD_DISK};
        if (refusals.links) {
            args.emplace_back("--no-link");
        }
        if (refusals.noReplace) {
            args.emplace_back("--no-noreplace");
        }
        args.push_back(backing.string());
        args.push_back(mountpoint.string());
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            why_ = "fold_disk could not be started";
            pid_ = -1;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Mounted()) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                why_ = "fold_disk ended before it mounted";
                pid_ = -1;
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                why_ = "fold_disk did not mount";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A test that ended early leaves the disk here, lazily if something still holds it.
    ~FoldDisk() {
        if (pid_ <= 0) {
            return;
        }
        if (::umount2(mountpoint_.c_str(), 0) != 0) {
            ::umount2(mountpoint_.c_str(), MNT_DETACH);
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // Empty once the disk is gone and fold_disk has ended; else why not. A test unmounts the
    // disk itself, once nothing of its own holds it, and fails when the disk stays.
    std::string Unmount() {
        if (pid_ <= 0) {
            return {};
        }
        if (::umount2(mountpoint_.c_str(), 0) != 0) {
            return "the disk on " + mountpoint_.string() +
                   " stays mounted: " + std::strerror(errno);
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return Mounted() ? "a disk stays mounted on " + mountpoint_.string() : std::string();
    }

    FoldDisk(const FoldDisk&) = delete;
    FoldDisk& operator=(const FoldDisk&) = delete;

    // Empty when the disk is there; else why not.
    const std::string& Skipped() const { return why_; }
    // On CI the disk must be there: a test that would skip fails instead.
    static bool MustRun() { return std::getenv("CI") != nullptr; }

private:
    bool Mounted() const {
        struct stat here {
        }, parent{};
        return ::stat(mountpoint_.c_str(), &here) == 0 &&
               ::stat(mountpoint_.parent_path().c_str(), &parent) == 0 &&
               here.st_dev != parent.st_dev;
    }

    std::filesystem::path mountpoint_;
    pid_t pid_ = -1;
    std::string why_;
};
