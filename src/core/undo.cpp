// SPDX-License-Identifier: GPL-3.0-or-later
#include "undo.h"

#include "copier.h"
#include "header.h"
#include "hooks.h"
#include "names.h"
#include "program_state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace core {
namespace {

// The record being made, and the previous one while the new one takes its place.
constexpr std::string_view kNewSuffix = "-nouvelle";
constexpr std::string_view kOldSuffix = "-ancienne";
// The journal grows one line per change, each on the disk before its change; the record file
// is written once the command has ended, with the stamp of every file it left.
constexpr std::string_view kJournalName = "journal";
constexpr std::string_view kRecordName = "releve";
constexpr std::string_view kRecordTemporaryName = "releve.tmp";
constexpr std::string_view kKeptPrefix = "garde-";
constexpr std::string_view kHeading = "annulation";
constexpr std::string_view kEnd = "fin";
constexpr std::string_view kWrite = "ecrit";
constexpr std::string_view kDelete = "supprime";
// A file about to go to the trash; the line after it says where it went, or that there was no
// trash for it (then the ordinary deletion follows).
constexpr std::string_view kTrash = "corbeille";
constexpr std::string_view kTrashed = "dans";
constexpr std::string_view kRenumber = "renumerote";
constexpr std::string_view kStamp = "etat";
constexpr std::string_view kAbsent = "-";

constexpr std::array<std::pair<UndoCommand, std::string_view>, 4> kCommandWords{{
    {UndoCommand::Archiving, "archivage"},
    {UndoCommand::Deletion, "suppression"},
    {UndoCommand::Export, "export"},
    {UndoCommand::Reindexing, "reindexage"},
}};

std::string RecordFolder(std::string_view suffix = {}) {
    std::string folder = Program.ArchiveFolder;
    folder += kUndoFolderName;
    folder += suffix;
    return folder;
}

std::string Inside(const std::string& folder, std::string_view name) {
    return folder + kSeparator + std::string(name);
}

const std::string& FolderOf(UndoPlace place) {
    return place == UndoPlace::GameFolder ? Program.ProgramFolder : Program.ArchiveFolder;
}

// Names are outside input and may hold any byte (blanks, line ends): the record holds them in
// hexadecimal.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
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

template <typename Number> std::optional<Number> NumberFrom(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? std::optional(value)
                                                                    : std::nullopt;
}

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

std::string EntryLine(const UndoEntry& entry) {
    std::string line;
    switch (entry.kind) {
    case UndoEntry::Kind::Write:
    case UndoEntry::Kind::Delete:
        line = std::string(entry.kind == UndoEntry::Kind::Write ? kWrite : kDelete) + ' ' +
               PlaceWord(entry.place) + ' ' + Hex(entry.name);
        for (const auto& old : entry.olds) {
            line += ' ' + Hex(old.name) + ' ' + old.copy;
        }
        break;
    case UndoEntry::Kind::Trash:
        line = std::string(kTrash) + ' ' + PlaceWord(entry.place) + ' ' + Hex(entry.name);
        if (!entry.trashed.empty()) {
            line += '\n' + std::string(kTrashed) + ' ' + Hex(entry.trashed);
        }
        break;
    case UndoEntry::Kind::Renumber:
        line = std::string(kRenumber) + ' ' + Hex(entry.oldName) + ' ' + Hex(entry.name) + ' ' +
               std::to_string(entry.bytes[0]) + ' ' + std::to_string(entry.bytes[1]);
        break;
    }
    return line + '\n';
}

std::string StampLine(const std::optional<FileStamp>& stamp) {
    if (!stamp) {
        return std::string(kStamp) + ' ' + std::string(kAbsent) + '\n';
    }
    return std::string(kStamp) + ' ' + std::to_string(stamp->size) + ' ' +
           std::to_string(stamp->modified) + ' ' + std::to_string(stamp->volume) + ' ' +
           std::to_string(stamp->identity) + '\n';
}

std::optional<UndoEntry> EntryFrom(const std::vector<std::string_view>& words) {
    UndoEntry entry;
    if (words[0] == kRenumber) {
        if (words.size() != 5) {
            return std::nullopt;
        }
        auto oldName = NameFromHex(words[1]);
        auto name = NameFromHex(words[2]);
        const auto low = NumberFrom<unsigned char>(words[3]);
        const auto high = NumberFrom<unsigned char>(words[4]);
        if (!oldName || !name || !low || !high) {
            return std::nullopt;
        }
        entry.kind = UndoEntry::Kind::Renumber;
        entry.place = UndoPlace::ArchiveFolder;
        entry.oldName = std::move(*oldName);
        entry.name = std::move(*name);
        entry.bytes = {*low, *high};
        return entry;
    }
    if (words[0] == kTrash) {
        const auto place = words.size() == 3 ? PlaceFrom(words[1]) : std::nullopt;
        auto name = place ? NameFromHex(words[2]) : std::nullopt;
        if (!name) {
            return std::nullopt;
        }
        entry.kind = UndoEntry::Kind::Trash;
        entry.place = *place;
        entry.name = std::move(*name);
        return entry;
    }
    const bool write = words[0] == kWrite;
    if ((!write && words[0] != kDelete) || words.size() < 3 || words.size() % 2 == 0 ||
        (!write && words.size() != 5)) {
        return std::nullopt;
    }
    const auto place = PlaceFrom(words[1]);
    auto name = NameFromHex(words[2]);
    if (!place || !name) {
        return std::nullopt;
    }
    entry.kind = write ? UndoEntry::Kind::Write : UndoEntry::Kind::Delete;
    entry.place = *place;
    entry.name = std::move(*name);
    for (std::size_t i = 3; i + 1 < words.size(); i += 2) {
        auto oldName = NameFromHex(words[i]);
        if (!oldName || !words[i + 1].starts_with(kKeptPrefix) || !StaysInFolder(words[i + 1])) {
            return std::nullopt;
        }
        entry.olds.push_back({std::move(*oldName), std::string(words[i + 1])});
    }
    return entry;
}

std::optional<FileStamp> StampFrom(const std::vector<std::string_view>& words) {
    const auto size = NumberFrom<std::int64_t>(words[1]);
    const auto modified = NumberFrom<std::int64_t>(words[2]);
    const auto volume = NumberFrom<std::uint64_t>(words[3]);
    const auto identity = NumberFrom<std::uint64_t>(words[4]);
    if (!size || !modified || !volume || !identity) {
        return std::nullopt;
    }
    return FileStamp{*size, *modified, *volume, *identity};
}

struct Record {
    std::optional<UndoCommand> command;
    std::vector<UndoEntry> entries;
    bool complete = false; // the record file, ended with its closing line
};

// Reads a journal or a record file. A line cut short by a crash, and whatever follows a line
// that does not read, count as never written.
Record ParseRecord(std::string_view text) {
    Record record;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        const auto words = Words(text.substr(start, end - start));
        if (!record.command) {
            for (const auto& [command, word] : kCommandWords) {
                if (words.size() == 2 && words[0] == kHeading && words[1] == word) {
                    record.command = command;
                }
            }
            if (!record.command) {
                break;
            }
        } else if (words[0] == kEnd && words.size() == 1) {
            record.complete = true;
            break;
        } else if (words[0] == kStamp && !record.entries.empty() &&
                   (words.size() == 2 || words.size() == 5)) {
            if (words.size() == 5) {
                record.entries.back().left = StampFrom(words);
            }
        } else if (words[0] == kTrashed && words.size() == 2 && !record.entries.empty() &&
                   record.entries.back().kind == UndoEntry::Kind::Trash &&
                   record.entries.back().trashed.empty()) {
            if (words[1] == kAbsent) {
                record.entries.pop_back(); // no trash for it: the deletion's own entry follows
            } else if (auto trashed = FromHex(words[1]);
                       trashed && !trashed->empty() && trashed->find('\0') == std::string::npos) {
                record.entries.back().trashed = std::move(*trashed);
            } else {
                break;
            }
        } else if (auto entry = EntryFrom(words)) {
            record.entries.push_back(std::move(*entry));
        } else {
            break;
        }
    }
    return record;
}

