// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs_faults.h"

#include "core/names.h"
#include "core/text.h"
#include "fs_power_cut.h"

#include <algorithm>

namespace core {
namespace {

// An empty pattern matches any path. A pattern ending in the separator matches by prefix, and any
// other pattern must equal the whole path; both ignore A-Z case.
bool PathMatches(const std::string& pattern, const std::string& path) {
    if (pattern.empty()) {
        return true;
    }
    if (pattern.back() == kSeparator) {
        // The search for a further separator starts just past the pattern, so only direct children
        // match. With '/' as separator, "/a/b/" matches "/A/b/c" and "/a/b/" itself, but not
        // "/a/b/c/d", which has another separator at index 6, nor "/a/b", which is shorter than
        // the pattern.
        return path.size() >= pattern.size() &&
               EqualsIgnoringAsciiCase(path.substr(0, pattern.size()), pattern) &&
               path.find(kSeparator, pattern.size()) == std::string::npos;
    }
    return EqualsIgnoringAsciiCase(pattern, path);
}

} // namespace

FaultyFileSystem::FaultyFileSystem() : ForwardingFileSystem(PlatformFileSystem()) {}
// Only a reference to `inner` is kept, so it must outlive this object.
FaultyFileSystem::FaultyFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}
// Defined here rather than in the header because destroying the unique_ptr needs the full
// PowerCutModel type, which the header only declares.
FaultyFileSystem::~FaultyFileSystem() = default;

// Gives one entry per recorded call of that operation, in call order. Failed calls are included,
// with the byte count they were recorded with.
std::vector<std::size_t> FaultyFileSystem::Moved(FsOperation operation) const {
    std::vector<std::size_t> moved;
    for (const auto& call : calls_) {
        if (call.operation == operation) {
            moved.push_back(call.bytes);
        }
    }
    return moved;
}

void FaultyFileSystem::WatchForPowerCut(std::vector<std::string> roots) {
    // A second watch replaces the first, and what the earlier model had followed is dropped.
    watched_ = std::make_unique<PowerCutModel>(roots);
}

void FaultyFileSystem::CutAfter(std::size_t calls) {
    callsBeforeCut_ = calls;
    // Zero has to cut here, because Record tests the counter only after decrementing it. A cut
    // that has already happened stays in force whatever the new count; only ApplyPowerCut brings
    // the power back.
    cut_ = cut_ || calls == 0;
}

// Without a watch this only restores the power and leaves the disk as it is. A countdown that has
// not run out is cancelled too. Injected faults, their counters, the call record and the paths of
// open handles all survive.
void FaultyFileSystem::ApplyPowerCut() {
    if (watched_) {
        watched_->Apply();
    }
    watched_.reset();
    callsBeforeCut_.reset();
    cut_ = false;
}

// Must be called exactly once per call that gets past the cut check, since every matching fault's
// counter moves on here. The pointer returned points into faults_, so it must not be kept across
// an Inject, which may move the elements.
const Fault* FaultyFileSystem::Strike(FsOperation operation, const std::string& path) {
    // Inject adds only to faults_, so the counters catch up here: new faults start at 0 and older
    // ones keep their count.
    seen_.resize(faults_.size(), 0);
    const Fault* strikes = nullptr;
    for (std::size_t i = 0; i < faults_.size(); ++i) {
        const Fault& fault = faults_[i];
        if (fault.operation != operation || !PathMatches(fault.path, path)) {
            continue;
        }
        // With skip 1 and times 2, the first matching call (seen 0) passes, those with seen 1 and
        // 2 are due, and the one with seen 3 passes again.
        const int seen = seen_[i]++;
        const bool due = seen >= fault.skip && (fault.times < 0 || seen - fault.skip < fault.times);
        // The fault injected first wins. The loop still goes on so that later matching faults
        // count this call, which means a fault hidden behind another uses up its skip and times
        // meanwhile.
        if (due && strikes == nullptr) {
            strikes = &fault;
        }
    }
    return strikes;
}

// Counts the call towards a cut; a call made after the cut is recorded but counts for nothing.
int FaultyFileSystem::Record(FsOperation operation, const std::string& path, int error,
                             std::size_t bytes) {
    // Callers do their work before they come here, so the call that brings the counter to 0 has
    // still taken effect. After CutAfter(2), two recorded calls run in full and the third is the
    // first to be refused.
    calls_.push_back({operation, path, bytes, error});
    // Testing cut_ first keeps the unsigned counter from being decremented past 0.
    if (!cut_ && callsBeforeCut_ && --*callsBeforeCut_ == 0) {
        cut_ = true;
    }
    return error;
}

// A handle keeps the path it was opened with, even after the file is renamed. An unknown handle
// gives an empty path.
std::string FaultyFileSystem::PathOf(FileHandle file) const {
    const auto it = paths_.find(file);
    return it == paths_.end() ? std::string{} : it->second;
}

// The calls that only look: no fault is made on them, but with the power off they see nothing.
bool FaultyFileSystem::IsFolder(const std::string& path) {
    return !cut_ && inner_.IsFolder(path);
}

