// SPDX-License-Identifier: GPL-3.0-or-later
#include "names.h"

#include "copier.h"
#include "header.h"
#include "text.h"

#include <algorithm>

namespace core {
namespace {

// A '*' first matches nothing, then takes in one more character each time what follows it fails.
// With "a*b" and "axbxb", the 'b' at index 2 fits but leaves "xb" over, so the search goes back,
// and the 'b' at index 4 ends both texts. A name without the pattern's ending is refused.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with one back-tracking point for the last '*'. A '*' of the
    // pattern is always a wildcard, so it is tested before the literal comparison: a name may
    // hold '*' or '?' itself.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldAsciiCase(pattern[p]) == FoldAsciiCase(name[n]))) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            // Going back to the last '*' alone is enough: whatever an earlier '*' could take in,
            // the last one can take in too. `starN` only grows, so the loop ends.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up here, and only a '*' can still match nothing; any other character left
    // in the pattern means no match.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// Only the digits 0-9 count, so a sign, a blank or an empty text is no number.
bool IsNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Without the dot. A name with no dot and one ending in its dot both give an empty text.
std::string_view ExtensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

} // namespace

// Keeps the delimiter, so FolderPart and FileNamePart joined give the path again. The result views
// the caller's text and must not outlive it.
std::string_view FolderPart(std::string_view path) {
    const auto cut = path.find_last_of(kPathDelimiters);
    return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut + 1);
}

std::string_view FileNamePart(std::string_view path) {
    return path.substr(FolderPart(path).size());
}

// The dot is sought in the name alone: a dot in a folder's name must not be cut at. "scene.001"
// with "012" becomes "scene.012"; a name without a dot gets the extension added at its end.
std::string WithExtension(std::string_view path, std::string_view extension) {
    const auto name = FileNamePart(path);
    const auto dot = name.rfind('.');
    std::string result(path.substr(0, path.size() - name.size() +
                                          (dot == std::string_view::npos ? name.size() : dot)));
    result += '.';
    result += extension;
    return result;
}

std::string FolderOfExecutable(std::string_view executablePath) {
    std::string folder(FolderPart(executablePath));
    if (folder.empty() || folder.back() != kSeparator) {
        folder += kSeparator;
    }
    return folder;
}

// One fitting pattern of the ';' list is enough. An empty mask takes every name, but an empty
// piece between separators is skipped, so ";" alone takes none.
bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask.empty()) {
        return true;
    }
    std::size_t start = 0;
    while (start <= mask.size()) {
        auto end = mask.find(';', start);
        if (end == std::string_view::npos) {
            end = mask.size();
        }
        const auto pattern = mask.substr(start, end - start);
        if (!pattern.empty() && MatchesPattern(name, pattern)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The spelling must match exactly for the lock and the settings. A name that begins with the
// lock's is decided by what follows it and never reaches the later tests.
bool IsProgramWorkFile(std::string_view name) {
    // The lock is taken over through a second lock beside it, named after it.
    constexpr std::string_view kTakeOverSuffix = ".rmlock";
    if (name.starts_with(kLockFileName)) {
        const std::string_view rest = name.substr(kLockFileName.size());
        return rest.empty() || rest == kTakeOverSuffix;
    }
    return name == kSettingsFileName || IsCopierTemporary(name);
}

std::string SavegameFileName(int slot) {
    return "savegame." + std::to_string(slot);
}

// The extension must be the slot's plain decimal text, so "savegame.01" has no slot, while the
// case of "savegame" does not matter.
std::optional<int> SavegameSlotOf(std::string_view name) {
    if (name.size() < 8 || !EqualsIgnoringAsciiCase(name.substr(0, 8), "savegame")) {
        return std::nullopt;
    }
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto ext = name.substr(dot + 1);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (ext == std::to_string(slot)) {
            return slot;
        }
    }
    return std::nullopt;
}

// "7" becomes "007"; three digits or more stay as they are, so no number is ever cut.
std::string PadNumberText(std::string_view digits) {
    std::string text(digits);
    if (text.size() < 3) {
        text.insert(0, 3 - text.size(), '0');
    }
    return text;
}

std::string SaveNumberText(std::uint16_t saveNumber) {
    return PadNumberText(std::to_string(saveNumber));
}

std::string MakeArchiveFileName(std::string_view description, std::string_view numberText) {
    std::string name(description);
    name += '.';
    name += numberText;
    return name;
}

// "." and ".." name folders, and a delimiter would lead into another one, so none of them may be
// joined to a folder as a file's name.
bool StaysInFolder(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(kPathDelimiters) == std::string_view::npos && MarksAreWhole(name);
}

// "scene.one.007" becomes "007 scene.one". Without an extension the entry begins with the blank,
// which tells ArchiveFileNameFromEntry to add no dot.
std::string ArchiveEntryFromFileName(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    const auto stem = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    std::string entry(ExtensionOf(fileName));
    entry += ' ';
    entry += stem;
    return entry;
}

std::string_view NumberPart(std::string_view entry) {
    return entry.substr(0, entry.find(' '));
}

// Cut at the first blank only, so a description keeps its own blanks.
std::string_view DescriptionPart(std::string_view entry) {
    const auto blank = entry.find(' ');
    return blank == std::string_view::npos ? std::string_view{} : entry.substr(blank + 1);
}

std::string ArchiveFileNameFromEntry(std::string_view entry) {
    const auto number = NumberPart(entry);
    if (number.empty()) {
        return std::string(DescriptionPart(entry));
    }
    return MakeArchiveFileName(DescriptionPart(entry), number);
}

namespace {

// The `count` bytes of `text` from `from` with A-Z folded, as unsigned digits of base 256
// ending at bit `low`; past its end the text is padded with zeros, below every byte of a name.
std::uint64_t PackFolded(std::string_view text, std::size_t from, std::size_t count, int low) {
    std::uint64_t packed = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        packed = packed << 8 |
                 (i < text.size() ? static_cast<unsigned char>(FoldAsciiCase(text[i])) : 0u);
    }
    return packed << low;
}

// Numbers first, by value, then the start of the rest without regard to case (its blank,
// common to all, left out); the other entries after them by their start without regard to
// case. Numbers of more than five digits, which a save number never has, share one prefix.
void SetArchiveEntryPrefix(ArchiveEntryKey& key) {
    constexpr std::size_t kPackedDigits = 5;
    constexpr int kValueBit = 46;
    if (!key.numeric) {
        key.prefix = std::uint64_t{1} << 63 | PackFolded(key.entry, 0, 7, 0);
        key.prefix2 = PackFolded(key.entry, 7, 8, 0);
        return;
    }
    if (key.digits.size() > kPackedDigits) {
        // The largest value of 17 bits, 131071, lies above 99999, so these numbers come after all
        // shorter ones.
        key.prefix = ((std::uint64_t{1} << 17) - 1) << kValueBit;
        return;
    }
    std::uint64_t value = 0;
    for (const char digit : key.digits) {
        value = value * 10 + static_cast<unsigned>(digit - '0');
    }
    key.prefix = value << kValueBit | PackFolded(key.rest, 1, 5, 6);
    key.prefix2 = PackFolded(key.rest, 6, 8, 0);
}

} // namespace

