/*
 * Lists folders, stats paths and reads files through Win32 handles, turning Win32 failures into
 * errno values for the callers. RealFileSystem gives out the one WinFileSystem. Its ListFolder
 * fills entries from the directory listing alone, while OpenRead and Stat open the path and
 * describe it through InfoOfHandle. Both routes choose the kind with KindOf and build the id from
 * volume serial and file index, so a listed entry can be matched with the opened file. OpenRead
 * hands its handle to a WinFile, which owns it from then on and keeps its own read position.
 */
#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "platform/win_errors.h"

namespace twinsift::platform {

namespace {

using internal::FileTimeFromTicks;
using internal::LastErrno;
using internal::Wide;

// For handles that only look: other programs may go on reading, writing, renaming or deleting
// meanwhile. OpenRead shares less.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes its handle at the end of the scope, so early returns leak nothing. The empty value is
// INVALID_HANDLE_VALUE, not null, because that is what CreateFileW returns on failure. Copying is
// barred, since two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// Symbolic links and junctions name another place: like links on Linux they are neither listed
// nor followed. Other reparse points (deduplicated or cloud files) hold the file's own data.
bool IsLink(DWORD attributes, DWORD reparse_tag) {
  // The tag counts only when the attribute is set. A symbolic link's tag, 0xA000000C, has the
  // surrogate bit 0x20000000; a deduplicated file's, 0x80000013, has not and stays a file.
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparse_tag);
}

// The link test comes first: a junction carries the directory attribute too and would otherwise
// pass for a folder.
EntryKind KindOf(DWORD attributes, DWORD reparse_tag) {
  if (IsLink(attributes, reparse_tag)) return EntryKind::kOther;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::kOther;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder : EntryKind::kFile;
}

std::int64_t Ticks(const LARGE_INTEGER& t) {
  return t.QuadPart;
}

// What a handle's file is: kind, size, times, volume serial and file index, links.
bool InfoOfHandle(HANDLE h, FileInfo* info, int* error) {
  // Two queries, because the first has the index, links and size but no change time, which only
  // the basic information gives.
  BY_HANDLE_FILE_INFORMATION by_handle;
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandle(h, &by_handle) ||
      !::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    *error = LastErrno();
    return false;
  }
  DWORD tag = 0;
  if ((by_handle.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag_info;
    if (::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag_info, sizeof tag_info)) {
      tag = tag_info.ReparseTag;
    }
  }
  info->kind = KindOf(by_handle.dwFileAttributes, tag);
  // The size comes in two 32-bit halves, widened before the shift: high 1 and low 5 make
  // 4294967301.
  info->size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(by_handle.nFileSizeHigh) << 32) | by_handle.nFileSizeLow);
  info->modified = FileTimeFromTicks(Ticks(basic.LastWriteTime));
  info->changed = FileTimeFromTicks(Ticks(basic.ChangeTime));
  info->id = {
      by_handle.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(by_handle.nFileIndexHigh) << 32) | by_handle.nFileIndexLow};
  info->links = by_handle.nNumberOfLinks;
  return true;
}

class WinFile final : public ReadableFile {
 public:
  // Takes over the handle, which the destructor closes. info is what the file was at opening;
  // StatNow asks the handle afresh.
  WinFile(HANDLE h, const FileInfo& info) : h_(h), info_(info) {}
  ~WinFile() override { ::CloseHandle(h_); }
  WinFile(const WinFile&) = delete;
  WinFile& operator=(const WinFile&) = delete;

  const FileInfo& Info() const override { return info_; }

  std::int64_t Read(void* buffer, std::size_t n) override {
    const std::int64_t got = ReadAt(buffer, n, position_);
    if (got > 0) position_ += got;
    return got;
  }

  std::int64_t ReadAt(void* buffer, std::size_t n, std::int64_t offset) override {
    char* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
      // The offset goes with the call, split in two halves: 5 GiB is OffsetHigh 1 and Offset
      // 0x40000000. So position_ plays no part here, and Read alone advances it.
      const std::uint64_t at = static_cast<std::uint64_t>(offset) + total;
      OVERLAPPED where = {};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      // ReadFile counts in a DWORD, so a larger request goes in steps of at most 1 GiB: 2.5 GiB
      // takes at least three calls.
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - total, 1u << 30));
      DWORD got = 0;
      if (!::ReadFile(h_, out + total, want, &got, &where)) {
        // With an explicit offset, starting at or past the end is reported as this error; it is
        // the normal end, and the bytes so far are returned.
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        errno = LastErrno();
        return total > 0 ? static_cast<std::int64_t>(total) : -1;
      }
      if (got == 0) break;
      total += got;
    }
    return static_cast<std::int64_t>(total);
  }

  bool Seek(std::int64_t position) override {
    if (position < 0) return false;
    position_ = position;
    return true;
  }
  std::int64_t Position() const override { return position_; }

  bool StatNow(FileInfo* info, int* error) override { return InfoOfHandle(h_, info, error); }

 private:
  HANDLE h_;
  FileInfo info_;
  std::int64_t position_ = 0;
};