bool FaultyFileSystem::IsFile(const std::string& path) {
    return !cut_ && inner_.IsFile(path);
}

FolderListing FaultyFileSystem::ListFiles(const std::string& folder) {
    // The listing carries an error, so a disk without power can be told from an empty folder.
    return cut_ ? FolderListing{kPowerCutError, {}} : inner_.ListFiles(folder);
}

std::vector<std::string> FaultyFileSystem::CaseVariants(const std::string& path) {
    return cut_ ? std::vector<std::string>{} : inner_.CaseVariants(path);
}

int FaultyFileSystem::Stamp(const std::string& path, FileStamp& stamp) {
    return cut_ ? kPowerCutError : inner_.Stamp(path, stamp);
}

EntryKind FaultyFileSystem::KindOf(const std::string& path) {
    return cut_ ? EntryKind::None : inner_.KindOf(path);
}

int FaultyFileSystem::ReadLink(const std::string& path, std::string& target) {
    return cut_ ? kPowerCutError : inner_.ReadLink(path, target);
}

std::int64_t FaultyFileSystem::FreeBytes(const std::string& path) {
    return cut_ ? -1 : inner_.FreeBytes(path);
}

int FaultyFileSystem::CreateFolder(const std::string& path) {
    if (cut_) {
        return kPowerCutError;
    }
    const int error = inner_.CreateFolder(path);
    // The model hears only of folders that were really made. No fault is looked up and nothing is
    // recorded, so this call does not bring a pending cut nearer.
    if (error == 0 && watched_) {
        watched_->FolderCreated(path);
    }
    return error;
}

