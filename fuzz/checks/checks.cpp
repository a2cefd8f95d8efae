// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks.h"

#include "core/fs.h"
#include "core/header.h"
#include "core/names.h"
#include "core/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace fuzz {
namespace {

// The save number text as "%03u" gives it: an oracle apart from the core's own padding.
std::string PaddedDecimal(unsigned number) {
    // Three digits are the least, not the most: 7 gives "007" and 1000 gives "1000". Sixteen
    // characters hold the widest 32-bit number with its closing NUL.
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%03u", number);
    return text.data();
}

std::string QuotedList(const std::vector<std::string>& names) {
    std::string text = "{";
    for (const auto& name : names) {
        // The text is longer than "{" once a name is in, even an empty one, because Quoted gives
        // at least its two quotation marks. An empty list ends as "{}".
        text += (text.size() > 1 ? ", " : "") + Quoted(name);
    }
    return text + "}";
}

// Deletes every file of a folder on every way out of a check, so the next input starts afresh.
class FolderEmptier {
public:
    explicit FolderEmptier(const std::string& folder) : folder_(folder) {}
    // Names are joined to the folder without a separator, so the folder's text must end with one.
    // The results of the deletions are ignored: a destructor has no way to report them.
    ~FolderEmptier() {
        for (const auto& name : core::Fs().ListFiles(folder_).names) {
            core::Fs().Delete(folder_ + name);
        }
    }
    // A copy would empty the folder a second time, at the end of its own life.
    FolderEmptier(const FolderEmptier&) = delete;
    FolderEmptier& operator=(const FolderEmptier&) = delete;

private:
    // Only a reference is kept, so the caller's string must outlive this object.
    const std::string& folder_;
};

// Gives 0 or the first error met. Empty input skips the write and leaves a file of no bytes, which
// is an input worth checking too.
int WriteNewFile(const std::string& path, std::string_view bytes) {
    core::FileSystem& fs = core::Fs();
    core::FileHandle file = core::kNoFile;
    if (const int error = fs.CreateNew(path, file); error != 0) {
        return error;
    }
    core::FileGuard guard(fs, file);
    if (!bytes.empty()) {
        if (const core::Transfer written = fs.Write(file, bytes.data(), bytes.size());
            written.error != 0) {
            return written.error;
        }
    }
    // The error of the close is the function's result, so a file that fails only when closed does
    // not count as written.
    return guard.Close();
}

int ReadWholeFile(const std::string& path, std::string& bytes) {
    core::FileSystem& fs = core::Fs();
    core::FileHandle file = core::kNoFile;
    if (const int error = fs.Open(path, core::OpenMode::Read, file); error != 0) {
        return error;
    }
    core::FileGuard guard(fs, file);
    std::int64_t size = 0;
    if (const int error = fs.Size(file, size); error != 0) {
        return error;
    }
    bytes.resize(static_cast<std::size_t>(size));
    const core::Transfer read = fs.Read(file, bytes.data(), bytes.size());
    // Cut to what was really read, so that a short read shows up as a wrong size and not as
    // trailing NULs.
    bytes.resize(read.bytes);
    return read.error;
}

std::string DifferenceBetween(const std::string& bytes, const std::string& wanted) {
    // The sizes must be equal before std::mismatch runs, as it is given no end for `wanted` and
    // would read past a shorter one. Callers come here only with texts that differ.
    if (bytes.size() != wanted.size()) {
        return std::to_string(bytes.size()) + " bytes instead of " + std::to_string(wanted.size());
    }
    const auto at = std::mismatch(bytes.begin(), bytes.end(), wanted.begin()).first;
    return "a different byte at offset " + std::to_string(at - bytes.begin());
}

// Names an archive may have, the extension replaced or appended by a renumbering. Wine takes a
// name that begins with a dot for a hidden file, which the Windows listing leaves out.
#ifdef _WIN32
constexpr std::array<std::string_view, 4> kArchiveNames = {"Le pont.003", "St. Jean.1000",
                                                           "LISEZMOI", "a.b"};
#else
constexpr std::array<std::string_view, 5> kArchiveNames = {"Le pont.003", ".345", "St. Jean.1000",
                                                           "LISEZMOI", "a.b"};
#endif

// The file at `path` must already hold `input`: the wanted values are worked out from those bytes,
// and what ReadSaveHeader gives is compared with them.
std::string CheckReadHeader(std::string_view input, const std::string& path) {
    // Both results start with a text no header is expected to leave behind. The description must
    // be replaced even for a short file, by an empty one, while the number must then keep the
    // caller's text.
    std::string description = "not emptied";
    const std::string callersNumber = "caller's";
    std::string number = callersNumber;
    if (const int error = core::ReadSaveHeader(path, description, number); error != 0) {
        return "ReadSaveHeader could not open the file: error " + std::to_string(error);
    }

    std::string wantedDescription;
    std::string wantedNumber = callersNumber;
    if (input.size() >= core::kHeaderSize) {
        // The name ends at the first NUL or at the limit, whichever comes first. The folding is
        // the core's own, so what is compared here is where the name ends and that each character
        // was folded.
        for (std::size_t i = 0; i < core::kSceneNameLimit && input[i] != '\0'; ++i) {
            wantedDescription += core::FoldDosAccent(input[i]);
        }
        // Where char is signed, a byte such as 0xE8 would be negative and its sign bits would
        // spoil the number put together below.
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
        // The low byte comes first: 2C 01 is 0x2C + 0x01 * 256 = 300, wanted as "300".
        wantedNumber =
            PaddedDecimal(byte(core::kSaveNumberOffset) | byte(core::kSaveNumberOffset + 1) << 8);
    }
    if (description != wantedDescription) {
        return "ReadSaveHeader gave the description " + Quoted(description) + " instead of " +
               Quoted(wantedDescription);
    }
    if (number != wantedNumber) {
        return "ReadSaveHeader gave the number " + Quoted(number) + " instead of " +
               Quoted(wantedNumber);
    }
    return {};
}

// Changes the file, in name and in bytes, so it has to come after the checks that read the input
// back from it.
std::string CheckRenumberArchive(std::string_view input, const std::string& folder,
                                 const std::string& name) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    // A bare header ending in 2C 01 has the number 300 of its own, but asks for 0x2C01, which is
    // 11265. Inputs under two bytes ask for 0. The whole 16-bit range can occur, so extensions of
    // up to five digits do too.
    const std::size_t size = input.size();
    // The last two bytes, high byte first: for a bare header not simply its own number.
    const auto newNumber =
        static_cast<std::uint16_t>(size < 2 ? 0 : byte(size - 2) << 8 | byte(size - 1));
    const std::string path = folder + name;
    const core::Renumbered renumbered = core::RenumberArchive(path, newNumber, core::CopyState{});
    const std::string& result = renumbered.number;