class WinFileSystem final : public FileSystem {
 public:
  bool ListFolder(const PathString& folder, std::vector<DirEntry>* entries, int* error) override {
    entries->clear();
    // "C:\a\" names no file to open; "C:\" stays as it is.
    PathString path = folder;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    // Backup semantics are what lets CreateFileW open a folder at all. Links are followed here, so
    // a folder named by a link lists its target.
    Handle dir(::CreateFileW(Wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                             kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr));
    if (!dir.valid()) {
      *error = LastErrno();
      return false;
    }
    BY_HANDLE_FILE_INFORMATION self;
    if (!::GetFileInformationByHandle(dir.get(), &self)) {
      *error = LastErrno();
      return false;
    }
    // The open succeeds on a plain file as well, so the kind must be checked before listing.
    if ((self.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *error = ENOTDIR;
      return false;
    }
    // The listing carries each entry's file index, so hard links and a folder reached twice
    // are known without opening every entry.
    std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));
    // LONGLONG elements give the 8-byte alignment the records need; 8192 of them make 65536 bytes.
    const DWORD buffer_bytes = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
    // The first call restarts the listing, later ones continue it. Running out of entries is the
    // only successful way out; after another failure, entries may hold part of the folder.
    for (bool first = true;; first = false) {
      if (!::GetFileInformationByHandleEx(
              dir.get(), first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo,
              buffer.data(), buffer_bytes)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_NO_MORE_FILES) return true;
        *error = internal::ErrnoFromWin32(code);
        return false;
      }
      const char* at = reinterpret_cast<const char*>(buffer.data());
      for (;;) {
        const auto* d = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        Add(self.dwVolumeSerialNumber, *d, entries);
        if (d->NextEntryOffset == 0) break;
        // The offset counts from the current record, not from the buffer's start.
        at += d->NextEntryOffset;
      }
    }
  }

  std::unique_ptr<ReadableFile> OpenRead(const PathString& path, int* error) override {
    // Others may read while we compare, not write: a file that changes under the comparison
    // would be misjudged. FILE_FLAG_OPEN_REPARSE_POINT keeps a link from being followed.
    HANDLE h =
        ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // Fails too while another program has the file open for writing, as the share mode refuses
    // that.
    if (h == INVALID_HANDLE_VALUE) {
      *error = LastErrno();
      return nullptr;
    }
    FileInfo info;
    if (!InfoOfHandle(h, &info, error)) {
      ::CloseHandle(h);
      return nullptr;
    }
    // A link was opened as itself, so it arrives here as kOther and gives EINVAL. Until WinFile
    // takes the handle, each failure must close it.
    if (info.kind != EntryKind::kFile) {
      *error = info.kind == EntryKind::kFolder ? EISDIR : EINVAL;
      ::CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<WinFile>(h, info);
  }

  bool Stat(const PathString& path, FileInfo* info, int* error) override {
    // Asking for attributes alone avoids sharing conflicts with programs that hold the file open.
    // A link is described itself, not its target.
    Handle h(::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr));
    if (!h.valid()) {
      *error = LastErrno();
      return false;
    }
    return InfoOfHandle(h.get(), info, error);
  }

 private:
  static void Add(DWORD volume, const FILE_ID_BOTH_DIR_INFO& d, std::vector<DirEntry>* entries) {
    // FileNameLength is in bytes and the name has no terminating zero: 10 bytes are 5 characters.
    const std::wstring_view name(d.FileName, d.FileNameLength / sizeof(WCHAR));
    if (name == L"." || name == L"..") return;
    // For a reparse point the listing gives its tag where the extended attributes' size goes.
    const DWORD tag = (d.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? d.EaSize : 0;
    const EntryKind kind = KindOf(d.FileAttributes, tag);
    if (kind == EntryKind::kOther) return;
    DirEntry entry;
    entry.name = name;
    entry.kind = kind;
    entry.size = kind == EntryKind::kFile ? d.EndOfFile.QuadPart : 0;
    entry.modified = FileTimeFromTicks(Ticks(d.LastWriteTime));
    entry.changed = FileTimeFromTicks(Ticks(d.ChangeTime));
    // Records carry no volume, so the folder's serial serves; mount points to other volumes are
    // links and were dropped above.
    entry.id = {volume, static_cast<std::uint64_t>(d.FileId.QuadPart)};
    entry.hidden_attribute = (d.FileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    entry.system = kind == EntryKind::kFolder && (d.FileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    entries->push_back(std::move(entry));
  }
};

}  // namespace

// Built on the first call and shared by all callers, who must not delete it. It has no data
// members, so calls share no state through it.
FileSystem& RealFileSystem() {
  static WinFileSystem instance;
  return instance;
}

}  // namespace twinsift::platform
