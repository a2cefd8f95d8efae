// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File systems for tests: one that passes every call to another, and one that makes the faults
// a real disk cannot be made to show on demand (as root, permission bits stop nothing).
#include "core/fs.h"

#include <optional>
#include <unordered_map>

namespace core {

// Passes every call to `inner`; tests override what they need.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

    bool IsFolder(const std::string& p) override { return inner_.IsFolder(p); }
    bool IsFile(const std::string& p) override { return inner_.IsFile(p); }
    int CreateFolder(const std::string& p) override { return inner_.CreateFolder(p); }
    int CreatePrivateFolder(const std::string& p) override { return inner_.CreatePrivateFolder(p); }
    FolderListing ListFiles(const std::string& f) override { return inner_.ListFiles(f); }
    std::vector<std::string> CaseVariants(const std::string& p) override {
        return inner_.CaseVariants(p);
    }
    int Stamp(const std::string& p, FileStamp& s) override { return inner_.Stamp(p, s); }
    int HardLink(const std::string& e, const std::string& l) override {
        return inner_.HardLink(e, l);
    }
    int DeleteFolder(const std::string& p) override { return inner_.DeleteFolder(p); }
    EntryKind KindOf(const std::string& p) override { return inner_.KindOf(p); }
    int ReadLink(const std::string& p, std::string& t) override { return inner_.ReadLink(p, t); }
    int SyncFolder(const std::string& f) override { return inner_.SyncFolder(f); }
    std::int64_t FreeBytes(const std::string& p) override { return inner_.FreeBytes(p); }
    int Open(const std::string& p, OpenMode m, FileHandle& f) override {
        return inner_.Open(p, m, f);
    }
    int CreateNew(const std::string& p, FileHandle& f) override { return inner_.CreateNew(p, f); }
    Transfer Read(FileHandle f, void* b, std::size_t n) override { return inner_.Read(f, b, n); }
    Transfer Write(FileHandle f, const void* b, std::size_t n) override {
        return inner_.Write(f, b, n);
    }
    int Seek(FileHandle f, std::int64_t o) override { return inner_.Seek(f, o); }
    int Size(FileHandle f, std::int64_t& s) override { return inner_.Size(f, s); }
    int Flush(FileHandle f) override { return inner_.Flush(f); }
    int Close(FileHandle f) override { return inner_.Close(f); }
    int Delete(const std::string& p) override { return inner_.Delete(p); }
    int RenameNoReplace(const std::string& a, const std::string& b) override {
        return inner_.RenameNoReplace(a, b);
    }
    int Replace(const std::string& a, const std::string& b) override {
        return inner_.Replace(a, b);
    }
    int ReplaceExact(const std::string& a, const std::string& b) override {
        return inner_.ReplaceExact(a, b);
    }
    void HoldListing(const std::string& f) override { inner_.HoldListing(f); }
    void ReleaseListing() override { inner_.ReleaseListing(); }
    int SetModified(const std::string& p, std::int64_t m) override {
        return inner_.SetModified(p, m);
    }
    int GetAttributes(const std::string& p, unsigned& a) override {
        return inner_.GetAttributes(p, a);
    }
    int SetAttributes(const std::string& p, unsigned a) override {
        return inner_.SetAttributes(p, a);
    }

protected:
    FileSystem& inner_;
};

enum class FsOperation {
    HardLink,
    DeleteFolder,
    Open,
    CreateNew,
    Read,
    Write,
    Seek,
    Size,
    Flush,
    Close,
    Delete,
    RenameNoReplace,
    Replace,
    GetAttributes,
    SetAttributes,
    SyncFolder,
    ReplaceExact,
    SetModified,
};

// One fault: the operation, on which path, and what it does instead of its work.
struct Fault {
    FsOperation operation;
    // The path of the call (for a file operation, the path the file was opened with; for a
    // rename, its source; for a folder sync, the folder), without regard to A-Z case. Empty:
    // any path. Ending in the separator: any file in that folder, and the folder itself when
    // the call names it so (a folder sync).
    std::string path;
    // The error number reported; the operation then does nothing.
    int error = 0;
    // Write only, with no error: moves at most this many bytes for real and reports success.
    std::optional<std::size_t> shortWrite;
    // Matching calls let through before the fault strikes.
    int skip = 0;
    // How many times it strikes then; -1: every time.
    int times = -1;

    static Fault Error(FsOperation operation, std::string path, int error, int times = -1) {
        return {operation, std::move(path), error, std::nullopt, 0, times};
    }
    static Fault ShortWrite(std::string path, std::size_t bytes, int times = -1) {
        return {FsOperation::Write, std::move(path), 0, bytes, 0, times};
    }
};

// A call as the file system saw it; `bytes` is what a read or write moved.
struct FsCall {
    FsOperation operation;
    std::string path;
    std::size_t bytes = 0;
    int error = 0;
};

