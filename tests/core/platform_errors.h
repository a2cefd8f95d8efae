// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The error numbers the platform gives for the failures the tests make for real.
#include <cerrno>

// The attribute bits a test compares: Windows (and wine always) sets the archive bit on a
// file that was written, which says nothing about what the program asked for.
inline constexpr unsigned Compared(unsigned attributes) {
    return attributes & ~0x20u;
}

#ifdef _WIN32
inline constexpr int kNotFound = 2;      // ERROR_FILE_NOT_FOUND
inline constexpr int kFolderMissing = 3; // ERROR_PATH_NOT_FOUND
inline constexpr int kAccessDenied = 5;  // ERROR_ACCESS_DENIED
inline constexpr int kIsAFolder = 5;     // a folder opened as a file
#else
inline constexpr int kNotFound = ENOENT;
inline constexpr int kFolderMissing = ENOENT;
inline constexpr int kAccessDenied = EACCES;
inline constexpr int kIsAFolder = EISDIR;
#endif
