// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names at the disk on Windows. Only the wide (UTF-16) functions reach every name: the ANSI ones
// turn a character outside the desktop's code page into '?'. A text goes to the disk as the
// bytes it keeps (DiskNameOf, UTF-8) and a name comes back by its UTF-8 bytes (TextOfDiskName),
// so a name read from the disk opens the same file again.
#include "text.h"

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

namespace core {

// The system's name of a text, or nothing when it cannot be one: a lost character, a broken
// mark, kept bytes that are no UTF-8, or a wildcard ('*', '?'), any of which could reach
// another file.
inline std::optional<std::wstring> WideNameOf(std::string_view text) {
    const std::optional<std::string> disk = DiskNameOf(text);
    if (!disk || disk->find_first_of("*?") != std::string::npos || disk->size() > INT_MAX) {
        return std::nullopt;
    }
    if (disk->empty()) {
        return std::wstring(); // the system says what an empty path is
    }
    const int size = static_cast<int>(disk->size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, disk->data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, disk->data(), size, wide.data(),
                              length) != length) {
        return std::nullopt;
    }
    return wide;
}

// The text of a name the system gave, or nothing for one that holds an unpaired surrogate:
// UTF-8 cannot carry it, so no text could reach that entry again.
inline std::optional<std::string> TextOfWideName(std::wstring_view wide) {
    if (wide.size() > INT_MAX) {
        return std::nullopt;
    }
    if (wide.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size,
                                             nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::nullopt;
    }
    std::string disk(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, disk.data(), length,
                              nullptr, nullptr) != length) {
        return std::nullopt;
    }
    return TextOfDiskName(disk);
}

} // namespace core
