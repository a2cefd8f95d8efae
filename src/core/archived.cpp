// SPDX-License-Identifier: GPL-3.0-or-later
#include "archived.h"

#include "header.h"
#include "names.h"
#include "text.h"

#include <algorithm>
#include <chrono>

namespace core {
namespace {

// Longer than any coarse file-system clock lags behind the system's.
constexpr std::int64_t kRacyNanoseconds = 2'000'000'000;
// Fifteen savegames, each with its twins and the archives of its scene under other numbers of
// the same size, with room for the pairs of a few tables before.
constexpr std::size_t kKeptVerdicts = 1024;
constexpr ByteRange kSaveNumberBytes{static_cast<std::int64_t>(kSaveNumberOffset), 2};

// Names that differ only in A-Z case get the same hash. Different names may too, so a match still
// has to be confirmed on the names.
std::uint64_t FoldedHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(FoldAsciiCase(c))) * 1099511628211ull;
    }
    return hash;
}

// The scene of an archive name: all before its last dot.
std::string_view SceneOf(std::string_view name) {
    return name.substr(0, name.rfind('.'));
}

std::vector<std::pair<std::uint64_t, std::size_t>>::const_iterator
FirstOf(const std::vector<std::pair<std::uint64_t, std::size_t>>& index, std::uint64_t hash) {
    return std::lower_bound(index.begin(), index.end(),
                            std::pair<std::uint64_t, std::size_t>(hash, 0));
}

std::int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The same file in the same state, as far as anything but its bytes can tell.
bool Unchanged(const FileStamp& was, const FileStamp& now) {
    // A change time of 0 means none is known, and then the file never counts as unchanged.
    return was.changed != 0 && was.changed == now.changed && was.volume == now.volume &&
           was.identity == now.identity && was.size == now.size;
}

// For a comparison at 10 s, a change at 7.9 s is settled, but one at exactly 8 s is not. A change
// time ahead of the clock is not settled either.
bool Settled(const FileStamp& stamp, std::int64_t comparedAt) {
    return stamp.changed != 0 && stamp.changed < comparedAt - kRacyNanoseconds;
}

bool SameFile(const FileStamp& a, const FileStamp& b) {
    return a.volume == b.volume && a.identity == b.identity;
}

} // namespace

ArchiveNames::ArchiveNames(std::vector<std::string> names) : names_(std::move(names)) {
    byFoldedHash_.reserve(names_.size());
    bySceneHash_.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        byFoldedHash_.emplace_back(FoldedHash(names_[i]), i);
        if (IsArchiveFileName(names_[i])) {
            bySceneHash_.emplace_back(FoldedHash(SceneOf(names_[i])), i);
        }
    }
    std::sort(byFoldedHash_.begin(), byFoldedHash_.end());
    std::sort(bySceneHash_.begin(), bySceneHash_.end());
}

std::vector<std::string> ArchiveNames::TwinsOf(std::string_view name) const {
    const std::uint64_t hash = FoldedHash(name);
    std::vector<std::string> twins;
    for (auto at = FirstOf(byFoldedHash_, hash); at != byFoldedHash_.end() && at->first == hash;
         ++at) {
        const std::string& listed = names_[at->second];
        if (EqualsIgnoringAsciiCase(listed, name)) {
            twins.push_back(listed);
        }
    }
    std::stable_partition(twins.begin(), twins.end(),
                          [name](const std::string& twin) { return twin == name; });
    return twins;
}

std::vector<std::string> ArchiveNames::OtherNumbersOf(std::string_view name) const {
    std::vector<std::string> others;
    if (!IsArchiveFileName(name)) {
        return others;
    }
    const std::string_view scene = SceneOf(name);
    const std::uint64_t hash = FoldedHash(scene);
    // Equal hashes keep the listing's order: the index is sorted by position second.
    for (auto at = FirstOf(bySceneHash_, hash); at != bySceneHash_.end() && at->first == hash;
         ++at) {
        const std::string& listed = names_[at->second];
        if (EqualsIgnoringAsciiCase(SceneOf(listed), scene) &&
            !EqualsIgnoringAsciiCase(listed, name)) {
            others.push_back(listed);
        }
    }
    return others;
}

Likeness ComparedFiles::Compare(const std::string& first, const std::string& second) {
    // The time is taken before the files are looked at: a change after it is a later one.
    const std::int64_t comparedAt = NowNanoseconds();
    FileSystem& fs = Fs();
    FileStamp a, b;
    if (fs.Stamp(first, a) != 0 || fs.Stamp(second, b) != 0) {
        return Likeness::Unread;
    }
    if (a.size != b.size) {
        return Likeness::Different;
    }
    for (const auto& verdict : kept_) {
        if (Unchanged(verdict.first, a) && Unchanged(verdict.second, b)) {
            return verdict.likeness;
        }
    }
    Likeness likeness = CompareBytes(first, second, kSaveNumberBytes); // read now
    if (likeness == Likeness::SameButSetApart && a.size < static_cast<std::int64_t>(kHeaderSize)) {
        likeness = Likeness::Different;
    }
    if (likeness != Likeness::Unread && Settled(a, comparedAt) && Settled(b, comparedAt)) {
        std::erase_if(kept_, [&](const Verdict& verdict) {
            return SameFile(verdict.first, a) && SameFile(verdict.second, b);
        });
        if (kept_.size() == kKeptVerdicts) {
            kept_.erase(kept_.begin());
        }
        kept_.push_back({a, b, likeness});
    }
    return likeness;
}

Holding ArchiveHolding(const std::string& savegame, const std::string& archiveFolder,
                       std::string_view archiveName, const ArchiveNames& listed,
                       ComparedFiles& compared) {
    Holding holding;
    if (!StaysInFolder(archiveName)) {
        return holding;
    }
    for (auto& twin : listed.TwinsOf(archiveName)) {
        const Likeness likeness = compared.Compare(savegame, archiveFolder + twin);
        if (likeness == Likeness::Same) {
            holding.archive = std::move(twin);
            holding.otherBytes.clear();
            return holding;
        }
        if (likeness != Likeness::Unread && holding.otherBytes.empty()) {
            holding.otherBytes = std::move(twin);
        }
    }
    // A renumbering gives an archive another name and another save number, nothing else.
    for (auto& other : listed.OtherNumbersOf(archiveName)) {
        const Likeness likeness = compared.Compare(savegame, archiveFolder + other);
        if (likeness == Likeness::Same || likeness == Likeness::SameButSetApart) {
            holding.archive = std::move(other);
            holding.renumbered = true;
            holding.otherBytes.clear();
            return holding;
        }
    }
    return holding;
}

} // namespace core
