// The narrow layer between the program and the operating system's files. The engine reaches the
// disk only through FileSystem, so tests can put a fake in its place that fails on demand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace twinsift::platform {

// A path in the system's own form: bytes on Linux, so names that are not valid UTF-8 survive;
// UTF-16 on Windows, which need not be valid either (an unpaired surrogate is a legal name).
// It becomes text (platform/path_text.h) only where it is shown or written out.
using PathString = std::filesystem::path::string_type;
using PathChar = PathString::value_type;
using PathView = std::basic_string_view<PathChar>;
#ifdef _WIN32
inline constexpr PathChar kPathDelimiter = L'\\';
#else
inline constexpr PathChar kPathDelimiter = '/';
#endif

// A path part the program spells itself ("hashes.sqlite", ".damaged"): ASCII only.
inline PathString AsciiPath(std::string_view ascii) {
  return PathString(ascii.begin(), ascii.end());
}

// A last-write time as the system keeps it, to the nanosecond: seconds since 1970-01-01 UTC
// (negative before) and the nanoseconds within that second.
struct FileTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;  // 0..999'999'999
  friend bool operator==(const FileTime&, const FileTime&) = default;
  friend auto operator<=>(const FileTime&, const FileTime&) = default;
};

struct FileId {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

enum class EntryKind : std::uint8_t { kFolder, kFile, kOther };

struct DirEntry {
  PathString name;
  EntryKind kind = EntryKind::kOther;
  // The folder is the root of a pseudo file system (proc, sysfs, ...): the "system" folders.
  bool system = false;
  std::int64_t size = 0;
  FileTime modified;
  FileTime changed;  // the last change of the file or of its status; no one can set it back
  FileId id;
  // Not 0 when the entry was named but its details could not be read (errno): kind is then what
  // the listing said, kOther when it did not say, and the rest is unknown.
  int error = 0;
  // Windows: the hidden attribute. Linux knows no such attribute; there a leading dot hides.
  bool hidden_attribute = false;
};

// Whether a listed entry is hidden the way this system's users hide files.
inline bool IsHidden(const DirEntry& entry) {
#ifdef _WIN32
  return entry.hidden_attribute;
#else
  return !entry.name.empty() && entry.name.front() == '.';
#endif
}

struct FileInfo {
  EntryKind kind = EntryKind::kOther;
  std::int64_t size = 0;
  FileTime modified;
  FileTime changed;  // the last change of the file or of its status
  FileId id;
  std::uint64_t links = 1;  // names the file has
};

// A stretch of a file's bytes, [begin, end).
struct Extent {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual const FileInfo& Info() const = 0;
  // Reads up to n bytes at the current position; returns the count, 0 at the end, -1 on error.
  virtual std::int64_t Read(void* buffer, std::size_t n) = 0;
  // Reads at an absolute offset without moving the position; the same results as Read.
  virtual std::int64_t ReadAt(void* buffer, std::size_t n, std::int64_t offset) = 0;
  virtual bool Seek(std::int64_t position) = 0;
  virtual std::int64_t Position() const = 0;
  // The first stretch of data at or after offset, cut at limit. Bytes from offset to its begin
  // are a hole: they read as zeros without being stored. begin == limit when a hole runs to
  // limit. Where the file system cannot tell, everything is data. A map taken while someone
  // writes may be stale; the checks after a read catch a file that changed.
  virtual Extent DataAt(std::int64_t offset, std::int64_t limit) { return {offset, limit}; }
  // The open file's size and times as they are now (not as they were at open). False with
  // errno on failure.
  virtual bool StatNow(FileInfo* info, int* error) = 0;
  // Once a file has been read through: hands back the page-cache pages that this reading had to
  // fetch from the disk, so a search does not push out what the user is working with. A file
  // that was cached before it was read stays cached.
  virtual void ReleaseCache() {}
  // Some of what was read so far came from the disk, not the page cache.
  virtual bool BroughtIn() const { return false; }
  // The system's descriptor of the open file, for acting on the very file that was read; -1
  // when there is none.
  virtual int Descriptor() const { return -1; }
  // Info() is what the listing said (FileSystem::OpenListedIn), not what the open file was.
  virtual bool InfoIsListed() const { return false; }
};

// A folder held open while files in it are read, so that each of them is opened by its name
// alone instead of the system walking its whole path again.
using FolderHandle = int;
inline constexpr FolderHandle kNoFolder = -1;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Lists a folder without following links. False (with errno in *error) when it cannot be read.
  // A folder tree's walk calls it from several threads at once.
  virtual bool ListFolder(const PathString& folder, std::vector<DirEntry>* entries, int* error) = 0;
  // Opens for reading only; nullptr (with errno in *error) on failure.
  virtual std::unique_ptr<ReadableFile> OpenRead(const PathString& path, int* error) = 0;
  // Information on the entry itself (links are not followed). False with errno on failure.
  virtual bool Stat(const PathString& path, FileInfo* info, int* error) = 0;

