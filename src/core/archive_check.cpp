// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_check.h"

#include "content.h"
#include "fs.h"
#include "header.h"
#include "names.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>

namespace core {
namespace {

// An archive with a whole header.
struct Archive {
    std::string name;
    std::int64_t size = 0;
    HeaderBytes header{};
    // Taken from the header, not from the name; the two are compared while the headers are read.
    std::uint16_t saveNumber = 0;
};

bool NameLess(const std::string& a, const std::string& b) {
    return LessIgnoringAsciiCase(a, b);
}

// The number an archive's name gives it: the digits after its last dot, at most five.
std::uint32_t NumberOfName(std::string_view name) {
    // The characters are not checked here, so the name must have passed IsArchiveFileName first.
    // For "La crypte des rois.010" the number goes 0, 1, 10. Five digits can exceed 16 bits, hence
    // the wider type: 65546 stays different from a save number of 10 instead of wrapping to it.
    std::uint32_t number = 0;
    for (const char digit : name.substr(name.rfind('.') + 1)) {
        number = number * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    return number;
}

// Runs of equal elements of a sorted range, at least two long.
template <typename Iterator, typename Equal, typename Visit>
void ForEachRun(Iterator first, Iterator last, Equal equal, Visit visit) {
    // Each element is compared with the first of its run, so equal must agree with the order the
    // range was sorted by. With 3, 3, 5, 7, 7, 7 the visits are for the 3s and the 7s; the lone 5
    // is passed over, and an empty range visits nothing.
    while (first != last) {
        Iterator end = std::next(first);
        while (end != last && equal(*first, *end)) {
            ++end;
        }
        if (std::distance(first, end) > 1) {
            visit(first, end);
        }
        first = end;
    }
}

// The name callback returns a reference into the item, so sorting copies no strings for its
// comparisons.
template <typename Item, typename Name> void SortByName(std::vector<Item>& items, Name name) {
    std::sort(items.begin(), items.end(),
              [&](const Item& a, const Item& b) { return NameLess(name(a), name(b)); });
}

} // namespace

bool ArchiveCheck::NothingToReport() const {
    return folderError == 0 && tooShort.empty() && misnumbered.empty() && sharedNumbers.empty() &&
           sameContent.empty() && notArchives.empty() && unreadable.empty();
}

// Works in stages: list the folder, split names by form, read every header in one batch, group the
// archives by save number, then hash only those that agree in number, size and header. A stop
// asked for at any progress call discards the partial result.
std::optional<ArchiveCheck> CheckArchives(const std::string& folder,
                                          const ArchiveCheckProgress& progress) {
    FileSystem& fs = Fs();
    ArchiveCheck check;
    FolderListing listing = fs.ListFiles(folder);
    if (listing.error != 0) {
        check.folderError = listing.error;
        return check;
    }
    // Folders (the undo record, the old versions set aside) are not listed; the lock and a
    // copy under way are the program's own.
    std::erase_if(listing.names, [](const std::string& name) { return IsProgramWorkFile(name); });
    // Counted before the split below, so files whose names are not of the archive form are
    // included.
    check.fileCount = listing.names.size();

    // A name that is not of the archive form has no header to read.
    std::vector<std::string> names;
    // Both branches are lvalues, so the conditional picks the vector that receives the name.
    for (std::string& name : listing.names) {
        (IsArchiveFileName(name) ? names : check.notArchives).push_back(std::move(name));
    }
    std::vector<Archive> archives;
    archives.reserve(names.size());
    HeaderBytes buffer{};
    // The call for the first file has to be made here, because the callback below runs only once a
    // start has been read. With no names the round is skipped and progress is not called.
    if (!names.empty() && !progress(ArchiveCheckRound::Headers, 0, names.size())) {
        return std::nullopt;
    }
    bool stopped = false;
    fs.ReadStarts(folder, names, buffer, [&](std::size_t index, const FileStart& start) {
        // Every branch moves this name out, so names[index] must not be used again after its
        // callback.
        std::string& name = names[index];
        const HeaderRead read = HeaderReadOf(start, buffer);
        if (read.error != 0) {
            check.unreadable.push_back({std::move(name), read.error});
        } else if (!read.Complete()) {
            check.tooShort.push_back({std::move(name), read.size});
        } else {
            Archive& archive = archives.emplace_back();
            // The buffer is shared by all the reads, so what later stages need is copied into the
            // archive here.
            archive.header = read.header;
            archive.size = read.size;
            archive.saveNumber = SaveNumberOf(archive.header);
            if (NumberOfName(name) != archive.saveNumber) {
                // Copied rather than moved, since the archive takes the same name just below.
                check.misnumbered.push_back({name, archive.saveNumber});
            }
            archive.name = std::move(name);
        }
        // Announces the next file, so there is no call after the last one: three files give done
        // values of 0, 1 and 2. A stop can therefore not be asked for once every header is read.
        stopped = index + 1 < names.size() &&
                  !progress(ArchiveCheckRound::Headers, index + 1, names.size());
        return !stopped;
    });
    if (stopped) {
        return std::nullopt;
    }

    // Two files of the same bytes have the same header, so the same save number, and the same
    // size: only such files are read whole.
    // In that order, through pointers: an archive is a large thing to move.
    std::vector<const Archive*> order;
    // The pointers lead into archives, which must not grow or be reordered from here on.
    order.reserve(archives.size());
    for (const Archive& archive : archives) {
        order.push_back(&archive);
    }
    // The tuple holds references into the Archive, not to the pointer parameter, so it stays valid
    // after the lambda returns. The save number comes first: that makes each number one unbroken
    // run, with equal sizes and headers side by side inside it.
    const auto key = [](const Archive* a) { return std::tie(a->saveNumber, a->size, a->header); };
    std::sort(order.begin(), order.end(),
              [&](const Archive* a, const Archive* b) { return key(a) < key(b); });
    std::vector<std::vector<const Archive*>> alike; // same size and header
    std::size_t toRead = 0;
    const auto sameNumber = [](const Archive* a, const Archive* b) {
        return a->saveNumber == b->saveNumber;
    };
    ForEachRun(order.begin(), order.end(), sameNumber, [&](auto first, auto last) {
        // Runs come in the sorted order, so sharedNumbers is already ascending and needs no sort
        // at the end.
        ArchiveCheck::SharedNumber shared{(*first)->saveNumber, {}};
        for (auto it = first; it != last; ++it) {
            shared.names.push_back((*it)->name);
        }
        std::sort(shared.names.begin(), shared.names.end(), NameLess);
        check.sharedNumbers.push_back(std::move(shared));
        // A second pass inside the run of one number. If three archives numbered 10 have sizes
        // 500, 500 and 700, and the first two have equal headers, all three share the number but
        // only two are read whole.
        ForEachRun(
            first, last, [&](const Archive* a, const Archive* b) { return key(a) == key(b); },
            [&](auto from, auto to) {
                alike.emplace_back(from, to);
                // Gives the total for the second round, which must be complete before its first
                // progress call.
                toRead += alike.back().size();
            });
    });

    std::size_t done = 0;
    for (const auto& set : alike) {
        std::vector<std::pair<Content, const std::string*>> contents;
        for (const Archive* archive : set) {
            // done counts the files before this one, whether or not they could be read, so it
            // keeps in step with toRead.
            if (!progress(ArchiveCheckRound::Contents, done++, toRead)) {
                return std::nullopt;
            }
            Content content;
            if (const int error = ContentOf(folder + archive->name, content); error != 0) {
                check.unreadable.push_back({archive->name, error});
                // An archive that fails here is left out of the comparison only; it stays in
                // sharedNumbers, and in misnumbered if it was there.
                continue;
            }
            contents.emplace_back(content, &archive->name);
        }
        // Brings equal contents together, as ForEachRun looks only at neighbours.
        std::sort(contents.begin(), contents.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first.size, a.first.high, a.first.low) <
                   std::tie(b.first.size, b.first.high, b.first.low);
        });
        ForEachRun(
            contents.begin(), contents.end(),
            [](const auto& a, const auto& b) { return a.first == b.first; },
            [&](auto first, auto last) {
                auto& names = check.sameContent.emplace_back();
                for (auto it = first; it != last; ++it) {
                    names.push_back(*it->second);
                }
                // Must come before the sets themselves are sorted below, since that goes by the
                // first name of each set.
                std::sort(names.begin(), names.end(), NameLess);
            });
    }

    SortByName(check.tooShort, [](const auto& item) -> const std::string& { return item.name; });
    SortByName(check.misnumbered, [](const auto& item) -> const std::string& { return item.name; });
    SortByName(check.sameContent,
               [](const auto& set) -> const std::string& { return set.front(); });
    SortByName(check.notArchives, [](const auto& name) -> const std::string& { return name; });
    // Sorted last because both rounds add to it: headers that failed and contents that failed.
    SortByName(check.unreadable, [](const auto& item) -> const std::string& { return item.name; });
    return check;
}

} // namespace core
