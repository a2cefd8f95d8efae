// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Properties of the core that hold for any input whatsoever. Each check returns empty text when
// they all hold, else a description of the first one broken. The fuzz targets call them on
// generated inputs; the core tests replay the seed corpus and every input once found failing.
#include <string>
#include <string_view>

namespace fuzz {

// `input` is a whole file, written under an archive's name into `folder` (program text ending
// in the separator, a folder of its own that nothing else writes to). Its header is read, then
// the archive is renumbered to a number taken from the input. The folder is left empty.
std::string CheckHeader(std::string_view input, const std::string& folder);

// `input` holds a few Windows-1252 names, one per line: the paths they make, the order of
// archive entries between them, entries and back, the savegame mask and wildcard suffixes.
std::string CheckNames(std::string_view input);

// `input` is both Windows-1252 text taken to UTF-8 and back, and arbitrary bytes taken for
// UTF-8 and for a name on disk.
std::string CheckText(std::string_view input);

// Bytes as a readable C-like literal, shortened when long.
std::string Quoted(std::string_view bytes);

} // namespace fuzz