ArchiveEntryKey MakeArchiveEntryKey(std::string_view entry) {
    ArchiveEntryKey key;
    key.entry = entry;
    const auto number = NumberPart(entry);
    key.numeric = IsNumber(number);
    // For "007 scene" this leaves "7". A number of zeros only leaves no digits, which counts as
    // value 0.
    key.digits = number.substr(std::min(number.find_first_not_of('0'), number.size()));
    key.rest = entry.substr(number.size());
    // Comes last, as it reads the fields set above.
    SetArchiveEntryPrefix(key);
    return key;
}

int CompareArchiveEntryKeysInFull(const ArchiveEntryKey& a, const ArchiveEntryKey& b) {
    // Never answers 0, so it may be asked only about keys already known to differ.
    const auto order = [](bool less) { return less ? -1 : 1; };
    if (a.numeric != b.numeric) {
        return order(a.numeric);
    }
    if (a.numeric) {
        // Without leading zeros, the longer run of digits is the larger number.
        if (a.digits.size() != b.digits.size()) {
            return order(a.digits.size() < b.digits.size());
        }
        // Runs of equal length compare as text just as they do by value.
        if (const int digits = a.digits.compare(b.digits); digits != 0) {
            return digits;
        }
        if (a.rest != b.rest) {
            return order(LessIgnoringAsciiCase(a.rest, b.rest));
        }
    }
    if (a.entry == b.entry) {
        return 0;
    }
    // Also reached by numbers that differ only in leading zeros: "007 a" comes before "7 a".
    return order(LessIgnoringAsciiCase(a.entry, b.entry)); // the bytes decide between case variants
}

bool ArchiveEntryKeyLess(const ArchiveEntryKey& a, const ArchiveEntryKey& b) {
    return CompareArchiveEntryKeys(a, b) < 0;
}

// Builds both keys anew at each call; a long sort does better to make each key once and use
// ArchiveEntryKeyLess.
bool ArchiveEntryLess(std::string_view a, std::string_view b) {
    return ArchiveEntryKeyLess(MakeArchiveEntryKey(a), MakeArchiveEntryKey(b));
}

// The number needs one to five digits, but its value is not held to what a header can store:
// "scene.99999" passes.
bool IsArchiveFileName(std::string_view name) {
    constexpr std::size_t kMostDigits = 5;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || !StaysInFolder(name)) {
        return false;
    }
    const auto number = name.substr(dot + 1);
    return ForTheEye(name.substr(0, dot)).size() <= kSceneNameLimit &&
           number.size() <= kMostDigits && IsNumber(number);
}

} // namespace core
