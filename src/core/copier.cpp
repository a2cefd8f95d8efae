// SPDX-License-Identifier: GPL-3.0-or-later
#include "copier.h"

#include "fs.h"
#include "hooks.h"
#include "names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <utility>

namespace core {
namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr std::string_view kTemporaryPrefix = ".~copie-";
constexpr std::string_view kTemporaryExtension = ".tmp";
constexpr std::size_t kTemporaryDigits = 8;

// Creates a new file of a name of its own in the target's folder. Its extension is not a
// number, so no listing takes it for a savegame.
int CreateTemporaryBeside(FileSystem& fs, const std::string& target, std::string& temporary,
                          FileHandle& file) {
    static std::mt19937 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    int error = kFileExistsError;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && error == kFileExistsError;
         ++attempt) {
        std::string name(kTemporaryPrefix);
        for (std::uint32_t bits = generator(), i = 0; i < kTemporaryDigits; ++i, bits >>= 4) {
            name += kDigits[bits & 0xF];
        }
        temporary = std::string(FolderPart(target)) + name + std::string(kTemporaryExtension);
        error = fs.CreateNew(temporary, file);
    }
    return error;
}

// Moves every byte of `in` to `out`, a yield before each block, each written block to `hasher`
// when there is one; 0 or the error number.
int CopyBlocks(FileSystem& fs, FileHandle in, FileHandle out, ContentHasher* hasher) {
    std::array<char, kCopyBlockSize> block;
    for (;;) {
        Yield();
        const Transfer read = fs.Read(in, block.data(), block.size());
        if (read.error != 0) {
            return read.error;
        }
        if (read.bytes == 0) {
            return 0;
        }
        const Transfer written = fs.Write(out, block.data(), read.bytes);
        if (written.error != 0) {
            return written.error;
        }
        if (written.bytes < read.bytes) {
            return kDiskFullError; // a write cut short without a reason of its own
        }
        if (hasher != nullptr) {
            hasher->Add(block.data(), read.bytes);
        }
    }
}

// Puts the copy on the disk. That takes as long as the disk needs for every byte not yet
// written back, well over a second for a large file, so the window keeps turning meanwhile.
// The commands that touch files are held back (CopyRun); the file is closed only once the
// flush has ended.
int FlushWhileYielding(FileSystem& fs, FileHandle out) {
    return WhileYielding([&fs, out] { return fs.Flush(out); });
}

// Bytes written over a copy before it is put in place.
struct Patch {
    std::int64_t offset = 0;
    std::span<const unsigned char> bytes;
};

int WritePatch(FileSystem& fs, FileHandle out, const Patch& patch) {
    if (const int error = fs.Seek(out, patch.offset); error != 0) {
        return error;
    }
    const Transfer written = fs.Write(out, patch.bytes.data(), patch.bytes.size());
    return written.error != 0 ? written.error
                              : (written.bytes < patch.bytes.size() ? kDiskFullError : 0);
}

// A copy written beside its target, open, neither on the disk nor in place yet.
struct Beside {
    std::string temporary;
    FileHandle out = kNoFile;
    std::optional<ContentHasher> hasher; // what it wrote, when asked for
};

// Closes the copy beside and deletes it: its target stays as it was.
void Discard(Beside& beside, const CopyState& copying) {
    if (beside.out != kNoFile) {
        Fs().Close(std::exchange(beside.out, kNoFile));
        DeleteWhileYielding(beside.temporary, copying);
    }
}

// Writes the copy of `source`, patched, beside `target`: 0 with the copy open in `beside`, or
// the error number, nothing left beside. A source that cannot be opened sets CopyErrorFlag and
// gives 0 with nothing open.
int WriteBeside(const std::string& source, const std::string& target, const Patch* patch,
                bool hashed, CopyState& copying, Beside& beside) {
    FileSystem& fs = Fs();
    FileHandle in = kNoFile;
    const int openError = fs.Open(source, OpenMode::Read, in);
    FileGuard inGuard(fs, in);
    std::int64_t size = 0;
    if (openError != 0 || fs.Size(in, size) != 0) {
        copying.CopyErrorFlag = true;
        return 0;
    }
    if (const int error = CreateTemporaryBeside(fs, target, beside.temporary, beside.out);
        error != 0) {
        beside.out = kNoFile;
        return error;
    }
    if (hashed) {
        beside.hasher.emplace();
    }
    int error = CopyBlocks(fs, in, beside.out, beside.hasher ? &*beside.hasher : nullptr);
    if (error == 0 && patch != nullptr) {
        error = WritePatch(fs, beside.out, *patch);
    }
    inGuard.Close();
    if (error != 0) {
        Discard(beside, copying);
    }
    return error;
}

