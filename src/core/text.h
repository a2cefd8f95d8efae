// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text inside the program is single-byte Windows-1252 held in std::string. These two
// conversions are the only way in and out of it (the screen and the disk use UTF-8).
#include <string>
#include <string_view>

namespace core {

// Every byte maps to one code point (the five bytes that Windows-1252 leaves unassigned map to
// the C1 controls of the same value), so Utf8FromAnsi never loses anything.
std::string Utf8FromAnsi(std::string_view ansi);

// Code points outside the code page, and malformed UTF-8, become '?'. `lossless` tells whether
// that happened.
std::string AnsiFromUtf8(std::string_view utf8, bool* lossless = nullptr);

// Case folding as the original platform's file names did it: A-Z only.
// Inline: sorts and comparisons of thousands of names call it for every byte.
constexpr char FoldAsciiCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// Ascending order without regard to A-Z case; names equal but for case keep a stable order.
bool LessIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace core
