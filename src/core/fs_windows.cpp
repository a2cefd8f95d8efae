// SPDX-License-Identifier: GPL-3.0-or-later
// File access on Windows, through the wide functions so that every name on the disk is
// reached; names are matched without regard to case by the system.
#include "fs.h"

#include "names.h"
#include "wide_names.h"

#include <windows.h>

namespace core {
namespace {

// Any one of these bits keeps an entry out of the names that ListFiles returns; it is then counted
// in `others`. Read-only and archive files have none of them and are listed.
constexpr DWORD kNotListed = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

// Free space is asked of a drive: a folder on a network path (\\server\share\...) or any
// other path without a drive letter has none to ask.
bool HasDriveLetter(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Must be called straight after the call that failed, since any other system call may overwrite
// the thread's error value.
int LastError() {
    return static_cast<int>(::GetLastError());
}

// The argument is evaluated before the body runs, so the error is read right after the wrapped
// call, with nothing in between.
int ErrorOf(BOOL succeeded) {
    return succeeded ? 0 : LastError();
}

// Undoes the cast made at the end of OpenWith.
HANDLE Native(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

// A path that has no wide name looks the same here as a missing entry, so IsFolder and IsFile
// answer false and KindOf answers None for it.
DWORD AttributesOf(const std::string& path) {
    const auto wide = WideNameOf(path);
    return wide ? ::GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

// Transfers of at most a DWORD's worth of bytes at a time, repeated until all moved, an error,
// or a call that moves nothing.
template <typename Move> Transfer Repeat(std::size_t count, Move move) {
    Transfer done;
    while (done.bytes < count) {
        const std::size_t left = count - done.bytes;
        // The cap keeps the cast to DWORD from losing bits: a count of 0x90000000 goes out as
        // 0x40000000, 0x40000000 and 0x10000000.
        const DWORD ask = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD moved = 0;
        // `move` gets the bytes done so far as its offset into the buffer. On failure the bytes of
        // the earlier rounds stay counted, so the caller sees both the error and how far the
        // transfer came.
        if (!move(done.bytes, ask, moved)) {
            done.error = LastError();
            break;
        }
        // A read at the end of the file succeeds with nothing moved. Leaving here ends the loop,
        // which would otherwise never finish, and the caller recognises the case by a short count
        // without an error.
        if (moved == 0) {
            break;
        }
        done.bytes += moved;
    }
    return done;
}

// Holds no state of its own: each call stands alone, and an open file lives only in the handle the
// caller keeps. Calls that take a path convert it with WideNameOf first, and calls that take a
// handle expect one that Open or CreateNew gave out. Most results are 0 or the system's error
// number, with a few cases turned into the program's own constants so that shared code can compare
// against them.
class WindowsFileSystem final : public FileSystem {
public:
    bool IsFolder(const std::string& path) override {
        const DWORD attributes = AttributesOf(path);
        // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so without the first test
        // a missing path would pass for a folder.
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool IsFile(const std::string& path) override {
        const DWORD attributes = AttributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    // The system matches names without regard to case already: at most one entry answers,
    // and the search gives its name as it is on disk.
    std::vector<std::string> CaseVariants(const std::string& path) override {
        std::vector<std::string> variants;
        const auto wide = WideNameOf(path);
        if (!wide) {
            return variants;
        }
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW(wide->c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            if (const auto name = TextOfWideName(found.cFileName)) {
                // Only the last component comes from the disk; the folder part stays spelled as
                // the caller gave it.
                variants.push_back(std::string(FolderPart(path)) + *name);
            }
            ::FindClose(search);
        }
        return variants;
    }

    // `stamp` is filled only when the result is 0; on every failure it is left as it was.
    int Stamp(const std::string& path, FileStamp& stamp) override {
        const auto name = WideNameOf(path);
        if (!name) {
            return kInvalidNameError;
        }
        // Access 0 asks for metadata only, and all sharing is allowed, so this works beside a
        // handle already open on the file. RenumberArchiveTo depends on that: it stamps the
        // archive while holding it open for writing.
        const HANDLE file =
            ::CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return LastError();
        }
        BY_HANDLE_FILE_INFORMATION info{};
        // The error is taken before CloseHandle runs, which could overwrite it.
        const int error = ErrorOf(::GetFileInformationByHandle(file, &info));
        ::CloseHandle(file);
        if (error != 0) {
            return error;
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return ERROR_ACCESS_DENIED;
        }
        // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 1 and
        // low 5 give 0x100000005.
        const auto wide = [](DWORD high, DWORD low) {
            return (static_cast<std::uint64_t>(high) << 32) | low;
        };
        stamp.size = static_cast<std::int64_t>(wide(info.nFileSizeHigh, info.nFileSizeLow));
        // The raw FILETIME count, in units of 100 nanoseconds, which is the form SetModified takes
        // back.
        stamp.modified = static_cast<std::int64_t>(
            wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
        stamp.volume = info.dwVolumeSerialNumber;
        // More than 1 means the same file has other names; RenumberArchiveTo then makes a copy
        // instead of writing into it.
        stamp.links = info.nNumberOfLinks;
        // The file index is unique only within one volume, so it has to be compared together with
        // `volume`.
        stamp.identity = wide(info.nFileIndexHigh, info.nFileIndexLow);
        return 0;
    }

    int HardLink(const std::string& existing, const std::string& link) override {
        const auto wideExisting = WideNameOf(existing);
        const auto wideLink = WideNameOf(link);
        if (!wideExisting || !wideLink) {
            return kInvalidNameError;
        }
        // The system call takes the new name first and the existing file second, the reverse of
        // this method's parameters.
        const int error =
            ErrorOf(::CreateHardLinkW(wideLink->c_str(), wideExisting->c_str(), nullptr));
        return error == ERROR_ALREADY_EXISTS ? kFileExistsError : error;
    }

    int DeleteFolder(const std::string& path) override {
        const auto wide = WideNameOf(path);
        // The system removes only an empty folder; one with entries left in it gives an error and
        // stays.
        return wide ? ErrorOf(::RemoveDirectoryW(wide->c_str())) : kInvalidNameError;
    }

    EntryKind KindOf(const std::string& path) override {
        const DWORD attributes = AttributesOf(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return EntryKind::None;
        }
        // Tested before the folder bit, because a junction or a link to a folder carries both and
        // would otherwise be reported as a plain folder.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return EntryKind::Link;
        }
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
    }

    int ReadLink(const std::string&, std::string&) override { return kNotALinkError; }

    // Every move here is written through already (MOVEFILE_WRITE_THROUGH).
    int SyncFolder(const std::string& folder) override {
        return IsFolder(folder) ? 0 : ERROR_PATH_NOT_FOUND;
    }

    int SetModified(const std::string& path, std::int64_t modified) override {
        const auto wide = WideNameOf(path);
        if (!wide) {
            return kInvalidNameError;
        }
        // Asks only for the right to change attributes and times, not for write access to the
        // contents, so a read-only file can be opened here too.
        const HANDLE file =
            ::CreateFileW(wide->c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return LastError();
        }
        FILETIME time{};
        // Splits the count into the halves that Stamp joins. The null arguments to SetFileTime
        // below leave the creation and last access times alone.
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(modified));
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(modified) >> 32);
        const int error = ErrorOf(::SetFileTime(file, nullptr, nullptr, &time));
        ::CloseHandle(file);
        return error;
    }

    int CreateFolder(const std::string& path) override {
        const auto wide = WideNameOf(path);
        // Creates the last component only: the parent folder must exist. A name already in use
        // comes back as the system's own error, not as kFileExistsError.
        return wide ? ErrorOf(::CreateDirectoryW(wide->c_str(), nullptr)) : kInvalidNameError;
    }

    // A folder under the user's profile is the user's own already.
    int CreatePrivateFolder(const std::string& path) override { return CreateFolder(path); }

    FolderListing ListFiles(const std::string& folder) override {
        FolderListing listing;
        auto pattern = WideNameOf(folder);
        if (!pattern) {
            listing.error = kInvalidNameError;
            return listing;
        }
        if (!pattern->empty() && pattern->back() != L'\\' && pattern->back() != L'/') {
            *pattern += L'\\';
        }
        *pattern += L'*';
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW(pattern->c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            const int error = LastError();
            // The root of an empty drive has not even the `.` and `..` entries, so finding nothing
            // there is an empty listing. A folder that does not exist gives a different error,
            // which is passed on.
            listing.error = error == ERROR_FILE_NOT_FOUND ? 0 : error;
            return listing;
        }
        do {
            // Only ordinary files: never a folder, a hidden or system file, or a device. A name
            // holding an unpaired surrogate cannot be carried to a text and back: it is skipped,
            // and counts among the entries not listed.
            const std::wstring_view name = found.cFileName;
            const auto text = TextOfWideName(name);
            if ((found.dwFileAttributes & kNotListed) == 0 && text) {
                listing.names.push_back(*text);
            } else if (name != L"." && name != L"..") {
                // Counts subfolders, hidden, system and device entries and names that have no text
                // form; `.` and `..` stand in every ordinary folder and are left out.
                ++listing.others;
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return listing;
    }

    // Returns -1 when the free space is unknown. The figure is what the calling user may still
    // use, which a quota can make smaller than the free space of the disk.
    std::int64_t FreeBytes(const std::string& path) override {
        ULARGE_INTEGER available{};
        const auto wide = WideNameOf(path);
        if (!wide || !HasDriveLetter(path) ||
            !::GetDiskFreeSpaceExW(wide->c_str(), &available, nullptr, nullptr)) {
            return -1;
        }
        // Clamped so that a huge value cannot turn negative in the cast and be taken for the -1 of
        // an unknown size.
        return available.QuadPart > static_cast<ULONGLONG>(INT64_MAX)
                   ? INT64_MAX
                   : static_cast<std::int64_t>(available.QuadPart);
    }

    int Open(const std::string& path, OpenMode mode, FileHandle& file) override {
        const DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        // OPEN_EXISTING never creates: a missing file is an error in both modes.
        return OpenWith(path, access, OPEN_EXISTING, file);
    }

    int CreateNew(const std::string& path, FileHandle& file) override {
        // CREATE_NEW fails when the name exists, in one step with the creation, so an existing
        // file is never opened or emptied. The handle can write but not read.
        return OpenWith(path, GENERIC_WRITE, CREATE_NEW, file);
    }

    // Fewer bytes than `count` with no error means that the file ended; RenumberArchiveTo tells a
    // file too short for a header that way.
    Transfer Read(FileHandle file, void* buffer, std::size_t count) override {
        auto* bytes = static_cast<char*>(buffer);
        return Repeat(count, [&](std::size_t done, DWORD ask, DWORD& moved) {
            return ::ReadFile(Native(file), bytes + done, ask, &moved, nullptr);
        });
    }

    // A short count without an error is left to the caller to judge; WriteSaveNumberInto reports
    // it as a full disk.
    Transfer Write(FileHandle file, const void* buffer, std::size_t count) override {
        const auto* bytes = static_cast<const char*>(buffer);
        return Repeat(count, [&](std::size_t done, DWORD ask, DWORD& moved) {
            return ::WriteFile(Native(file), bytes + done, ask, &moved, nullptr);
        });
    }

    // The offset counts from the start of the file. Read and Write share and advance this one
    // position, so after reading a header the caller must seek before writing into it.
    int Seek(FileHandle file, std::int64_t offset) override {
        LARGE_INTEGER position{};
        position.QuadPart = offset;
        return ErrorOf(::SetFilePointerEx(Native(file), position, nullptr, FILE_BEGIN));
    }

    int Size(FileHandle file, std::int64_t& size) override {
        LARGE_INTEGER length{};
        if (!::GetFileSizeEx(Native(file), &length)) {
            return LastError();
        }
        size = length.QuadPart;
        return 0;
    }

    // The system flushes only a handle with write access, so a file opened with OpenMode::Read
    // gives an error here.
    int Flush(FileHandle file) override { return ErrorOf(::FlushFileBuffers(Native(file))); }

    int Close(FileHandle file) override { return ErrorOf(::CloseHandle(Native(file))); }

    int Delete(const std::string& path) override {
        const auto wide = WideNameOf(path);
        // The system refuses to delete a read-only file, and also one still open through OpenWith,
        // which does not share deletion.
        return wide ? ErrorOf(::DeleteFileW(wide->c_str())) : kInvalidNameError;
    }

    int RenameNoReplace(const std::string& from, const std::string& to) override {
        const auto wideFrom = WideNameOf(from);
        const auto wideTo = WideNameOf(to);
        if (!wideFrom || !wideTo) {
            return kInvalidNameError;
        }
        // Equal paths leave nothing to move, so only the file's existence is checked. Names that
        // differ just in case are not equal here and go on to the system, which changes the
        // spelling on the disk.
        if (from == to) {
            return IsFile(from) ? 0 : ERROR_FILE_NOT_FOUND;
        }
        // Without MOVEFILE_REPLACE_EXISTING the system never replaces a file.
        const int error =
            ErrorOf(::MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_WRITE_THROUGH));
        // Other errors pass unchanged. RenumberArchiveTo compares with kFileExistsError to tell a
        // taken name from a rename that failed for another reason.
        return error == ERROR_ALREADY_EXISTS ? kFileExistsError : error;
    }

    int Replace(const std::string& from, const std::string& to) override {
        const auto wideFrom = WideNameOf(from);
        const auto wideTo = WideNameOf(to);
        if (!wideFrom || !wideTo) {
            return kInvalidNameError;
        }
        // A read-only file resists replacement (checked here too: not every file system
        // behind the system's move refuses it).
        const DWORD existing = ::GetFileAttributesW(wideTo->c_str());
        // A missing target gives INVALID_FILE_ATTRIBUTES, whose read-only bit is set as well;
        // without the first test, moving to a free name would be refused.
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
            return ERROR_ACCESS_DENIED;
        }
        return ErrorOf(::MoveFileExW(wideFrom->c_str(), wideTo->c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    }

    // The system matches names without regard to case: there is no twin to spare.
    int ReplaceExact(const std::string& from, const std::string& to) override {
        return Replace(from, to);
    }

    int GetAttributes(const std::string& path, unsigned& attributes) override {
        const auto wide = WideNameOf(path);
        if (!wide) {
            return kInvalidNameError;
        }
        const DWORD found = ::GetFileAttributesW(wide->c_str());
        if (found == INVALID_FILE_ATTRIBUTES) {
            return LastError();
        }
        // Only these four bits are passed on, so a file without any of them gives 0, whatever
        // other bits the system reports.
        attributes =
            found & (kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive);
        return 0;
    }

    int SetAttributes(const std::string& path, unsigned attributes) override {
        const auto wide = WideNameOf(path);
        if (!wide) {
            return kInvalidNameError;
        }
        // FILE_ATTRIBUTE_NORMAL is how the system writes "no attributes", so a 0 obtained from
        // GetAttributes can be set back as it is.
        return ErrorOf(::SetFileAttributesW(wide->c_str(),
                                            attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes));
    }

private:
    static int OpenWith(const std::string& path, DWORD access, DWORD disposition,
                        FileHandle& file) {
        // Set before anything can fail, so a caller never keeps a stale handle after an error;
        // RestoreSaveNumber passes its handle to a guard that relies on this.
        file = kNoFile;
        const auto wide = WideNameOf(path);
        if (!wide) {
            return kInvalidNameError;
        }
        // While this handle is open others may read the file, but not open it for writing, rename
        // it or delete it. That holds for this program too, so RenumberArchiveTo closes its file
        // before it renames it.
        const HANDLE handle = ::CreateFileW(wide->c_str(), access, FILE_SHARE_READ, nullptr,
                                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return LastError();
        }
        // A device name (NUL, AUX, COM1 ...) opens in every folder and with any extension;
        // reading one may never end.
        if (::GetFileType(handle) != FILE_TYPE_DISK) {
            ::CloseHandle(handle);
            return kInvalidNameError;
        }
        file = reinterpret_cast<FileHandle>(handle);
        return 0;
    }
};

} // namespace

std::unique_ptr<FileSystem> MakePlatformFileSystem() {
    return std::make_unique<WindowsFileSystem>();
}

// Returns an empty string when the system cannot give the path or when the path has no text form.
std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        // A path that fits returns its length without the terminator, which is less than the
        // buffer; a cut one returns the full buffer size. With MAX_PATH at 260, a path of 300
        // characters first returns 260, the buffer grows to 520, and the second call returns 300.
        if (n < buffer.size()) {
            buffer.resize(n);
            return TextOfWideName(buffer).value_or(std::string());
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace core