// Once the copy beside is on the disk (`flushed`: 0, or why not), closes it and moves it over
// its target with the attribute bits `attributes`: 0 or the error number, the copy then deleted
// and the target as it was. With `written`, what the copy wrote.
int PlaceBeside(Beside& beside, int flushed, const std::string& target, unsigned attributes,
                CopyPlacement placement, const CopyState& copying, Content* written) {
    FileSystem& fs = Fs();
    int error = flushed;
    if (const int closeError = fs.Close(std::exchange(beside.out, kNoFile)); error == 0) {
        error = closeError;
    }
    if (error == 0) {
        switch (placement) {
        case CopyPlacement::ReplaceEveryCase:
            error = fs.Replace(beside.temporary, target);
            break;
        case CopyPlacement::ReplaceExactName:
            error = fs.ReplaceExact(beside.temporary, target);
            break;
        case CopyPlacement::NewName:
            error = fs.RenameNoReplace(beside.temporary, target);
            break;
        }
    }
    if (error != 0) {
        DeleteWhileYielding(beside.temporary, copying);
        return error;
    }
    fs.SetAttributes(target, attributes);
    // The new name is on the disk only once its folder is: until then a power cut brings the
    // old file back. The bytes are in place either way, but the copy is not done.
    const std::string folder(FolderPart(target));
    if (copying.FoldersToSync != nullptr) {
        auto& folders = *copying.FoldersToSync;
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    } else if (error = WhileYielding([&fs, &folder] { return fs.SyncFolder(folder); });
               error != 0) {
        return error;
    }
    if (written != nullptr && beside.hasher) {
        *written = beside.hasher->Done();
    }
    return 0;
}

// `written`, without a patch only: what the copy wrote, once it returns 0.
int CopyPatched(const std::string& source, const std::string& target, unsigned attributes,
                CopyPlacement placement, const Patch* patch, CopyState& copying,
                Content* written = nullptr) {
    Beside beside;
    const bool hashed = written != nullptr && patch == nullptr;
    if (const int error = WriteBeside(source, target, patch, hashed, copying, beside);
        error != 0 || beside.out == kNoFile) {
        return error;
    }
    const int flushed = FlushWhileYielding(Fs(), beside.out);
    return PlaceBeside(beside, flushed, target, attributes, placement, copying, written);
}

// Why a source the copier could not open cannot be copied: its error number when it does not
// open now either.
int SourceError(const std::string& source) {
    FileHandle file = kNoFile;
    const int error = Fs().Open(source, OpenMode::Read, file);
    if (error != 0) {
        return error;
    }
    Fs().Close(file);
    return kInvalidNameError; // it opens now: it could not then
}

// As CopyWholeFile, with the copy patched before it is put in place.
int CopyWholeFilePatched(const std::string& source, const std::string& target,
                         CopyPlacement placement, const Patch* patch, const CopyState& copying,
                         Content* written = nullptr) {
    CopyState own = copying; // the caller's flag stays as it was
    own.CopyErrorFlag = false;
    const int error = CopyPatched(source, target, 0, placement, patch, own, written);
    return error == 0 && own.CopyErrorFlag ? SourceError(source) : error;
}

} // namespace

int CopyFileBlocks(const std::string& source, const std::string& target, unsigned attributes,
                   CopyState& copying, CopyPlacement placement) {
    return CopyPatched(source, target, attributes, placement, nullptr, copying);
}

int CopyWholeFile(const std::string& source, const std::string& target, CopyPlacement placement,
                  const CopyState& copying, Content* written) {
    return CopyWholeFilePatched(source, target, placement, nullptr, copying, written);
}

void CopyWholeFiles(std::vector<RunCopy>& copies, CopyPlacement placement, const CopyState& copying,
                    const std::function<Placing(std::size_t)>& beforePlacing) {
    CopyState own = copying; // the caller's flag stays as it was
    std::vector<Beside> besides(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        own.CopyErrorFlag = false;
        RunCopy& copy = copies[i];
        copy.error = WriteBeside(copy.source, copy.target, nullptr, true, own, besides[i]);
        if (copy.error == 0 && own.CopyErrorFlag) {
            copy.error = SourceError(copy.source);
        }
    }
    // One wait while the disk takes them all: each one's sync goes faster for the ones before.
    std::vector<int> flushed(copies.size(), 0);
    WhileYielding([&besides, &flushed] {
        for (std::size_t i = 0; i < besides.size(); ++i) {
            if (besides[i].out != kNoFile) {
                flushed[i] = Fs().Flush(besides[i].out);
            }
        }
        return 0;
    });
    bool stopped = false;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (besides[i].out == kNoFile) {
            continue;
        }
        const Placing placing =
            stopped ? Placing::Stop : (flushed[i] == 0 ? beforePlacing(i) : Placing::Place);
        stopped = placing == Placing::Stop;
        if (placing != Placing::Place) {
            Discard(besides[i], own);
            continue;
        }
        RunCopy& copy = copies[i];
        copy.error =
            PlaceBeside(besides[i], flushed[i], copy.target, 0, placement, own, &copy.written);
        copy.placed = copy.error == 0;
    }
}