  // A handle to pass to OpenReadIn, to be closed with CloseFolder; kNoFolder when there is none
  // to give (it cannot be opened, this file system does not hold folders, or enough are held).
  virtual FolderHandle OpenFolder(const PathString& /*folder*/) { return kNoFolder; }
  virtual void CloseFolder(FolderHandle /*folder*/) {}
  // Opens path, as OpenRead does, through folder: its handle, or kNoFolder for the whole path.
  // path's last part begins at name_at.
  virtual std::unique_ptr<ReadableFile> OpenReadIn(FolderHandle /*folder*/, const PathString& path,
                                                   std::size_t /*name_at*/, int* error) {
    return OpenRead(path, error);
  }
  // The same for a file the caller checks only once it has read it (StatNow against what was
  // listed): until then Info() gives listed back instead of asking the system. One call less per
  // file, where most small files are read whole in one go.
  virtual std::unique_ptr<ReadableFile> OpenListedIn(FolderHandle folder, const PathString& path,
                                                     std::size_t name_at,
                                                     const FileInfo& /*listed*/, int* error) {
    return OpenReadIn(folder, path, name_at, error);
  }

#ifndef _WIN32
  // ---- Acting on files ----
  // The calls the action core changes files with, each on descriptors it holds, so an act falls
  // on the file that was checked and never on whatever holds its name a moment later. Every call
  // returns 0 or an errno value; descriptors are the system's own.

  // A folder to act in, not followed when its last part is a link (O_DIRECTORY|O_NOFOLLOW).
  virtual int OpenFolderToAct(const PathString& folder, int* fd);
  virtual void CloseDescriptor(int fd);
  // The entry itself (links not followed).
  virtual int StatIn(int folder, const PathString& name, FileInfo* info);
  // The open file as its file system says now; from_server asks a network or FUSE file system
  // for fresh attributes instead of cached ones (AT_STATX_FORCE_SYNC).
  virtual int StatOpen(int fd, bool from_server, FileInfo* info);
  // Renames within or between folders without replacing anything: EEXIST when the new name is
  // taken, EINVAL when the file system cannot promise that (RENAME_NOREPLACE unsupported).
  virtual int RenameNoReplaceIn(int from_folder, const PathString& from, int to_folder,
                                const PathString& to);
  // A plain rename, which replaces: only for a name checked free just before.
  virtual int RenameIn(int from_folder, const PathString& from, int to_folder,
                       const PathString& to);
  // A new name for the open file itself, not for whatever its old names hold now.
  virtual int LinkOpenFile(int fd, int folder, const PathString& name);
  virtual int RemoveIn(int folder, const PathString& name);
  // A new, empty file of ours (O_CREAT|O_EXCL, mode 0600) open for writing.
  virtual int CreateIn(int folder, const PathString& name, int* fd);
  // Makes the file at `to` share the data of the file at `from` (FICLONE).
  virtual int CloneData(int from, int to);
  // Copies all of from's bytes into to (both from their starts), then its mode and times, and
  // makes them durable.
  virtual int CopyData(int from, int to);
  // Gives the file at to the owner, mode and times of info_of.
  virtual int CopyAttributes(int info_of, int to);
  virtual int SyncDescriptor(int fd);
  // Moves the entry name of folder to the desktop trash, whose record names original_path as
  // where it came from.
  virtual int TrashIn(int folder, const PathString& name, const PathString& original_path);
#endif
};

// The machine's real file system.
FileSystem& RealFileSystem();

}  // namespace twinsift::platform
