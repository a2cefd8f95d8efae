// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text inside the program is single-byte Windows-1252 held in std::string. These two
// conversions are the only way in and out of it (the screen and the disk use UTF-8).
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Every byte maps to one code point (the five bytes that Windows-1252 leaves unassigned map to
// the C1 controls of the same value), so Utf8FromAnsi never loses anything.
std::string Utf8FromAnsi(std::string_view ansi);

// Code points outside the code page, and malformed UTF-8, become '?'. `lossless` tells whether
// that happened.
std::string AnsiFromUtf8(std::string_view utf8, bool* lossless = nullptr);

// Names on disk. A name the program makes is Windows-1252 text; a name read from the disk is
// held by its bytes, so that every command reaches exactly that file again, whatever its
// encoding. A byte that the text cannot stand for (one of a name that is not UTF-8, or of a
// character outside the code page) is kept in the text as kRawByteMark followed by the byte
// itself; so is a '?' of the disk, since a bare '?' in text stands for a lost character. No name
// on disk holds the mark (NUL), and a scene name ends at its first NUL.
inline constexpr char kRawByteMark = '\0';

// The text of a name as the disk spells it (UTF-8 on Linux, or any bytes but NUL).
std::string TextOfDiskName(std::string_view disk);
// The disk's bytes of a text, or nothing when it cannot be one: a bare '?' (a character lost on
// the way in, which could name another file) or a NUL that is not a mark.
std::optional<std::string> DiskNameOf(std::string_view text);
// True when every NUL of `text` is a mark followed by a byte it may keep.
bool MarksAreWhole(std::string_view text);
// The text as shown on screen and on paper: plain Windows-1252, one byte per character. Kept
// bytes read as UTF-8 where they are (a character outside the code page becomes '?'), else as
// Windows-1252, which is what old archives and copies from Windows disks hold.
std::string ForTheEye(std::string_view text);

// Case folding as the original platform's file names did it: A-Z only.
// Inline: sorts and comparisons of thousands of names call it for every byte.
constexpr char FoldAsciiCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// Ascending order without regard to A-Z case; names equal but for case keep a stable order.
bool LessIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace core
