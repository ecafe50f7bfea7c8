// The system's side of the file commands: path syntax and single file calls. Each call does one
// thing, asks nothing and shows nothing; it returns an errno value in the generic category (empty
// on success). What to ask, which free name a copy gets and what progress to show is the file
// command's business (fileops/file_operation.h).
#pragma once

#include <functional>
#include <string>
#include <system_error>

#include "platform/file_system.h"

namespace twinsift::platform {

// An errno value as the calls below return it; 0 gives the empty (success) code.
inline std::error_code ErrnoCode(int error) {
  return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

// ---- Path syntax ----

// Without separators at the end; a root keeps its own.
PathString WithoutTrailingSeparators(PathString path);
// The folder part without its last separator, "." for a bare name; a root stays whole.
PathString FolderOf(const PathString& path);
// What follows the last separator.
PathString NameOf(const PathString& path);
// Everything up to and with the separator before the last part: what a new name in the same
// folder must begin with.
PathString FolderPrefixOf(const PathString& path);
// "/" on Linux; "C:", "C:\", "\\server\share" and a lone separator on Windows.
bool IsRootPath(const PathString& path);

// ---- What is there ----

// Whether the entry itself (a link is not followed) is a folder; ENOENT and the like when it
// cannot be looked at.
std::error_code IsFolderEntry(const PathString& path, bool* folder);
// Empty when folder (followed through links) is a folder; ENOTDIR when something else holds
// the name, ENOENT when nothing does.
std::error_code CheckFolder(const PathString& folder);
// "/" or a mount point: folders the program never removes.
bool IsRootOrMountPoint(const PathString& folder);

// ---- Changing things ----

// Makes folder and the folders above it that are missing; a file in the way is ENOTDIR.
std::error_code MakeFolders(const PathString& folder);

// Moves an entry to a name that must be free, on the same file system: EEXIST when the name is
// taken (nothing is replaced), EXDEV across file systems.
std::error_code RenameNoReplace(const PathString& from, const PathString& to);

// Called with the share of the bytes copied so far, from 0 to 1; may be empty.
using CopyProgress = std::function<void(double fraction)>;

// A regular file held open to be copied, so every copy reads the file that was opened.
class CopySource {
 public:
  CopySource() = default;
  ~CopySource();
  CopySource(const CopySource&) = delete;
  CopySource& operator=(const CopySource&) = delete;

  // EISDIR for a folder, ENOTSUP for anything else that is not a regular file. A link is not
  // followed.
  std::error_code Open(const PathString& path);

 private:
  friend std::error_code CopyToNewFile(CopySource&, const PathString&, const CopyProgress&);
  friend std::error_code CopyToTemporary(CopySource&, const PathString&, PathString*,
                                         const CopyProgress&);
#ifdef _WIN32
  PathString path_;
#else
  int fd_ = -1;
#endif
};

// Copies the bytes, the mode and the times of source into a new file named to and makes them
// durable. EEXIST when the name is taken: nothing existing is ever written to. A failed copy
// leaves nothing at to.
std::error_code CopyToNewFile(CopySource& source, const PathString& to,
                              const CopyProgress& progress);
// The same into a new hidden file of the program in folder; *temporary receives its name.
std::error_code CopyToTemporary(CopySource& source, const PathString& folder, PathString* temporary,
                                const CopyProgress& progress);

// Makes the names just placed in folder durable, where the system needs asking for that.
std::error_code SyncFolder(const PathString& folder);

// Removes one file (not a folder) for good, whatever its mode or read-only attribute, as long
// as its folder may be changed.
std::error_code DeleteFileForGood(const PathString& path);
// Removes an entry for good: a file, a link (not what it points to), or a folder with all that
// is in it, never leaving the folder's file system.
std::error_code DeleteForGood(const PathString& path);

// Moves an item to the system's trash (the freedesktop.org trash that serves its file system,
// with its info file; the Recycle Bin on Windows). Never copies across file systems.
std::error_code MoveToTrash(const PathString& path);

#ifndef _WIN32
// The same for entry, a name in the open folder: the trash records it as original_path (the
// name it had before the program claimed it), in the folder's real place.
std::error_code MoveToTrashIn(int folder, const PathString& entry, const PathString& original_path);
#endif

}  // namespace twinsift::platform