std::optional<std::string> ReadWhole(const std::string& path) {
    FileSystem& fs = Fs();
    FileHandle file = core::kNoFile;
    if (fs.Open(path, OpenMode::Read, file) != 0) {
        return std::nullopt;
    }
    FileGuard guard(fs, file);
    std::int64_t size = 0;
    if (fs.Size(file, size) != 0 || size < 0) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    const Transfer read = fs.Read(file, text.data(), text.size());
    if (read.error != 0) {
        return std::nullopt;
    }
    text.resize(read.bytes);
    return text;
}

// Writes `text` at the end of an open file and puts it on the disk; 0 or the error number.
int WriteThrough(FileHandle file, std::string_view text) {
    FileSystem& fs = Fs();
    const Transfer written = fs.Write(file, text.data(), text.size());
    if (written.error != 0) {
        return written.error;
    }
    return written.bytes < text.size() ? kDiskFullError : fs.Flush(file);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    FileStamp stamp;
    return Fs().Stamp(path, stamp) == 0 ? std::optional(stamp) : std::nullopt;
}

void StampWhatIsLeft(std::vector<UndoEntry>& entries) {
    for (auto& entry : entries) {
        entry.left = StampOf(FolderOf(entry.place) + entry.name);
    }
}

std::string_view WordOf(UndoCommand command) {
    for (const auto& [known, word] : kCommandWords) {
        if (known == command) {
            return word;
        }
    }
    return {};
}

