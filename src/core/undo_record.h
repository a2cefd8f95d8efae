// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The undo record's contents and their text on the disk. One line per change, written to the
// journal before the change; the record file repeats them once the command has ended, each
// followed by what the file holds after it, and closes with an end line.
#include "content.h"
#include "header.h"
#include "undo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// An old file of a change: its name, the name of its kept copy in the record (none for a file
// that went to the trash or was renumbered), what it held and its date.
struct UndoKept {
    std::string name;
    std::string copy;
    Content content;
    std::int64_t modified = 0;
};

// One change of a command as the record holds it.
struct UndoEntry {
    enum class Kind { Write, Delete, Trash, Renumber };
    Kind kind = Kind::Write;
    UndoPlace place = UndoPlace::GameFolder;
    // The name the command left the file under: written, deleted, or the renumbered name.
    std::string name;
    // Write: every case variant of the name that was there before; Delete, Trash, Renumber:
    // the file before (a renumbered archive's old name).
    std::vector<UndoKept> olds;
    // Write: the file the copy was made from, whose bytes it wrote; empty when unknown.
    UndoPlace sourcePlace = UndoPlace::GameFolder;
    std::string source;
    // Trash: the path the file has in the trash; empty when the move was not seen to end.
    std::string trashed;
    // Renumber: the archive's save number bytes before.
    SaveNumberBytes bytes{};
    // After the command, once proven: what the file at `name` holds, none when there is none.
    bool proven = false;
    std::optional<Content> left;
};

struct UndoRecordText {
    std::optional<UndoCommand> command;
    std::vector<UndoEntry> entries;
    bool complete = false; // the record file, ended with its end line
};

inline constexpr std::string_view kKeptPrefix = "garde-";

std::string HeadingLine(UndoCommand command);
// The entry's line for the journal, and the line of where a trashed file went.
std::string EntryLine(const UndoEntry& entry);
std::string TrashedLine(const std::string& trashed);
// The whole record file.
std::string RecordText(UndoCommand command, const std::vector<UndoEntry>& entries);

// Reads a journal or a record file. A line cut short by a crash, and whatever follows a line
// that does not read, count as never written. `turn` is called every few hundred lines.
UndoRecordText ParseRecord(std::string_view text, const std::function<void()>& turn = {});

} // namespace core
