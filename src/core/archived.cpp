// SPDX-License-Identifier: GPL-3.0-or-later
#include "archived.h"

#include "copier.h"
#include "names.h"
#include "text.h"

#include <algorithm>
#include <chrono>

namespace core {
namespace {

// Longer than any coarse file-system clock lags behind the system's.
constexpr std::int64_t kRacyNanoseconds = 2'000'000'000;
// Fifteen savegames and their twins, with room for the pairs of a few tables before.
constexpr std::size_t kKeptVerdicts = 256;

// Names that differ only in A-Z case get the same hash. Different names may too, so a match still
// has to be confirmed on the names.
std::uint64_t FoldedHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(FoldAsciiCase(c))) * 1099511628211ull;
    }
    return hash;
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

// Sorts pairs of hash and index, leaving names_ in listing order; equal hashes are ordered by
// index, so they keep that order too.
ArchiveNames::ArchiveNames(std::vector<std::string> names) : names_(std::move(names)) {
    byFoldedHash_.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        byFoldedHash_.emplace_back(FoldedHash(names_[i]), i);
    }
    std::sort(byFoldedHash_.begin(), byFoldedHash_.end());
}

std::vector<std::string> ArchiveNames::TwinsOf(std::string_view name) const {
    const std::uint64_t hash = FoldedHash(name);
    // Index 0 is the lowest a pair can have, so the search lands on the first entry with this
    // hash.
    auto at = std::lower_bound(byFoldedHash_.begin(), byFoldedHash_.end(),
                               std::pair<std::uint64_t, std::size_t>(hash, 0));
    std::vector<std::string> twins;
    for (; at != byFoldedHash_.end() && at->first == hash; ++at) {
        const std::string& listed = names_[at->second];
        if (EqualsIgnoringAsciiCase(listed, name)) {
            twins.push_back(listed);
        }
    }
    // Moves the exact spelling to the front; the other twins stay in listing order.
    std::stable_partition(twins.begin(), twins.end(),
                          [name](const std::string& twin) { return twin == name; });
    return twins;
}

bool ComparedFiles::SameBytes(const std::string& first, const std::string& second) {
    // The time is taken before the files are looked at: a change after it is a later one.
    const std::int64_t comparedAt = NowNanoseconds();
    FileSystem& fs = Fs();
    FileStamp a, b;
    // A file that cannot be stamped gives false, and no verdict is kept for it.
    if (fs.Stamp(first, a) != 0 || fs.Stamp(second, b) != 0) {
        return false;
    }
    if (a.size != b.size) {
        return false;
    }
    // A verdict is found only for the files in the same order: first and second swapped count as
    // another pair.
    for (const auto& verdict : kept_) {
        if (Unchanged(verdict.first, a) && Unchanged(verdict.second, b)) {
            return verdict.same;
        }
    }
    const bool same = core::SameBytes(first, second); // read now, byte by byte
    // The stamps date from before the reading. A write during it gives the file a later change
    // time, so the kept verdict will not match afterwards. Differing files are kept as well as
    // equal ones.
    if (Settled(a, comparedAt) && Settled(b, comparedAt)) {
        // Drops what was known of an earlier state of this pair, which leaves at most one verdict
        // per ordered pair.
        std::erase_if(kept_, [&](const Verdict& verdict) {
            return SameFile(verdict.first, a) && SameFile(verdict.second, b);
        });
        // Verdicts are in the order they were added, so the oldest goes first; being found again
        // does not renew one.
        if (kept_.size() == kKeptVerdicts) {
            kept_.erase(kept_.begin());
        }
        kept_.push_back({a, b, same});
    }
    return same;
}

std::string ArchiveHolding(const std::string& savegame, const std::string& archiveFolder,
                           std::string_view archiveName, const ArchiveNames& listed,
                           ComparedFiles& compared) {
    // Checked before the name is joined to the folder, so no path outside it is read.
    if (!StaysInFolder(archiveName)) {
        return {};
    }
    // The exact name is tried first, so it wins when a case twin holds the same bytes.
    for (auto& twin : listed.TwinsOf(archiveName)) {
        if (compared.SameBytes(savegame, archiveFolder + twin)) {
            return std::move(twin);
        }
    }
    return {};
}

} // namespace core