std::string Heading(UndoCommand command) {
    return std::string(kHeading) + ' ' + std::string(WordOf(command)) + '\n';
}

// The complete record, written beside and renamed, so that a record file is always whole.
bool WriteRecord(const std::string& folder, UndoCommand command,
                 const std::vector<UndoEntry>& entries) {
    std::string text = Heading(command);
    for (const auto& entry : entries) {
        text += EntryLine(entry) + StampLine(entry.left);
    }
    text += std::string(kEnd) + '\n';
    FileSystem& fs = Fs();
    const std::string temporary = Inside(folder, kRecordTemporaryName);
    fs.Delete(temporary);
    FileHandle file = core::kNoFile;
    if (fs.CreateNew(temporary, file) != 0) {
        return false;
    }
    const int error = WriteThrough(file, text);
    if (fs.Close(file) != 0 || error != 0) {
        fs.Delete(temporary);
        return false;
    }
    return fs.RenameNoReplace(temporary, Inside(folder, kRecordName)) == 0;
}

// Removes a record folder with every copy in it.
bool RemoveRecordFolder(const std::string& folder) {
    FileSystem& fs = Fs();
    for (const auto& name : fs.ListFiles(folder).names) {
        DeleteWhileYielding(Inside(folder, name)); // a kept copy may be the last of a large file
    }
    return fs.DeleteFolder(folder) == 0;
}

// The new record, complete, takes the place of the previous one. Each step leaves folders from
// which CompleteUndoRecord goes on after a crash.
bool TakePlace() {
    FileSystem& fs = Fs();
    const std::string current = RecordFolder();
    const std::string previous = RecordFolder(kOldSuffix);
    if (fs.IsFolder(previous) && !RemoveRecordFolder(previous)) {
        return false;
    }
    if (fs.IsFolder(current) && fs.RenameNoReplace(current, previous) != 0) {
        return false;
    }
    if (fs.RenameNoReplace(RecordFolder(kNewSuffix), current) != 0) {
        return false;
    }
    RemoveRecordFolder(previous);
    return true;
}

// Keeps the old bytes of `source` as `copy`: a second name costs nothing and is safe, as every
// change the commands make to a kept file replaces it or deletes it, never writes into it.
bool Keep(const std::string& source, const std::string& copy) {
    if (Fs().HardLink(source, copy) == 0) {
        return true;
    }
    const bool copyError = std::exchange(Program.CopyErrorFlag, false);
    const CopyRun run;
    const bool kept = CopyFileBlocks(source, copy, 0) == 0 && !Program.CopyErrorFlag;
    Program.CopyErrorFlag = copyError;
    return kept;
}

bool ResistsChange(const std::string& path) {
    unsigned attributes = 0;
    return Fs().GetAttributes(path, attributes) == 0 && (attributes & kAttributeReadOnly) != 0;
}

using SaveNumberBytes = std::array<unsigned char, 2>;

// The save number bytes of an archive; nothing when they cannot be read, and then `openError`
// tells whether the archive did not even open.
std::optional<SaveNumberBytes> ReadSaveNumberBytes(const std::string& path,
                                                   int* openError = nullptr) {
    FileSystem& fs = Fs();
    FileHandle file = core::kNoFile;
    if (const int error = fs.Open(path, OpenMode::Read, file); error != 0) {
        if (openError != nullptr) {
            *openError = error;
        }
        return std::nullopt;
    }
    FileGuard guard(fs, file);
    SaveNumberBytes bytes{};
    if (fs.Seek(file, kSaveNumberOffset) != 0) {
        return std::nullopt;
    }
    const Transfer read = fs.Read(file, bytes.data(), bytes.size());
    return read.error == 0 && read.bytes == bytes.size() ? std::optional(bytes) : std::nullopt;
}