// A link is made under the path of its new name: that is where the disk fills.
int FaultyFileSystem::HardLink(const std::string& existing, const std::string& link) {
    if (cut_) {
        return Record(FsOperation::HardLink, link, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::HardLink, link);
    // The last argument is evaluated before Record runs, so the link is made before the countdown
    // can cut the power. The other one-line returns below rely on the same order.
    return Record(FsOperation::HardLink, link,
                  fault ? fault->error : inner_.HardLink(existing, link));
}

int FaultyFileSystem::DeleteFolder(const std::string& path) {
    if (cut_) {
        return Record(FsOperation::DeleteFolder, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::DeleteFolder, path);
    return Record(FsOperation::DeleteFolder, path,
                  fault ? fault->error : inner_.DeleteFolder(path));
}

int FaultyFileSystem::SyncFolder(const std::string& folder) {
    if (cut_) {
        return Record(FsOperation::SyncFolder, folder, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::SyncFolder, folder);
    const int error = fault ? fault->error : inner_.SyncFolder(folder);
    // A sync that failed, by a fault or for real, is not reported to the model, so the folder's
    // names stay as of its last good sync.
    if (error == 0 && watched_) {
        watched_->FolderSynced(folder);
    }
    return Record(FsOperation::SyncFolder, folder, error);
}

int FaultyFileSystem::Open(const std::string& path, OpenMode mode, FileHandle& file) {
    // Set before anything can fail, so a cut or an injected fault leaves the caller with kNoFile
    // and not an old handle.
    file = kNoFile;
    if (cut_) {
        return Record(FsOperation::Open, path, kPowerCutError);
    }
    if (const Fault* fault = Strike(FsOperation::Open, path)) {
        return Record(FsOperation::Open, path, fault->error);
    }
    const int error = inner_.Open(path, mode, file);
    if (error == 0) {
        // Later calls get only the handle, so this entry is what lets their faults match by path.
        // It also counts towards OpenFiles until Close.
        paths_[file] = path;
        if (watched_) {
            watched_->Opened(file, path, false);
        }
    }
    return Record(FsOperation::Open, path, error);
}

int FaultyFileSystem::CreateNew(const std::string& path, FileHandle& file) {
    file = kNoFile;
    if (cut_) {
        return Record(FsOperation::CreateNew, path, kPowerCutError);
    }
    if (const Fault* fault = Strike(FsOperation::CreateNew, path)) {
        return Record(FsOperation::CreateNew, path, fault->error);
    }
    const int error = inner_.CreateNew(path, file);
    if (error == 0) {
        paths_[file] = path;
        if (watched_) {
            // True tells the model that this call made the file, where Open passes false.
            watched_->Opened(file, path, true);
        }
    }
    return Record(FsOperation::CreateNew, path, error);
}

Transfer FaultyFileSystem::Read(FileHandle file, void* buffer, std::size_t count) {
    const std::string path = PathOf(file);
    Transfer done;
    if (cut_) {
        done.error = kPowerCutError;
    } else if (const Fault* fault = Strike(FsOperation::Read, path)) {
        done.error = fault->error;
    } else {
        done = inner_.Read(file, buffer, count);
    }
    Record(FsOperation::Read, path, done.error, done.bytes);
    return done;
}

Transfer FaultyFileSystem::Write(FileHandle file, const void* buffer, std::size_t count) {
    const std::string path = PathOf(file);
    Transfer done;
    // Strike is skipped once the power is off, so refused calls do not use up a fault's skip or
    // times.
    const Fault* fault = cut_ ? nullptr : Strike(FsOperation::Write, path);
    if (cut_) {
        done.error = kPowerCutError;
    } else if (fault != nullptr && fault->shortWrite) {
        // A fault with shortWrite takes this branch even when the limit is 0, and its error field
        // is ignored. With a limit of 10, a write of 100 bytes passes on 10 and a write of 4
        // passes on 4; the result is whatever the inner write reports.
        done = inner_.Write(file, buffer, std::min(count, *fault->shortWrite));
    } else if (fault != nullptr) {
        done.error = fault->error;
    } else {
        done = inner_.Write(file, buffer, count);
    }
    Record(FsOperation::Write, path, done.error, done.bytes);
    return done;
}

int FaultyFileSystem::Seek(FileHandle file, std::int64_t offset) {
    const std::string path = PathOf(file);
    if (cut_) {
        return Record(FsOperation::Seek, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::Seek, path);
    // A fault means the inner seek is not made, so the file position stays where it was.
    return Record(FsOperation::Seek, path, fault ? fault->error : inner_.Seek(file, offset));
}

int FaultyFileSystem::Size(FileHandle file, std::int64_t& size) {
    const std::string path = PathOf(file);
    if (cut_) {
        return Record(FsOperation::Size, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::Size, path);
    // On a fault or a cut, `size` is left as the caller passed it.
    return Record(FsOperation::Size, path, fault ? fault->error : inner_.Size(file, size));
}

int FaultyFileSystem::Flush(FileHandle file) {
    const std::string path = PathOf(file);
    if (cut_) {
        return Record(FsOperation::Flush, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::Flush, path);
    const int error = fault ? fault->error : inner_.Flush(file);
    // Only a flush that succeeded makes the file's bytes count as on the disk; after a failed one
    // the model keeps those of the last good flush.
    if (error == 0 && watched_) {
        watched_->Flushed(file);
    }
    return Record(FsOperation::Flush, path, error);
}

int FaultyFileSystem::Close(FileHandle file) {
    // The path must be read before the entry is erased, or the fault lookup and the record below
    // would see an empty one.
    const std::string path = PathOf(file);
    paths_.erase(file);
    if (watched_) {
        watched_->Closed(file);
    }
    // A failed close still releases the file, as close() does; so does one after the cut.
    const int error = inner_.Close(file);
    // The handle is already released by now, so a cut or a fault changes only the error reported
    // and the test does not leak open files.
    if (cut_) {
        return Record(FsOperation::Close, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::Close, path);
    return Record(FsOperation::Close, path, fault ? fault->error : error);
}

int FaultyFileSystem::Delete(const std::string& path) {
    if (cut_) {
        return Record(FsOperation::Delete, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::Delete, path);
    return Record(FsOperation::Delete, path, fault ? fault->error : inner_.Delete(path));
}

int FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    if (cut_) {
        return Record(FsOperation::RenameNoReplace, from, kPowerCutError);
    }
    // Faults are matched against the source here and in Replace and ReplaceExact. One set on the
    // destination path does not strike, unlike in HardLink, where the new name is the one matched.
    const Fault* fault = Strike(FsOperation::RenameNoReplace, from);
    return Record(FsOperation::RenameNoReplace, from,
                  fault ? fault->error : inner_.RenameNoReplace(from, to));
}

int FaultyFileSystem::Replace(const std::string& from, const std::string& to) {
    if (cut_) {
        return Record(FsOperation::Replace, from, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::Replace, from);
    // An injected error leaves both names as they were, since the inner call is skipped.
    return Record(FsOperation::Replace, from, fault ? fault->error : inner_.Replace(from, to));
}

int FaultyFileSystem::ReplaceExact(const std::string& from, const std::string& to) {
    if (cut_) {
        return Record(FsOperation::ReplaceExact, from, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::ReplaceExact, from);
    return Record(FsOperation::ReplaceExact, from,
                  fault ? fault->error : inner_.ReplaceExact(from, to));
}

int FaultyFileSystem::SetModified(const std::string& path, std::int64_t modified) {
    if (cut_) {
        return Record(FsOperation::SetModified, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::SetModified, path);
    return Record(FsOperation::SetModified, path,
                  fault ? fault->error : inner_.SetModified(path, modified));
}

int FaultyFileSystem::GetAttributes(const std::string& path, unsigned& attributes) {
    if (cut_) {
        return Record(FsOperation::GetAttributes, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::GetAttributes, path);
    // As with Size, `attributes` is not written when a fault or a cut answers the call.
    return Record(FsOperation::GetAttributes, path,
                  fault ? fault->error : inner_.GetAttributes(path, attributes));
}

int FaultyFileSystem::SetAttributes(const std::string& path, unsigned attributes) {
    if (cut_) {
        return Record(FsOperation::SetAttributes, path, kPowerCutError);
    }
    const Fault* fault = Strike(FsOperation::SetAttributes, path);
    return Record(FsOperation::SetAttributes, path,
                  fault ? fault->error : inner_.SetAttributes(path, attributes));
}

} // namespace core