int CopyWholeFileWith(const std::string& source, const std::string& target, std::int64_t offset,
                      std::span<const unsigned char> bytes, CopyPlacement placement,
                      const CopyState& copying) {
    const Patch patch{offset, bytes};
    return CopyWholeFilePatched(source, target, placement, &patch, copying);
}

int WriteWholeFile(const std::string& target, std::string_view bytes, unsigned attributes) {
    FileSystem& fs = Fs();
    std::string temporary;
    FileHandle out = kNoFile;
    if (const int error = CreateTemporaryBeside(fs, target, temporary, out); error != 0) {
        return error;
    }
    const Transfer written = fs.Write(out, bytes.data(), bytes.size());
    int error =
        written.error != 0 ? written.error : (written.bytes < bytes.size() ? kDiskFullError : 0);
    if (error == 0) {
        error = fs.Flush(out);
    }
    if (const int closeError = fs.Close(out); error == 0) {
        error = closeError;
    }
    // A hidden file there may refuse to be replaced: it is made ordinary first.
    if (error == 0 && attributes != 0 && fs.IsFile(target)) {
        fs.SetAttributes(target, 0);
    }
    if (error == 0) {
        error = fs.Replace(temporary, target);
    }
    if (error != 0) {
        fs.Delete(temporary);
        return error;
    }
    fs.SetAttributes(target, attributes);
    return fs.SyncFolder(std::string(FolderPart(target)));
}

bool IsCopierTemporary(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporaryExtension.size() ||
        !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporaryExtension)) {
        return false;
    }
    const auto digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void RemoveLeftoverCopies(const std::string& folder) {
    FileSystem& fs = Fs();
    for (const auto& name : fs.ListFiles(folder).names) {
        if (IsCopierTemporary(name)) {
            fs.Delete(folder + name);
        }
    }
}

FolderSyncs::FolderSyncs(CopyState& copying)
    : copying_(copying), outer_(std::exchange(copying.FoldersToSync, &folders_)) {}

FolderSyncs::~FolderSyncs() {
    copying_.FoldersToSync = outer_;
}

int FolderSyncs::Sync() {
    copying_.FoldersToSync = outer_;
    int first = 0;
    for (const auto& folder : std::exchange(folders_, {})) {
        const int error = WhileYielding([&folder] { return Fs().SyncFolder(folder); });
        first = first != 0 ? first : error;
    }
    return first;
}

int DeleteWhileYielding(const std::string& path, const CopyState& copying) {
    FileSystem& fs = Fs();
    if (!copying.CopyRunning) {
        return fs.Delete(path);
    }
    return WhileYielding([&fs, &path] { return fs.Delete(path); });
}

bool SameBytes(const std::string& first, const std::string& second) {
    return CompareBytes(first, second, {}) == Likeness::Same;
}

Likeness CompareBytes(const std::string& first, const std::string& second, ByteRange setApart) {
    FileSystem& fs = Fs();
    FileHandle a = kNoFile, b = kNoFile;
    const int errorA = fs.Open(first, OpenMode::Read, a);
    FileGuard guardA(fs, a);
    const int errorB = fs.Open(second, OpenMode::Read, b);
    FileGuard guardB(fs, b);
    std::int64_t sizeA = 0, sizeB = 0;
    if (errorA != 0 || errorB != 0 || fs.Size(a, sizeA) != 0 || fs.Size(b, sizeB) != 0) {
        return Likeness::Unread;
    }
    if (sizeA != sizeB) {
        return Likeness::Different;
    }
    std::array<char, kReadBlockSize> blockA, blockB;
    bool apartDiffer = false;
    for (std::int64_t at = 0;;) {
        Yield(); // two large files take a while to compare, as to copy
        const Transfer readA = fs.Read(a, blockA.data(), blockA.size());
        const Transfer readB = fs.Read(b, blockB.data(), blockB.size());
        if (readA.error != 0 || readB.error != 0) {
            return Likeness::Unread;
        }
        if (readA.bytes != readB.bytes) {
            return Likeness::Different; // one changed size meanwhile
        }
        if (readA.bytes == 0) {
            return apartDiffer ? Likeness::SameButSetApart : Likeness::Same;
        }
        const auto bytes = static_cast<std::int64_t>(readA.bytes);
        // The bytes set apart that fall in this block: [from, to) of it.
        const std::int64_t from = std::clamp<std::int64_t>(setApart.offset - at, 0, bytes);
        const std::int64_t to =
            std::clamp<std::int64_t>(setApart.offset + setApart.count - at, from, bytes);
        if (!std::equal(blockA.begin(), blockA.begin() + from, blockB.begin()) ||
            !std::equal(blockA.begin() + to, blockA.begin() + bytes, blockB.begin() + to)) {
            return Likeness::Different;
        }
        apartDiffer = apartDiffer || !std::equal(blockA.begin() + from, blockA.begin() + to,
                                                 blockB.begin() + from);
        at += bytes;
    }
}

} // namespace core
