// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace core {
namespace {

// Code points of bytes 0x80-0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The table covers only 0x80-0x9F, indexed from 0x80: byte 0x80 gives entry 0, U+20AC. Outside
// that range the byte value is the code point.
char32_t CodePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

// Inverse of CodePointOf. On false, `byte` is left unwritten.
bool ByteOf(char32_t cp, unsigned char& byte) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        byte = static_cast<unsigned char>(cp);
        return true;
    }
    // U+0080-U+009F must go through the table rather than map to themselves: U+0081 is entry 1 and
    // gives byte 0x81, but U+0080 has no entry and is refused.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Three bytes are enough here because callers pass only results of CodePointOf, whose largest
// value is U+2122. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `pos`; returns false on a malformed one (and skips a byte).
bool DecodeUtf8(std::string_view s, std::size_t& pos, char32_t& cp) {
    // Needs `pos` < s.size(); callers test this in their loop conditions.
    const auto lead = static_cast<unsigned char>(s[pos]);
    int extra = 0;
    // Smallest code point that needs this sequence length. It rejects overlong forms: C0 80
    // decodes to 0, below 0x80.
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte without a lead, or a lead of 0xF8 and above.
        ++pos;
        return false;
    }
    if (pos + static_cast<std::size_t>(extra) >= s.size()) {
        ++pos;
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        // Only the lead is skipped, so the byte that broke the sequence is read afresh: C3 41
        // gives one failure, then 'A'.
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The position passes the whole sequence before the value is judged, so an overlong form, a
    // surrogate or a value above U+10FFFF counts as one failure, not one per byte.
    pos += static_cast<std::size_t>(extra) + 1;
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

} // namespace

std::string Utf8FromAnsi(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 4);
    for (char c : ansi) {
        AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string AnsiFromUtf8(std::string_view utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        unsigned char byte = 0;
        // DecodeUtf8 moves `pos` on even when it fails, so the loop ends and each failure adds a
        // single '?'. A '?' already in the input passes as itself and leaves `exact` true.
        if (DecodeUtf8(utf8, pos, cp) && ByteOf(cp, byte)) {
            out += static_cast<char>(byte);
        } else {
            out += '?';
            exact = false;
        }
    }
    if (lossless != nullptr) {
        *lossless = exact;
    }
    return out;
}

namespace {

bool IsValidUtf8(std::string_view s) {
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < s.size()) {
        if (!DecodeUtf8(s, pos, cp)) {
            return false;
        }
    }
    return true;
}

// A byte that the mark may keep: any that a name needs kept as it is.
bool IsKeptByte(char c) {
    return static_cast<unsigned char>(c) >= 0x80 || c == '?';
}

void AppendKept(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        out += kRawByteMark;
        out += c;
    }
}

} // namespace

std::string TextOfDiskName(std::string_view disk) {
    // Most names are plain ASCII: the text is the name itself.
    if (std::all_of(disk.begin(), disk.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '?'; })) {
        return std::string(disk);
    }
    std::string text;
    text.reserve(disk.size());
    // One malformed sequence makes the whole name raw: every byte from 0x80 up is kept singly,
    // even those that form valid UTF-8 elsewhere in it.
    if (!IsValidUtf8(disk)) {
        for (char c : disk) {
            if (IsKeptByte(c)) {
                AppendKept(text, std::string_view(&c, 1));
            } else {
                text += c;
            }
        }
        return text;
    }
    std::size_t pos = 0;
    while (pos < disk.size()) {
        const std::size_t start = pos;
        char32_t cp = 0;
        unsigned char byte = 0;
        // The result can be ignored, since the whole name has just been validated.
        DecodeUtf8(disk, pos, cp);
        // '?' is tested first because ByteOf would accept it. Bytes C3 A9 become the single byte
        // E9, while C5 81 (U+0141) is kept as mark, C5, mark, 81.
        if (cp != U'?' && ByteOf(cp, byte)) {
            text += static_cast<char>(byte);
        } else {
            AppendKept(text, disk.substr(start, pos - start));
        }
    }
    return text;
}

std::optional<std::string> DiskNameOf(std::string_view text) {
    std::string disk;
    disk.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kRawByteMark) {
            if (i + 1 == text.size() || !IsKeptByte(text[i + 1])) {
                return std::nullopt;
            }
            // Steps over the kept byte, so that it is neither encoded as UTF-8 nor refused as a
            // bare '?'.
            disk += text[++i];
        } else if (c == '?') {
            return std::nullopt;
        } else {
            AppendUtf8(disk, CodePointOf(static_cast<unsigned char>(c)));
        }
    }
    return disk;
}

// Applies the same mark test as DiskNameOf, but lets a bare '?' pass.
bool MarksAreWhole(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kRawByteMark) {
            if (i + 1 == text.size() || !IsKeptByte(text[i + 1])) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

std::string ForTheEye(std::string_view text) {
    if (text.find(kRawByteMark) == std::string_view::npos) {
        return std::string(text);
    }
    std::string shown;
    shown.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != kRawByteMark) {
            shown += text[i++];
            continue;
        }
        // Marks stand before single bytes, so a multi-byte character can be decoded only after its
        // neighbouring kept bytes are joined.
        std::string kept; // one run of kept bytes
        while (i + 1 < text.size() && text[i] == kRawByteMark) {
            kept += text[i + 1];
            i += 2;
        }
        if (i + 1 == text.size() && text[i] == kRawByteMark) {
            ++i; // a mark with nothing to keep shows nothing
        }
        // Characters outside the code page show as '?'; bytes that are no UTF-8 (or UTF-8 of
        // letters the code page has, which only a name of another encoding holds) as
        // Windows-1252.
        bool outside = IsValidUtf8(kept);
        // One character that the code page has is enough to show the whole run byte for byte; a
        // kept '?' does not decide it.
        for (std::size_t pos = 0; outside && pos < kept.size();) {
            char32_t cp = 0;
            unsigned char byte = 0;
            DecodeUtf8(kept, pos, cp);
            outside = cp < 0x80 || !ByteOf(cp, byte);
        }
        if (!outside) {
            shown += kept;
            continue;
        }
        // One '?' per character, not per byte: kept C5 81 shows as a single '?'.
        for (std::size_t pos = 0; pos < kept.size();) {
            char32_t cp = 0;
            DecodeUtf8(kept, pos, cp);
            shown += cp < 0x80 ? static_cast<char>(cp) : '?';
        }
    }
    return shown;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal is given no end for `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldAsciiCase(x) == FoldAsciiCase(y);
           });
}

bool LessIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Compared unsigned, so bytes from 0x80 up sort after ASCII. Letters fold to lower case, which
    // puts '_' (0x5F) before them.
    const auto key = [](char c) { return static_cast<unsigned char>(FoldAsciiCase(c)); };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (key(a[i]) != key(b[i])) {
            return key(a[i]) < key(b[i]);
        }
    }
    // With a common prefix the shorter name comes first: "AB" before "abc".
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    // Names that differ only in case are ordered by their raw bytes, "AB" before "ab", so two
    // names tie only when identical. A tie here is therefore stricter than
    // EqualsIgnoringAsciiCase.
    return a < b;
}

} // namespace core
