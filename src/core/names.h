// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folders and every naming rule of the game folder and of the archives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline constexpr std::string_view kPathDelimiters = "\\/:";
#else
inline constexpr char kSeparator = '/';
inline constexpr std::string_view kPathDelimiters = "/";
#endif

inline constexpr std::string_view kArchiveFolderName = "Archives";
// The lock in the archive folder that keeps a second program off the same game folder.
inline constexpr std::string_view kLockFileName = ".keldrun-archive.verrou";
// The player's choices for one game folder, in its archive folder so that they move with it.
inline constexpr std::string_view kSettingsFileName = ".keldrun-archive.reglages";
inline constexpr int kSlotCount = 15;

// The listing mask of the game folder: one pattern per savegame slot.
inline constexpr std::string_view kSavegameMask =
    "*.0;*.1;*.2;*.3;*.4;*.5;*.6;*.7;*.8;*.9;*.10;*.11;*.12;*.13;*.14";

// A path split after its last separator (or drive colon): the folder part keeps the separator.
std::string_view FolderPart(std::string_view path);
std::string_view FileNamePart(std::string_view path);

// The path with the extension of its file name (from the last dot on) replaced by "." +
// `extension`; a file name without a dot gets it appended.
std::string WithExtension(std::string_view path, std::string_view extension);

// The folder part of an executable's path, always ending in the separator.
std::string FolderOfExecutable(std::string_view executablePath);

// True when `name` matches one of the ";"-separated wildcard patterns of `mask` ('*' any run,
// '?' one character), without regard to A-Z case. An empty mask matches every name.
bool MatchesMask(std::string_view name, std::string_view mask);

// True for a file the program keeps for itself beside savegames and archives: a copy under way
// (or left by a crash), the lock, the file the lock makes while it takes over one left by a
// crash, and the settings. No list shows it and no command touches it.
bool IsProgramWorkFile(std::string_view name);

// "savegame." + slot.
std::string SavegameFileName(int slot);

// The slot of a listed name: its first eight characters are "savegame" (any A-Z case) and its
// extension is one of 0 to 14 written without leading zero.
std::optional<int> SavegameSlotOf(std::string_view name);

// Decimal text left-padded with "0" to at least three characters: 7 -> "007", 1024 -> "1024".
std::string PadNumberText(std::string_view digits);
std::string SaveNumberText(std::uint16_t saveNumber);

// description + "." + number text.
std::string MakeArchiveFileName(std::string_view description, std::string_view numberText);

// True when `name` names a file inside the folder it is joined to: no separator (nor drive
// colon), no NUL, and neither "." nor "..". A scene name is outside input and must pass this
// before it becomes part of a path.
bool StaysInFolder(std::string_view name);

// True for a name this program gives archives: a scene description (at most 50 characters),
// a dot and 1 to 5 decimal digits. Other files in the archive folder are listed but never
// renumbered.
bool IsArchiveFileName(std::string_view name);

// An archive entry is "<number> <description>": the extension of the file name (after its last
// dot), a blank, and the name before that dot. A name without a dot gives an empty number.
std::string ArchiveEntryFromFileName(std::string_view fileName);

// The inverse: the number part is the entry up to its first blank, the description part is
// what follows that blank.
std::string_view NumberPart(std::string_view entry);
std::string_view DescriptionPart(std::string_view entry);
std::string ArchiveFileNameFromEntry(std::string_view entry);

// The order of the archive list: by save number as a number (999 before 1024), then by the
// rest of the entry without regard to A-Z case. Entries whose number part is not a number
// come after all the others, in the same text order.
bool ArchiveEntryLess(std::string_view a, std::string_view b);

// The same order with the number parsed once per entry rather than in every comparison: for
// sorting many entries. The key views the entry, which must outlive it.
struct ArchiveEntryKey {
    std::string_view entry;
    std::string_view digits; // the number without its leading zeros
    std::string_view rest;   // the entry after its number part
    bool numeric = false;
    // The start of the order packed in two integers: two keys whose prefixes differ are in the
    // order of their prefixes, so most comparisons of a sort end on them. 0 on both sides
    // leaves the whole comparison to the fields above.
    std::uint64_t prefix = 0;
    std::uint64_t prefix2 = 0;
};
ArchiveEntryKey MakeArchiveEntryKey(std::string_view entry);
// The comparison below, without the packed start.
int CompareArchiveEntryKeysInFull(const ArchiveEntryKey& a, const ArchiveEntryKey& b);
// Below, at or above 0 as `a` comes before, is the same entry as, or comes after `b`. Inline,
// as a sort calls it for every pair it compares and most end on the packed start.
inline int CompareArchiveEntryKeys(const ArchiveEntryKey& a, const ArchiveEntryKey& b) {
    if (a.prefix != b.prefix) {
        return a.prefix < b.prefix ? -1 : 1;
    }
    if (a.prefix2 != b.prefix2) {
        return a.prefix2 < b.prefix2 ? -1 : 1;
    }
    return CompareArchiveEntryKeysInFull(a, b);
}
bool ArchiveEntryKeyLess(const ArchiveEntryKey& a, const ArchiveEntryKey& b);

} // namespace core
