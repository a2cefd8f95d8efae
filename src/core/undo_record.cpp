// SPDX-License-Identifier: GPL-3.0-or-later
#include "undo_record.h"

#include "names.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace core {
namespace {

constexpr std::size_t kLinesPerTurn = 256;

// These words are the format on the disk: the writers below emit them and ParseRecord compares
// against the same constants. Changing one makes the reading of records already written with the
// old word stop at that line.
constexpr std::string_view kHeading = "annulation";
constexpr std::string_view kEnd = "fin";
constexpr std::string_view kWrite = "ecrit";
constexpr std::string_view kDelete = "supprime";
// A file about to go to the trash; the line after it says where it went, or that there was no
// trash for it (then the ordinary deletion follows).
constexpr std::string_view kTrash = "corbeille";
constexpr std::string_view kTrashed = "dans";
constexpr std::string_view kRenumber = "renumerote";
constexpr std::string_view kLeft = "etat";
// Stands for no source, no trash or no file left, depending on the line. It cannot be taken for a
// value there, since Hex yields only digits and a to f, and the place words are J and A.
constexpr std::string_view kAbsent = "-";

constexpr std::array<std::pair<UndoCommand, std::string_view>, 5> kCommandWords{{
    {UndoCommand::Archiving, "archivage"},
    {UndoCommand::Deletion, "suppression"},
    {UndoCommand::Export, "export"},
    {UndoCommand::Reindexing, "reindexage"},
    {UndoCommand::AutomaticArchiving, "archivage-automatique"},
}};

// Names are outside input and may hold any byte (blanks, line ends): the record holds them in
// hexadecimal.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte above 0x7F would otherwise be negative and its shifted
        // value would index before kDigits. Byte 0xE9 gives "e9".
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

// Gives nothing for an odd length or a pair that is not two hexadecimal digits. Empty input is not
// a failure here: it gives an empty string, so callers that need a name or a path check for that
// themselves.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // The end check catches a half-good pair: for "4g" from_chars succeeds with 4 but stops
        // after one character.
        if (error != std::errc{} || end != hex.data() + i + 2) {
            return std::nullopt;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// A name read back from the record: it must name a file right in its folder.
std::optional<std::string> NameFromHex(std::string_view hex) {
    auto name = FromHex(hex);
    return name && StaysInFolder(*name) ? name : std::nullopt;
}

// The whole text has to be the number: "12x" is refused because parsing stops early, and "300"
// read as unsigned char is refused as out of range. A minus sign is taken only when Number is
// signed.
template <typename Number> std::optional<Number> NumberFrom(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty()
               ? std::optional(value)
               : std::nullopt;
}

// Splits at each single blank, so two blanks in a row or one at the end give an empty word, which
// upsets the exact word counts checked later. The result always has at least one word, even for an
// empty line, and that is why callers read words[0] without a check. The views point into the text
// given and live no longer than it.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start <= line.size();) {
        const auto blank = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

std::string PlaceWord(UndoPlace place) {
    return place == UndoPlace::GameFolder ? "J" : "A";
}

std::optional<UndoPlace> PlaceFrom(std::string_view word) {
    if (word == "J") {
        return UndoPlace::GameFolder;
    }
    if (word == "A") {
        return UndoPlace::ArchiveFolder;
    }
    return std::nullopt;
}

// Each word comes with its blank in front, so the result is appended straight to a line. A write's
// old file takes four words (name, copy, content, date), a deletion's three, and a trash or
// renumber entry's two, because their lines already hold the name and no copy was kept. EntryFrom
// counts on exactly these numbers.
std::string KeptWords(const UndoKept& kept, bool withName, bool withCopy) {
    std::string words;
    if (withName) {
        words += ' ' + Hex(kept.name);
    }
    if (withCopy) {
        // The copy's name goes in as it is, not in hexadecimal, so it must hold no blank or line
        // end, or the words after it would shift.
        words += ' ' + kept.copy;
    }
    return words + ' ' + ContentText(kept.content) + ' ' + std::to_string(kept.modified);
}

// Reads the content and date words of a kept file, with its copy's name when `copy` is given.
std::optional<UndoKept> KeptFrom(std::string name, std::optional<std::string_view> copy,
                                 std::string_view content, std::string_view modified) {
    const auto parsed = ContentFromText(content);
    const auto date = NumberFrom<std::int64_t>(modified);
    // A copy's name read from the disk must carry the prefix of kept files and stay in its folder,
    // so a damaged line cannot make the undo take some other file for old bytes.
    if (!parsed || !date || (copy && (!copy->starts_with(kKeptPrefix) || !StaysInFolder(*copy)))) {
        return std::nullopt;
    }
    return UndoKept{std::move(name), copy ? std::string(*copy) : std::string{}, *parsed, *date};
}

// The reverse of EntryLine: the order and number of words must be changed in both together. It
// fills only what an entry's own line holds; where a trashed file went and what the command left
// come from later lines, through ParseRecord. One bad word refuses the whole entry, so no
// half-read entry is returned.
std::optional<UndoEntry> EntryFrom(const std::vector<std::string_view>& words) {
    UndoEntry entry;
    if (words[0] == kRenumber) {
        // The keyword, old name, new name, two save number bytes, content and date. There is no
        // place word, as the entry always belongs to the archive folder.
        if (words.size() != 7) {
            return std::nullopt;
        }
        auto oldName = NameFromHex(words[1]);
        auto name = NameFromHex(words[2]);
        const auto low = NumberFrom<unsigned char>(words[3]);
        const auto high = NumberFrom<unsigned char>(words[4]);
        auto old = oldName ? KeptFrom(std::move(*oldName), std::nullopt, words[5], words[6])
                           : std::nullopt;
        if (!old || !name || !low || !high) {
            return std::nullopt;
        }
        entry.kind = UndoEntry::Kind::Renumber;
        entry.place = UndoPlace::ArchiveFolder;
        // The entry goes by the new name, the one the archive has after the command; the old name
        // is kept in `olds`.
        entry.name = std::move(*name);
        entry.olds.push_back(std::move(*old));
        entry.bytes = {*low, *high};
        return entry;
    }
    const bool write = words[0] == kWrite;
    const bool trash = words[0] == kTrash;
    const bool deletion = words[0] == kDelete;
    if (!write && !trash && !deletion) {
        return std::nullopt;
    }
    // Checked before any word is indexed. A write has 5 fixed words plus 4 for each file it
    // replaced: 5 words mean none, 9 one, 13 two, and 7 is refused since (7 - 5) % 4 is 2.
    if (words.size() < 3 || (write && (words.size() < 5 || (words.size() - 5) % 4 != 0)) ||
        (trash && words.size() != 5) || (deletion && words.size() != 6)) {
        return std::nullopt;
    }
    const auto place = PlaceFrom(words[1]);
    auto name = NameFromHex(words[2]);
    if (!place || !name) {
        return std::nullopt;
    }
    entry.kind =
        write ? UndoEntry::Kind::Write : (trash ? UndoEntry::Kind::Trash : UndoEntry::Kind::Delete);
    entry.place = *place;
    entry.name = std::move(*name);
    std::optional<UndoKept> kept;
    if (trash) {
        // The line does not repeat the name for the old file, so it is copied from the entry,
        // which still needs its own.
        kept = KeptFrom(entry.name, std::nullopt, words[3], words[4]);
    } else if (deletion) {
        kept = KeptFrom(entry.name, words[3], words[4], words[5]);
    }
    if (!write) {
        if (!kept) {
            return std::nullopt;
        }
        entry.olds.push_back(std::move(*kept));
        return entry;
    }
    // With no source recorded, `source` stays empty, which is what EntryLine tests to write the
    // two dashes back.
    if (words[3] != kAbsent) {
        const auto sourcePlace = PlaceFrom(words[3]);
        auto source = NameFromHex(words[4]);
        if (!sourcePlace || !source) {
            return std::nullopt;
        }
        entry.sourcePlace = *sourcePlace;
        entry.source = std::move(*source);
    }
    for (std::size_t i = 5; i + 3 < words.size(); i += 4) {
        auto oldName = NameFromHex(words[i]);
        auto old = oldName ? KeptFrom(std::move(*oldName), words[i + 1], words[i + 2], words[i + 3])
                           : std::nullopt;
        if (!old) {
            return std::nullopt;
        }
        entry.olds.push_back(std::move(*old));
    }
    return entry;
}

// What the file holds after the command; "?" for a record completed after a crash, which
// cannot tell.
constexpr std::string_view kUnknown = "?";

// An unproven entry is written as "?" even if `left` holds a content, so that doubt is never lost
// on the disk. "-" is a sure statement: the command left no file there.
std::string LeftLine(const UndoEntry& entry) {
    std::string word = !entry.proven ? std::string(kUnknown)
                       : entry.left  ? ContentText(*entry.left)
                                     : std::string(kAbsent);
    return std::string(kLeft) + ' ' + word + '\n';
}

} // namespace

// Gives an empty string for a command that has no word in kCommandWords, so a new command needs
// its word there, or its record would start without a heading and be read as having no command.
std::string HeadingLine(UndoCommand command) {
    for (const auto& [known, word] : kCommandWords) {
        if (known == command) {
            return std::string(kHeading) + ' ' + std::string(word) + '\n';
        }
    }
    return {};
}

// A file "a" written to the game folder from the archive "b", replacing nothing, gives "ecrit J 61
// A 62". Every kind but Write reads olds.front(), so those entries must hold their old file before
// they come here.
std::string EntryLine(const UndoEntry& entry) {
    std::string line;
    const std::string start = ' ' + PlaceWord(entry.place) + ' ' + Hex(entry.name);
    switch (entry.kind) {
    case UndoEntry::Kind::Write:
        line =
            std::string(kWrite) + start +
            (entry.source.empty() ? ' ' + std::string(kAbsent) + ' ' + std::string(kAbsent)
                                  : ' ' + PlaceWord(entry.sourcePlace) + ' ' + Hex(entry.source));
        // Each replaced file is written with its own name, since it may differ from the entry's in
        // case.
        for (const auto& old : entry.olds) {
            line += KeptWords(old, true, true);
        }
        break;
    case UndoEntry::Kind::Delete:
        line = std::string(kDelete) + start + KeptWords(entry.olds.front(), false, true);
        break;
    case UndoEntry::Kind::Trash:
        line = std::string(kTrash) + start + KeptWords(entry.olds.front(), false, false);
        break;
    case UndoEntry::Kind::Renumber:
        line = std::string(kRenumber) + ' ' + Hex(entry.olds.front().name) + ' ' + Hex(entry.name) +
               ' ' + std::to_string(entry.bytes[0]) + ' ' + std::to_string(entry.bytes[1]) +
               KeptWords(entry.olds.front(), false, false);
        break;
    }
    return line + '\n';
}

std::string TrashedLine(const std::string& trashed) {
    return std::string(kTrashed) + ' ' + (trashed.empty() ? std::string(kAbsent) : Hex(trashed)) +
           '\n';
}

// Writes a finished record whole, each entry directly followed by its state. With no entries it is
// a heading and an end line, which ParseRecord takes as complete.
std::string RecordText(UndoCommand command, const std::vector<UndoEntry>& entries) {
    std::string text = HeadingLine(command);
    for (const auto& entry : entries) {
        text += EntryLine(entry);
        // The destination has to come between the entry and its state: ParseRecord accepts it only
        // while the entry has no state yet.
        if (entry.kind == UndoEntry::Kind::Trash && !entry.trashed.empty()) {
            text += TrashedLine(entry.trashed);
        }
        text += LeftLine(entry);
    }
    return text + std::string(kEnd) + '\n';
}

// Reads as far as the lines make sense and stops at the first that does not, returning what came
// before with `complete` not set. A record cut short by a crash thus still gives its sound
// entries. The strings are copied out, so the result does not depend on `text`.
UndoRecordText ParseRecord(std::string_view text, const std::function<void()>& turn) {
    UndoRecordText record;
    std::size_t stated = 0; // entries followed by what they left
    std::size_t lines = 0;
    // Only lines closed by a line end are read, so a last line that was cut while being written is
    // ignored.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        if (++lines % kLinesPerTurn == 0 && turn) {
            turn();
        }
        const auto words = Words(text.substr(start, end - start));
        UndoEntry* last = record.entries.empty() ? nullptr : &record.entries.back();
        if (!record.command) {
            for (const auto& [command, word] : kCommandWords) {
                if (words.size() == 2 && words[0] == kHeading && words[1] == word) {
                    record.command = command;
                }
            }
            // The heading has to be the first line; without a known one, no entry is read at all.
            if (!record.command) {
                break;
            }
        } else if (words[0] == kEnd && words.size() == 1) {
            // The end line alone is not enough: an entry without its state leaves the record
            // incomplete.
            record.complete = stated == record.entries.size();
            break;
        } else if (words[0] == kLeft && words.size() == 2 && last != nullptr &&
                   stated + 1 == record.entries.size()) {
            // "-" and "?" both leave `left` empty; `proven` tells them apart, true for a file
            // known to be gone and false when nothing can be said.
            if (words[1] != kAbsent && words[1] != kUnknown) {
                last->left = ContentFromText(words[1]);
                if (!last->left) {
                    break;
                }
            }
            last->proven = words[1] != kUnknown;
            ++stated;
        } else if (words[0] == kTrashed && words.size() == 2 && last != nullptr &&
                   last->kind == UndoEntry::Kind::Trash && last->trashed.empty() &&
                   stated < record.entries.size()) {
            // The entry dropped here has no state yet, so `stated` never exceeds the number of
            // entries.
            if (words[1] == kAbsent) {
                record.entries.pop_back(); // no trash for it: the deletion's own entry follows
            } else if (auto trashed = FromHex(words[1]);
                       trashed && !trashed->empty() && MarksAreWhole(*trashed)) {
                last->trashed = std::move(*trashed);
            } else {
                break;
            }
        } else if (auto entry = EntryFrom(words);
                   entry && (stated == record.entries.size() || stated == 0)) {
            record.entries.push_back(std::move(*entry));
        } else {
            break;
        }
    }
    return record;
}

} // namespace core