    // The folder is private and writable: only a short header leaves the archive alone.
    const std::string wantedResult =
        size >= core::kHeaderSize ? PaddedDecimal(newNumber) : std::string();
    if (result != wantedResult) {
        return "RenumberArchive to " + std::to_string(newNumber) + " gave " + Quoted(result) +
               " instead of " + Quoted(wantedResult);
    }
    // Checked for short headers as well: leaving such an archive alone is a normal outcome, told
    // by the empty number and not by a problem.
    if (renumbered.problem != core::Renumbered::Problem::None) {
        return "RenumberArchive reported the problem " +
               std::to_string(static_cast<int>(renumbered.problem)) + " with the error " +
               std::to_string(renumbered.error);
    }

    // What is wanted when the archive is left alone: the same name and the same bytes.
    std::string wantedName = name;
    std::string wantedBytes(input);
    // The result has been found equal to the wanted one, so a number here means that the input
    // holds a whole header, and the two offsets lie inside it. For 300 the bytes become 2C 01.
    if (!result.empty()) {
        wantedName = core::FileNamePart(core::WithExtension(path, result));
        wantedBytes[core::kSaveNumberOffset] = static_cast<char>(newNumber & 0xFF);
        wantedBytes[core::kSaveNumberOffset + 1] = static_cast<char>(newNumber >> 8);
    }
    // The listing must be exactly this one name, so an archive left under its old name or a stray
    // working file fails too. This needs a folder that held nothing else before.
    const core::FolderListing listing = core::Fs().ListFiles(folder);
    if (listing.error != 0 || listing.names != std::vector<std::string>{wantedName}) {
        return "after RenumberArchive to " + std::to_string(newNumber) + " the folder holds " +
               QuotedList(listing.names) + " instead of only " + Quoted(wantedName);
    }
    std::string bytes;
    if (const int error = ReadWholeFile(folder + wantedName, bytes); error != 0) {
        return "the renumbered archive cannot be read: error " + std::to_string(error);
    }
    // The whole content is compared, so a byte changed outside the save number is found as well.
    if (bytes != wantedBytes) {
        return "after RenumberArchive to " + std::to_string(newNumber) + " the archive has " +
               DifferenceBetween(bytes, wantedBytes);
    }
    return {};
}

constexpr char kNameSeparator = '\n';
// Enough names for every pair and triple to be compared quickly.
constexpr std::size_t kMostNames = 12;
// Every suffix up to this length is tried as a pattern.
constexpr std::size_t kLongestSuffix = 64;