// What every call answers once the power is cut.
#ifdef _WIN32
inline constexpr int kPowerCutError = 21; // ERROR_NOT_READY
#else
inline constexpr int kPowerCutError = EIO;
#endif

class PowerCutModel;

// The real file system of the platform with faults injected on chosen calls, a record of the
// calls, and power cuts.
class FaultyFileSystem final : public ForwardingFileSystem {
public:
    FaultyFileSystem();
    explicit FaultyFileSystem(FileSystem& inner);
    ~FaultyFileSystem() override;

    void Inject(Fault fault) { faults_.push_back(std::move(fault)); }
    const std::vector<FsCall>& Calls() const { return calls_; }
    // Files opened or created through this file system and not closed yet.
    std::size_t OpenFiles() const { return paths_.size(); }
    std::vector<std::size_t> Moved(FsOperation operation) const;

    // Power cuts. A cut loses everything not yet synced: a file's bytes are on the disk once
    // the file is flushed (Flush), a name once its folder is synced (SyncFolder). A name is
    // made, changed or removed by CreateNew, CreateFolder, HardLink, RenameNoReplace, Replace,
    // ReplaceExact, Delete and DeleteFolder; Write changes bytes; Close syncs nothing.
    // Attributes and times are not followed: a file keeps the ones it has.
    //
    // From now on follows the trees under `roots` (folders, program text, as given); all that
    // is in them now counts as on the disk. Only calls through this file system are followed,
    // and only on files opened since: a file that comes into a tree otherwise counts as on the
    // disk as it is when first seen. Links are names like others; pipes and devices are left
    // alone. For small trees: the bytes of every file followed are held in memory.
    void WatchForPowerCut(std::vector<std::string> roots);
    // The power goes right after `calls` more calls as Calls() records them (0: at once); the
    // calls that only look (IsFolder, IsFile, ListFiles, CaseVariants, Stamp, KindOf,
    // ReadLink, FreeBytes) and CreateFolder are not recorded. From then on every call does nothing:
    // the looks find nothing, the others fail with kPowerCutError; a close still lets the file go.
    void CutAfter(std::size_t calls);
    bool PowerCut() const { return cut_; }
    // The power goes now if it had not, and the disk under the watched trees becomes what the
    // cut leaves of it: each folder holds the names of its last sync (of the start of the
    // watch when it was never synced, none when it was made since), each file the bytes of its
    // last flush (likewise, none when it was made since). Names of one file stay names of one
    // file, and a file that keeps a name stays the same file, with its time. Files outside the
    // trees are not touched. Then the power is back and nothing is watched any more.
    void ApplyPowerCut();

    bool IsFolder(const std::string& path) override;
    bool IsFile(const std::string& path) override;
    int CreateFolder(const std::string& path) override;
    FolderListing ListFiles(const std::string& folder) override;
    std::vector<std::string> CaseVariants(const std::string& path) override;
    int Stamp(const std::string& path, FileStamp& stamp) override;
    EntryKind KindOf(const std::string& path) override;
    int ReadLink(const std::string& path, std::string& target) override;
    std::int64_t FreeBytes(const std::string& path) override;
    int HardLink(const std::string& existing, const std::string& link) override;
    int DeleteFolder(const std::string& path) override;
    int SyncFolder(const std::string& folder) override;

    int Open(const std::string& path, OpenMode mode, FileHandle& file) override;
    int CreateNew(const std::string& path, FileHandle& file) override;
    Transfer Read(FileHandle file, void* buffer, std::size_t count) override;
    Transfer Write(FileHandle file, const void* buffer, std::size_t count) override;
    int Seek(FileHandle file, std::int64_t offset) override;
    int Size(FileHandle file, std::int64_t& size) override;
    int Flush(FileHandle file) override;
    int Close(FileHandle file) override;
    int Delete(const std::string& path) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    int Replace(const std::string& from, const std::string& to) override;
    int ReplaceExact(const std::string& from, const std::string& to) override;
    int SetModified(const std::string& path, std::int64_t modified) override;
    int GetAttributes(const std::string& path, unsigned& attributes) override;
    int SetAttributes(const std::string& path, unsigned attributes) override;

private:
    // The fault that strikes this call, if any; counts the call against every fault's skip.
    const Fault* Strike(FsOperation operation, const std::string& path);
    int Record(FsOperation operation, const std::string& path, int error, std::size_t bytes = 0);
    std::string PathOf(FileHandle file) const;

    std::vector<Fault> faults_;
    std::vector<int> seen_; // matching calls per fault
    std::vector<FsCall> calls_;
    std::unordered_map<FileHandle, std::string> paths_;
    std::unique_ptr<PowerCutModel> watched_;
    std::optional<std::size_t> callsBeforeCut_;
    bool cut_ = false;
};

} // namespace core