bool WriteSaveNumberBytes(const std::string& path, const SaveNumberBytes& bytes) {
    FileSystem& fs = Fs();
    FileHandle file = core::kNoFile;
    if (fs.Open(path, OpenMode::ReadWrite, file) != 0) {
        return false;
    }
    FileGuard guard(fs, file);
    if (fs.Seek(file, kSaveNumberOffset) != 0) {
        return false;
    }
    const Transfer written = fs.Write(file, bytes.data(), bytes.size());
    return written.error == 0 && written.bytes == bytes.size() && guard.Close() == 0;
}

// The archive gets its old save number bytes, then its old name; false when it stays as it is.
bool RenumberBack(const UndoEntry& entry) {
    FileSystem& fs = Fs();
    const std::string now = Program.ArchiveFolder + entry.name;
    const std::string before = Program.ArchiveFolder + entry.oldName;
    const bool rename = entry.oldName != entry.name;
    if (rename && !fs.CaseVariants(before).empty()) {
        return false; // another file took the old name since
    }
    const auto current = ReadSaveNumberBytes(now);
    if (!current || !WriteSaveNumberBytes(now, entry.bytes)) {
        return false;
    }
    if (rename && fs.RenameNoReplace(now, before) != 0) {
        WriteSaveNumberBytes(now, *current);
        return false;
    }
    return true;
}

// The desktop's trash keeps a note beside each file it holds (`Trash/files/NAME` and
// `Trash/info/NAME.trashinfo`): a file taken out of it takes its note along.
void RemoveTrashNote(const std::string& trashed) {
    const std::string_view files = FolderPart(trashed);
    if (files.size() < 2 || FileNamePart(files.substr(0, files.size() - 1)) != "files") {
        return;
    }
    const std::string_view trash = FolderPart(files.substr(0, files.size() - 1));
    const std::string note = std::string(trash) + "info" + kSeparator +
                             std::string(FileNamePart(trashed)) + ".trashinfo";
    if (Fs().IsFile(note)) {
        Fs().Delete(note);
    }
}

// Takes one change back; the name to give the user when it stays as it is, else empty.
std::string TakeBackEntry(const UndoEntry& entry, const std::string& record) {
    FileSystem& fs = Fs();
    const std::string& folder = FolderOf(entry.place);
    switch (entry.kind) {
    case UndoEntry::Kind::Write:
        if (entry.olds.empty()) {
            return entry.left && DeleteWhileYielding(folder + entry.name) != 0 ? entry.name
                                                                               : std::string{};
        }
        // The first old file takes the place of what the command wrote; case twins come back
        // beside it.
        for (std::size_t i = 0; i < entry.olds.size(); ++i) {
            const auto& old = entry.olds[i];
            const std::string kept = Inside(record, old.copy);
            const int error = i == 0 && entry.left ? fs.Replace(kept, folder + old.name)
                                                   : fs.RenameNoReplace(kept, folder + old.name);
            if (error != 0) {
                return old.name;
            }
        }
        return {};
    case UndoEntry::Kind::Delete:
        // A file the command could not delete is still there as it was.
        if (!entry.left &&
            fs.RenameNoReplace(Inside(record, entry.olds.front().copy), folder + entry.name) != 0) {
            return entry.name;
        }
        return {};
    case UndoEntry::Kind::Trash:
        // Still in place: the trash did not take it. Out of the trash since (emptied, or put
        // back by the file manager), or gone there unseen by a crash: it cannot come back.
        if (entry.left) {
            return {};
        }
        if (entry.trashed.empty() || fs.RenameNoReplace(entry.trashed, folder + entry.name) != 0) {
            return entry.name;
        }
        RemoveTrashNote(entry.trashed);
        return {};
    case UndoEntry::Kind::Renumber:
        if (entry.left && !RenumberBack(entry)) {
            return entry.oldName;
        }
        return {};
    }
    return {};
}

UndoEntry NewEntry(UndoEntry::Kind kind, UndoPlace place, const std::string& name) {
    UndoEntry entry;
    entry.kind = kind;
    entry.place = place;
    entry.name = name;
    return entry;
}

void ShowRefusal(const std::string& name) {
    ShowMessage(MessageKind::Error,
                "Impossible de garder une copie du fichier <" + name +
                    "> pour pouvoir l'annuler !\n\rLe disque est probablement plein ou "
                    "prot\xE9g\xE9 contre l'\xE9"
                    "criture.\n\rLa commande s'arr\xEAte l\xE0, ce fichier n'est pas modifi\xE9.",
                static_cast<MessageButtons>(MessageButton::Ok));
}