// Gives at least one name: empty input is one empty name, and a separator at the end adds an empty
// one. "a\n\nb" gives "a", "" and "b". Text after the twelfth name is dropped. The views point
// into the input and live no longer than it.
std::vector<std::string_view> NamesIn(std::string_view input) {
    std::vector<std::string_view> names;
    while (names.size() < kMostNames) {
        const auto end = input.find(kNameSeparator);
        names.push_back(input.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + 1);
    }
    return names;
}

// Only the ASCII letters change. Bytes from 0x80 up stay as they are, so the masks are held to
// ignoring case for ASCII alone.
std::string FlippedAsciiCase(std::string_view text) {
    std::string flipped(text);
    for (char& c : flipped) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return flipped;
}

std::string CheckPathOf(std::string_view name) {
    const std::string folder = std::string("Keldrun") + core::kSeparator +
                               std::string(core::kArchiveFolderName) + core::kSeparator;
    const std::string path = folder + std::string(name);
    // The rule goes one way: a name that StaysInFolder refuses may move the folder part, and
    // nothing is asked of it.
    if (core::StaysInFolder(name) && core::FolderPart(path) != folder) {
        return Quoted(name) + " stays in its folder, but joined to " + Quoted(folder) +
               " its folder part is " + Quoted(core::FolderPart(path));
    }
    return {};
}

std::string CheckEntryOf(std::string_view name) {
    // A name ending in a dot has the entry of the same name without the dot, and a blank in
    // the extension moves into the description: only the other names can come back.
    const auto dot = name.rfind('.');
    // "Le pont." and "a.b c" are passed over here; "Le pont.003" and a name with no dot at all go
    // on to the round trip.
    if (dot != std::string_view::npos &&
        (dot + 1 == name.size() || name.find(' ', dot) != std::string_view::npos)) {
        return {};
    }
    const std::string entry = core::ArchiveEntryFromFileName(name);
    const std::string back = core::ArchiveFileNameFromEntry(entry);
    if (back != name) {
        return Quoted(name) + " has the entry " + Quoted(entry) + ", which gives back " +
               Quoted(back);
    }
    return {};
}

std::string CheckMasksOn(std::string_view name) {
    // Only one direction is a rule: a name may match the mask without being a savegame's.
    if (core::SavegameSlotOf(name) && !core::MatchesMask(name, core::kSavegameMask)) {
        return Quoted(name) + " is a savegame but does not match the savegame mask";
    }
    if (!core::MatchesMask(name, "*")) {
        return Quoted(name) + " does not match \"*\"";
    }
    // For "a.B" the patterns are "*", "*b", "*.b" and "*A.b": each ending of the name, from the
    // empty one on, with its case turned round.
    for (std::size_t length = 0; length <= std::min(name.size(), kLongestSuffix); ++length) {
        const auto suffix = name.substr(name.size() - length);
        if (suffix.find(';') != std::string_view::npos) {
            continue; // it would split the pattern in two
        }
        const std::string pattern = "*" + FlippedAsciiCase(suffix);
        if (!core::MatchesMask(name, pattern)) {
            return Quoted(name) + " ends with " + Quoted(suffix) + " but does not match " +
                   Quoted(pattern);
        }
    }
    return {};
}

// A strict total order: irreflexive, exactly one of a < b and b < a for distinct entries,
// transitive.
std::string CheckEntryOrder(const std::vector<std::string>& entries) {
    const std::size_t n = entries.size();
    // Row a, column b holds whether entry a comes before entry b. Each pair is asked once, and the
    // triples below only look up: twelve names make 24 entries, so 576 comparisons serve 13,824
    // triples.
    std::vector<bool> less(n * n);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            less[a * n + b] = core::ArchiveEntryLess(entries[a], entries[b]);
        }
    }
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            // Entries can repeat, since a name may equal its own entry. Equal texts must not come
            // before each other, which also covers an entry against itself.
            const bool distinct = entries[a] != entries[b];
            if (less[a * n + b] && (!distinct || less[b * n + a])) {
                return "both " + Quoted(entries[a]) + " < " + Quoted(entries[b]) + " and " +
                       Quoted(entries[b]) + " < " + Quoted(entries[a]);
            }
            if (distinct && !less[a * n + b] && !less[b * n + a]) {
                return "neither of " + Quoted(entries[a]) + " and " + Quoted(entries[b]) +
                       " comes first";
            }
            for (std::size_t c = 0; c < n; ++c) {
                if (less[a * n + b] && less[b * n + c] && !less[a * n + c]) {
                    return Quoted(entries[a]) + " < " + Quoted(entries[b]) + " < " +
                           Quoted(entries[c]) + " but not " + Quoted(entries[a]) + " < " +
                           Quoted(entries[c]);
                }
            }
        }
    }
    return {};
}

