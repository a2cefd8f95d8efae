// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one routine through which the program copies a file.
#include "content.h"
#include "program_state.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr std::size_t kCopyBlockSize = 8192;
// What is only read (a comparison, a hash) goes in larger blocks: nothing waits on a write.
inline constexpr std::size_t kReadBlockSize = 8 * kCopyBlockSize;

// Copies `source` byte for byte to `target` in blocks, yielding to the window before each
// block and while the copy goes to the disk, and gives the finished copy the attribute bits
// `attributes` (0: an ordinary file, writable by its owner). The copy is written beside the
// target and moved over it only once complete and on the disk, so a failure leaves the old
// target as it was and nothing else; the target's folder is then put on the disk, and should
// that fail, the target holds the new bytes but the error is returned.
// Returns 0, also when the source cannot be opened (then the caller's `copying.CopyErrorFlag`
// is set and the target untouched), or the error number of the failure. A failed copy is
// deleted as DeleteWhileYielding deletes, by `copying.CopyRunning`.
// `placement` says which file the copy may take the place of: every case variant of the target's
// name (the commands), exactly that name (the undo, which never touches a twin), or none.
enum class CopyPlacement { ReplaceEveryCase, ReplaceExactName, NewName };
int CopyFileBlocks(const std::string& source, const std::string& target, unsigned attributes,
                   CopyState& copying, CopyPlacement placement = CopyPlacement::ReplaceEveryCase);

// As CopyFileBlocks, but a source that cannot be opened is an error too (its number), and
// the caller's CopyErrorFlag stays as it was: for the program's own copies, not the user's.
// With `written`, a copy that returns 0 gives there what it wrote, hashed on the way.
int CopyWholeFile(const std::string& source, const std::string& target, CopyPlacement placement,
                  const CopyState& copying, Content* written = nullptr);
// One copy of a run that CopyWholeFiles makes together: once the run is over, whether it took
// its target's place, else 0 (left or not tried) or the error number of its failure, and what
// it wrote.
struct RunCopy {
    std::string source;
    std::string target;
    bool placed = false;
    int error = 0;
    Content written{};
};
// Copies files as CopyWholeFile does, but together, for a few files: each copy is written beside
// its target, then all are put on the disk in one wait, which the disk ends sooner than one wait
// each, then each in turn takes its target's place as `beforePlacing` (its index) says: placed,
// left (its copy deleted, the target as it is), or the run stopped there (that copy and the
// ones after it left untried). A failed copy is never asked about.
enum class Placing { Place, Leave, Stop };
void CopyWholeFiles(std::vector<RunCopy>& copies, CopyPlacement placement, const CopyState& copying,
                    const std::function<Placing(std::size_t)>& beforePlacing);
// The same, with `bytes` written over the copy at `offset` before it is put in place: a file
// that has other names is changed without writing into what they show.
int CopyWholeFileWith(const std::string& source, const std::string& target, std::int64_t offset,
                      std::span<const unsigned char> bytes, CopyPlacement placement,
                      const CopyState& copying);

// Writes `bytes` as the whole new content of `target`, by the same way as a copy: beside it,
// on the disk, then moved over it (every case variant of its name) with the attribute bits
// `attributes`. 0 or the error number; a failure leaves the old target as it was.
int WriteWholeFile(const std::string& target, std::string_view bytes, unsigned attributes);

// For a run of copies: while it lives, each copy of `copying` leaves the sync
// of its folder to Sync(), which puts every new name on the disk together and says whether
// that failed (the copies' bytes are in place either way). A run that ends without Sync() has
// copies whose names a power cut may take back: no caller may call them done.
class FolderSyncs {
public:
    explicit FolderSyncs(CopyState& copying);
    ~FolderSyncs();
    FolderSyncs(const FolderSyncs&) = delete;
    FolderSyncs& operator=(const FolderSyncs&) = delete;
    int Sync(); // 0, or the error number of the first sync that failed

private:
    CopyState& copying_;
    std::vector<std::string>* outer_;
    std::vector<std::string> folders_;
};

// True for the name of a copy under way (or left by a copy that never ended): such a file is
// no savegame and no archive, and no command shows or touches it.
bool IsCopierTemporary(std::string_view name);

// Deletes the copies that a crash or a power cut left in `folder` (ending in the separator):
// their targets were never replaced.
void RemoveLeftoverCopies(const std::string& folder);

// Deletes `path`: 0 or the error number. The disk takes a while to free a large file, so
// while a command runs (`copying.CopyRunning`) the window keeps turning meanwhile.
int DeleteWhileYielding(const std::string& path, const CopyState& copying);

// True when both files can be read and hold the same bytes, compared byte by byte; yields to
// the window before each block. A Content compares by size and hash instead: "the same
// content".
bool SameBytes(const std::string& first, const std::string& second);

// How alike two files are, byte by byte, with a few bytes at a known place set apart: not both
// read, different (files of different sizes are not read), the same but in bytes set apart, or
// the same in every byte.
enum class Likeness { Unread, Different, SameButSetApart, Same };
struct ByteRange {
    std::int64_t offset = 0;
    std::int64_t count = 0;
};
Likeness CompareBytes(const std::string& first, const std::string& second, ByteRange setApart);

} // namespace core