void ShowUnfinishedRecord() {
    ShowMessage(MessageKind::Error,
                "Impossible de terminer l'enregistrement de l'annulation dans <" +
                    RecordFolder(kNewSuffix) +
                    "> !\n\rIl sera termin\xE9 au prochain d\xE9marrage du programme.",
                static_cast<MessageButtons>(MessageButton::Ok));
}

} // namespace

UndoRecording::UndoRecording(UndoCommand command) : command_(command) {}

UndoRecording::~UndoRecording() {
    Finish();
}

bool UndoRecording::Refuse(const std::string& name) {
    if (!refused_) {
        refused_ = true;
        ShowRefusal(name);
    }
    return false;
}

bool UndoRecording::Begin(const std::string& name) {
    if (!folder_.empty()) {
        return true;
    }
    // What a crash left is put in order first, so the new record starts from a clean folder.
    CompleteUndoRecord();
    FileSystem& fs = Fs();
    const std::string folder = RecordFolder(kNewSuffix);
    if (fs.CreateFolder(folder) != 0) {
        return Refuse(name);
    }
    folder_ = folder;
    if (fs.CreateNew(Inside(folder_, kJournalName), journal_) != 0 ||
        WriteThrough(journal_, Heading(command_)) != 0) {
        return Refuse(name);
    }
    return true;
}

bool UndoRecording::Append(UndoEntry entry, const std::string& name) {
    if (WriteThrough(journal_, EntryLine(entry)) != 0) {
        return Refuse(name);
    }
    entries_.push_back(std::move(entry));
    return true;
}

bool UndoRecording::BeforeWrite(UndoPlace place, const std::string& name) {
    if (refused_) {
        return false;
    }
    FileSystem& fs = Fs();
    std::vector<std::string> olds;
    for (auto& variant : fs.CaseVariants(FolderOf(place) + name)) {
        if (ResistsChange(variant)) {
            return true; // the copy will not replace it: nothing changes
        }
        if (fs.IsFile(variant)) {
            olds.push_back(std::move(variant));
        }
    }
    if (!Begin(name)) {
        return false;
    }
    UndoEntry entry = NewEntry(UndoEntry::Kind::Write, place, name);
    for (const auto& old : olds) {
        std::string copy = std::string(kKeptPrefix) + std::to_string(++kept_);
        if (!Keep(old, Inside(folder_, copy))) {
            return Refuse(name);
        }
        entry.olds.push_back({std::string(FileNamePart(old)), std::move(copy)});
    }
    return Append(std::move(entry), name);
}

bool UndoRecording::BeforeDelete(UndoPlace place, const std::string& name) {
    if (refused_) {
        return false;
    }
    const std::string path = FolderOf(place) + name;
    if (!Fs().IsFile(path) || ResistsChange(path)) {
        return true; // the deletion will not take anything away
    }
    if (!Begin(name)) {
        return false;
    }
    std::string copy = std::string(kKeptPrefix) + std::to_string(++kept_);
    if (!Keep(path, Inside(folder_, copy))) {
        return Refuse(name);
    }
    UndoEntry entry = NewEntry(UndoEntry::Kind::Delete, place, name);
    entry.olds.push_back({name, std::move(copy)});
    return Append(std::move(entry), name);
}

std::optional<bool> UndoRecording::Trash(UndoPlace place, const std::string& name) {
    if (!HasTrash()) {
        return std::nullopt;
    }
    if (!Begin(name) || !Append(NewEntry(UndoEntry::Kind::Trash, place, name), name)) {
        return false;
    }
    auto trashed = MoveToTrash(FolderOf(place) + name);
    if (!trashed) {
        entries_.pop_back();
        if (WriteThrough(journal_, std::string(kTrashed) + ' ' + std::string(kAbsent) + '\n') !=
            0) {
            return Refuse(name);
        }
        return std::nullopt;
    }
    // The record file written at the end holds where it went; this line serves only if the
    // program ends before, and without it the entry says it cannot be taken back.
    WriteThrough(journal_, std::string(kTrashed) + ' ' + Hex(*trashed) + '\n');
    entries_.back().trashed = std::move(*trashed);
    return true;
}