std::size_t QuestionMarksIn(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '?'));
}

} // namespace

// Makes any bytes printable on one line of plain ASCII. The backslash is escaped as well, so a
// real line feed, shown as \x0A, differs from those four characters in the input.
std::string Quoted(std::string_view bytes) {
    constexpr std::size_t kShown = 160;
    std::string text = "\"";
    for (const char c : bytes.substr(0, kShown)) {
        // Unsigned, so that 0xE8 is written as \xE8; a negative char would be widened and printed
        // with leading Fs.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
            text += escaped.data();
        } else {
            text += c;
        }
    }
    text += '"';
    if (bytes.size() > kShown) {
        text += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return text;
}

// An empty result means that all held. The folder must end with a separator and serve nothing
// else, because every file in it is deleted at the end.
std::string CheckHeader(std::string_view input, const std::string& folder) {
    const FolderEmptier emptier(folder);
    // The length picks the name, so the same input meets the same name again when a failure is
    // repeated. With five names, 77 bytes take index 2, "St. Jean.1000".
    const std::string name(kArchiveNames[input.size() % kArchiveNames.size()]);
    if (const int error = WriteNewFile(folder + name, input); error != 0) {
        return "the input cannot be written to " + Quoted(folder + name) + ": error " +
               std::to_string(error);
    }
    if (auto problem = CheckReadHeader(input, folder + name); !problem.empty()) {
        return problem;
    }
    return CheckRenumberArchive(input, folder, name);
}

std::string CheckNames(std::string_view input) {
    const auto names = NamesIn(input);
    std::vector<std::string> entries;
    for (const auto name : names) {
        // All three checks run before the first result is looked at; the problem reported is the
        // first in this order.
        for (const auto& problem : {CheckPathOf(name), CheckEntryOf(name), CheckMasksOn(name)}) {
            if (!problem.empty()) {
                return problem;
            }
        }
        // The raw name is ordered along with its entry, so the order must also hold for texts that
        // are not well-formed entries.
        entries.emplace_back(name);
        entries.push_back(core::ArchiveEntryFromFileName(name));
    }
    return CheckEntryOrder(entries);
}

std::string CheckText(std::string_view input) {
    // Starts false, so the conversion must set it to true itself.
    bool lossless = false;
    const std::string utf8 = core::Utf8FromAnsi(input);
    const std::string back = core::AnsiFromUtf8(utf8, &lossless);
    if (back != input || !lossless) {
        return Quoted(input) + " went to UTF-8 as " + Quoted(utf8) + " and came back as " +
               Quoted(back) + (lossless ? "" : ", said lossy");
    }

    // The input is now taken as UTF-8, well-formed or not. A loss has to show as question marks
    // beyond the input's own: with one already there, a second in the result means lossy, and the
    // flag must say so.
    const std::string ansi = core::AnsiFromUtf8(input, &lossless);
    const bool added = QuestionMarksIn(ansi) != QuestionMarksIn(input);
    if (lossless == added) {
        return "the UTF-8 " + Quoted(input) + " gave " + Quoted(ansi) +
               (lossless ? ", said lossless" : ", said lossy");
    }
    // Without a loss the way back must give the very same bytes, so a malformed sequence cannot
    // pass for the character it resembles.
    if (lossless && core::Utf8FromAnsi(ansi) != input) {
        return "the UTF-8 " + Quoted(input) + " gave " + Quoted(ansi) +
               ", said lossless, which is other UTF-8";
    }

    // Any bytes but NUL can be a name on disk: its text names it again, and the eye sees one
    // character per byte of text or fewer, with no mark left.
    const std::string disk(input.substr(0, input.find('\0')));
    const std::string text = core::TextOfDiskName(disk);
    const auto again = core::DiskNameOf(text);
    if (!again || *again != disk || !core::MarksAreWhole(text)) {
        return "the name on disk " + Quoted(disk) + " became " + Quoted(text) +
               (again ? " and then " + Quoted(*again) : " that names nothing");
    }
    // The name was cut at its first NUL, so a NUL shown here can only be left from a mark that
    // TextOfDiskName put in.
    if (const std::string shown = core::ForTheEye(text);
        shown.find('\0') != std::string::npos || shown.size() > disk.size()) {
        return "the name on disk " + Quoted(disk) + " shows as " + Quoted(shown);
    }
    return {};
}

} // namespace fuzz