UndoRecording::Deletion UndoRecording::Delete(UndoPlace place, const std::string& name) {
    if (refused_) {
        return Deletion::Stopped;
    }
    const std::string path = FolderOf(place) + name;
    if (Fs().IsFile(path) && !ResistsChange(path)) {
        if (const auto trashed = Trash(place, name)) {
            return *trashed ? Deletion::Done : Deletion::Stopped;
        }
    }
    if (!BeforeDelete(place, name)) {
        return Deletion::Stopped;
    }
    return Fs().Delete(path) == 0 ? Deletion::Done : Deletion::Failed;
}

bool UndoRecording::BeforeRenumber(const std::string& name, const std::string& newName) {
    if (refused_) {
        return false;
    }
    // Renumbering writes into the archive itself: a second name would see the write, so only
    // its two bytes are kept. Bytes that cannot be read now cannot be put back later: the
    // archive is left as it is.
    int openError = 0;
    const auto bytes = ReadSaveNumberBytes(Program.ArchiveFolder + name, &openError);
    if (!bytes && openError != 0) {
        // Vanished or locked: said as the renumbering itself says it, and the loop stops.
        ReportOpenFailure(openError, Program.ArchiveFolder + name);
        refused_ = true;
        return false;
    }
    if (!bytes) {
        return Refuse(name);
    }
    if (!Begin(name)) {
        return false;
    }
    UndoEntry entry = NewEntry(UndoEntry::Kind::Renumber, UndoPlace::ArchiveFolder, newName);
    entry.oldName = name;
    entry.bytes = *bytes;
    return Append(std::move(entry), name);
}

void UndoRecording::Finish() {
    if (std::exchange(finished_, true) || folder_.empty()) {
        return;
    }
    FileSystem& fs = Fs();
    if (journal_ != core::kNoFile) {
        fs.Close(std::exchange(journal_, core::kNoFile));
    }
    if (entries_.empty()) {
        RemoveRecordFolder(folder_); // nothing changed: the previous record stays
        return;
    }
    StampWhatIsLeft(entries_);
    if (!WriteRecord(folder_, command_, entries_) || !TakePlace()) {
        ShowUnfinishedRecord();
    }
}

std::optional<UndoCommand> RecordedCommand() {
    if (Fs().IsFolder(RecordFolder(kNewSuffix))) {
        return std::nullopt; // an unfinished record stands before the last complete one
    }
    const auto text = ReadWhole(Inside(RecordFolder(), kRecordName));
    if (!text) {
        return std::nullopt;
    }
    const Record record = ParseRecord(*text);
    return record.complete ? record.command : std::nullopt;
}

void CompleteUndoRecord() {
    FileSystem& fs = Fs();
    const std::string fresh = RecordFolder(kNewSuffix);
    if (fs.IsFolder(fresh) && !fs.IsFile(Inside(fresh, kRecordName))) {
        Record journal = ParseRecord(ReadWhole(Inside(fresh, kJournalName)).value_or(""));
        if (!journal.command || journal.entries.empty()) {
            RemoveRecordFolder(fresh); // it ended before its first change
        } else {
            StampWhatIsLeft(journal.entries);
            if (!WriteRecord(fresh, *journal.command, journal.entries)) {
                return;
            }
        }
    }
    if (fs.IsFolder(fresh)) {
        TakePlace();
    } else if (const std::string previous = RecordFolder(kOldSuffix); fs.IsFolder(previous)) {
        RemoveRecordFolder(previous);
    }
}

std::vector<std::string> TakeBack() {
    const std::string folder = RecordFolder();
    const auto text = ReadWhole(Inside(folder, kRecordName));
    const Record record = text ? ParseRecord(*text) : Record{};
    if (!record.complete) {
        return {};
    }
    std::vector<std::string> leftAlone;
    const auto leave = [&](const std::string& name) {
        if (!name.empty() &&
            std::find(leftAlone.begin(), leftAlone.end(), name) == leftAlone.end()) {
            leftAlone.push_back(name);
        }
    };
    // Every file is judged as the command left it, before anything is taken back.
    std::vector<bool> changedSince;
    for (const auto& entry : record.entries) {
        changedSince.push_back(StampOf(FolderOf(entry.place) + entry.name) != entry.left);
    }
    // Last change first: a name freed by a later change is free again for an earlier one.
    for (std::size_t i = record.entries.size(); i-- > 0;) {
        const UndoEntry& entry = record.entries[i];
        leave(changedSince[i] ? entry.name : TakeBackEntry(entry, folder));
    }
    RemoveRecordFolder(folder);
    return leftAlone;
}

} // namespace core
