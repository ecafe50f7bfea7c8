// windows.h first: shellapi.h builds on it.
#include <windows.h>

#include <shellapi.h>

#include <cerrno>
#include <string>

#include "platform/file_operations.h"
#include "platform/win_errors.h"

namespace twinsift::platform {

namespace {

using internal::LastErrno;
using internal::Wide;

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

std::size_t LastSeparator(const PathString& path) {
  return path.find_last_of(L"\\/");
}

// On failure the result is INVALID_FILE_ATTRIBUTES and the reason stays in the thread's last
// error, so callers must call LastErrno before any other system call. For a link these are the
// link's own attributes, not its target's.
DWORD Attributes(const PathString& path) {
  return ::GetFileAttributesW(Wide(path).c_str());
}

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test a
// missing path would pass for a folder.
bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Runs inside the CopyFileExW call of CopyNew, so the CopyProgress that data points to is still
// alive.
DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER,
                                   LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
  const auto& progress = *static_cast<const CopyProgress*>(data);
  // An empty file has a total of 0 and would divide by zero; it reports no progress. An empty
  // callback is skipped as well.
  if (total.QuadPart > 0 && progress) {
    progress(static_cast<double>(done.QuadPart) / static_cast<double>(total.QuadPart));
  }
  return PROGRESS_CONTINUE;
}

// Copies to a name that must be free; the copy is flushed to disk before it counts.
int CopyNew(const PathString& from, const PathString& to, const CopyProgress& progress) {
  // COPY_FILE_FAIL_IF_EXISTS makes the check for a free name and the creation one step.
  // CopyToTemporary relies on the EEXIST that comes of it to go on to its next name.
  if (!::CopyFileExW(Wide(from).c_str(), Wide(to).c_str(), CopyProgressRoutine,
                     const_cast<CopyProgress*>(&progress), nullptr, COPY_FILE_FAIL_IF_EXISTS)) {
    return LastErrno();
  }
  // FlushFileBuffers needs a handle with write access, and CopyFileExW hands none back, so the
  // copy is opened again.
  HANDLE h = ::CreateFileW(Wide(to).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  int error = h == INVALID_HANDLE_VALUE ? LastErrno() : 0;
  // The error is read before CloseHandle, which could overwrite it.
  if (error == 0 && !::FlushFileBuffers(h)) error = LastErrno();
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  if (error != 0) ::DeleteFileW(Wide(to).c_str());
  return error;
}

// A read-only file cannot be deleted on Windows; on Linux the folder's permission alone decides,
// and so it does here.
bool DeleteFileAnyway(const std::wstring& path) {
  if (::DeleteFileW(path.c_str())) return true;
  // Only a denied deletion can be due to the read-only attribute. Any other failure goes back with
  // its last error untouched, since callers turn that into an errno value.
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // The attribute is not the cause here. Asking for the attributes may have changed the last
  // error, so the denial is put back for the caller.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (::DeleteFileW(path.c_str())) return true;
  // Kept aside because restoring the attributes may overwrite it; the caller must see why the
  // second deletion failed.
  const DWORD error = ::GetLastError();
  ::SetFileAttributesW(path.c_str(), attributes);
  ::SetLastError(error);
  return false;
}

// Removes a folder and what is in it; a link or junction inside is removed, not followed.
int RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  // Each level of the recursion keeps its own search handle open until its entries are done.
  // FindExInfoBasic leaves out the short names, which are not used here.
  HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // A listing without a single entry, not even "." and "..", is no error: the folder is empty
    // and is removed below.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return LastErrno();
  } else {
    int error = 0;
    do {
      const std::wstring name = found.cFileName;
      // In a do-while loop, continue jumps to the condition, so the next entry is still fetched.
      // Following ".." would delete the parent's contents.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (is_folder && !is_link) {
        error = RemoveTree(path);
      } else if (is_folder) {
        // RemoveDirectoryW on a link or junction takes away the link itself and leaves its
        // target's contents alone.
        if (!::RemoveDirectoryW(path.c_str())) error = LastErrno();
      } else if (!DeleteFileAnyway(path)) {
        error = LastErrno();
      }
    } while (error == 0 && ::FindNextFileW(find, &found));
    ::FindClose(find);
    // The first failure ends the work at every level above too; what was deleted before it stays
    // deleted.
    if (error != 0) return error;
  }
  // Comes after FindClose, because an open search handle can keep the folder from going away.
  return ::RemoveDirectoryW(folder.c_str()) ? 0 : LastErrno();
}

}  // namespace

// Stops at a root, where the separator carries meaning: "C:\a\\" becomes "C:\a", but "C:\" stays,
// as "C:" would mean the current folder on that drive.
PathString WithoutTrailingSeparators(PathString path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !IsRootPath(path)) path.pop_back();
  return path;
}

// A root keeps its separator: "C:\a" gives "C:\" and "\a" gives "\", while "x\a" gives "x".
PathString FolderOf(const PathString& path) {
  const auto slash = LastSeparator(path);
  if (slash == PathString::npos) return L".";
  const PathString folder = path.substr(0, slash);
  return folder.empty() || (folder.size() == 2 && folder[1] == L':') ? path.substr(0, slash + 1)
                                                                     : folder;
}

// Empty when the path ends in a separator.
PathString NameOf(const PathString& path) {
  const auto slash = LastSeparator(path);
  return slash == PathString::npos ? path : path.substr(slash + 1);
}

// Joined with NameOf this gives the path back unchanged: "C:\x\a" splits into "C:\x\" and "a". A
// bare name has an empty prefix, where FolderOf answers ".".
PathString FolderPrefixOf(const PathString& path) {
  const auto slash = LastSeparator(path);
  return slash == PathString::npos ? PathString() : path.substr(0, slash + 1);
}

// "C:\", "C:" or "\\server\share": never shortened further.
bool IsRootPath(const PathString& path) {
  if (path.size() == 2 && path[1] == L':') return true;
  if (path.size() == 3 && path[1] == L':' && IsSeparator(path[2])) return true;
  if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // The search starts at 2, past the leading pair. In "\\server\share" it finds index 8 and no
    // separator after it, so the path is a root; "\\server\share\x" has another one at 14 and is
    // not.
    const std::size_t server_end = path.find_first_of(L"\\/", 2);
    return server_end == PathString::npos ||
           path.find_first_of(L"\\/", server_end + 1) == PathString::npos;
  }
  return path.size() == 1 && IsSeparator(path[0]);
}

// On failure *folder is left as it was. A link to a folder counts as a folder.
std::error_code IsFolderEntry(const PathString& path, bool* folder) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoCode(LastErrno());
  *folder = IsFolder(attributes);
  return {};
}

std::error_code CheckFolder(const PathString& folder) {
  const DWORD attributes = Attributes(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoCode(LastErrno());
  return IsFolder(attributes) ? std::error_code() : ErrnoCode(ENOTDIR);
}

// mkdir -p; folders that exist already are fine, anything else in the way is an error.
std::error_code MakeFolders(const PathString& folder) {
  std::size_t pos = 0;
  while (pos != PathString::npos) {
    // Each round takes a longer prefix: "C:\a\b" gives "C:", "C:\a" and, once pos is npos, the
    // whole path. The first is a root and is skipped, as are the server and share of a network
    // path.
    pos = folder.find_first_of(L"\\/", pos + 1);
    const PathString part = folder.substr(0, pos);
    if (part.empty() || IsRootPath(part)) continue;
    if (::CreateDirectoryW(Wide(part).c_str(), nullptr)) continue;
    const int error = LastErrno();
    // EEXIST alone does not tell a folder from a file of that name, so the attributes decide; a
    // file in the way becomes ENOTDIR.
    if (error == EEXIST && IsFolder(Attributes(part))) continue;
    return ErrnoCode(error == EEXIST ? ENOTDIR : error);
  }
  return {};
}

// Without MOVEFILE_REPLACE_EXISTING a move never replaces what is there; without
// MOVEFILE_COPY_ALLOWED it stays on its volume.
std::error_code RenameNoReplace(const PathString& from, const PathString& to) {
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  return ErrnoCode(LastErrno());
}

CopySource::~CopySource() = default;

// The shell copies by name; what is checked here is that the name holds a file.
std::error_code CopySource::Open(const PathString& path) {
  // Cleared first, so a failed Open leaves no earlier path behind and the copy functions answer
  // EBADF.
  path_.clear();
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoCode(LastErrno());
  if (IsFolder(attributes)) return ErrnoCode(EISDIR);
  path_ = path;
  return {};
}

std::error_code CopyToNewFile(CopySource& source, const PathString& to,
                              const CopyProgress& progress) {
  if (source.path_.empty()) return ErrnoCode(EBADF);
  return ErrnoCode(CopyNew(source.path_, to, progress));
}

std::error_code CopyToTemporary(CopySource& source, const PathString& folder, PathString* temporary,
                                const CopyProgress& progress) {
  if (source.path_.empty()) return ErrnoCode(EBADF);
  // The folder must not be empty, since its last character is read.
  const PathString separator = IsSeparator(folder.back()) ? L"" : L"\\";
  int error = EEXIST;
  // Starting from EEXIST lets the first round run. With process id 4242 it tries
  // ".twinsift-4242-0", then "-1" if that is taken, up to "-99". Any other error ends the loop at
  // once, and *temporary is set only on success.
  for (unsigned attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
    const PathString name = folder + separator + L".twinsift-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(attempt);
    error = CopyNew(source.path_, name, progress);
    if (error == 0) *temporary = name;
  }
  return ErrnoCode(error);
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the name is on the disk.
std::error_code SyncFolder(const PathString& /*folder*/) {
  return {};
}

std::error_code DeleteFileForGood(const PathString& path) {
  return DeleteFileAnyway(Wide(path)) ? std::error_code() : ErrnoCode(LastErrno());
}

std::error_code DeleteForGood(const PathString& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoCode(LastErrno());
  const std::wstring wide = Wide(path);
  if (!IsFolder(attributes)) return DeleteFileForGood(path);
  // Must come before RemoveTree, which would list through the link and delete what its target
  // holds.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return ::RemoveDirectoryW(wide.c_str()) ? std::error_code() : ErrnoCode(LastErrno());
  }
  return ErrnoCode(RemoveTree(wide));
}

std::error_code MoveToTrash(const PathString& path) {
  // The shell wants a full path, ended by two nulls; with FOF_ALLOWUNDO the item goes to the
  // Recycle Bin of its drive and can be restored from there.
  // The shell takes no "\\?\" paths.
  const std::wstring& wide = path;
  // With no buffer the call returns the size including the closing null; the second call returns
  // the length without it. For "C:\a" these are 5 and 4, and the resize to 6 leaves the two nulls
  // the shell needs.
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return ErrnoCode(LastErrno());
  std::wstring full(needed + 1, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return ErrnoCode(LastErrno());
  full.resize(length + 2, L'\0');
  // Reports a missing item with its own errno value before the shell, whose result codes are less
  // exact, is involved.
  if (::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) return ErrnoCode(LastErrno());
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = full.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  const int result = ::SHFileOperationW(&op);
  // Checked before the result, because an aborted operation may still return 0.
  if (op.fAnyOperationsAborted) return ErrnoCode(ECANCELED);
  // The result comes straight from the shell and not from the last error, so LastErrno is of no
  // use here.
  if (result != 0) return ErrnoCode(result == ERROR_ACCESS_DENIED ? EACCES : EIO);
  // Some shells report success for an item they could not take: it must be gone.
  return ErrnoCode(::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : EIO);
}

bool IsRootOrMountPoint(const PathString& folder) {
  const PathString path = WithoutTrailingSeparators(folder);
  if (path.empty()) return false;
  if (IsRootPath(path)) return true;
  // A volume mounted on a folder: the folder is the root of its volume.
  const std::wstring& wide = path;
  wchar_t volume[MAX_PATH + 1];
  // Gives the mount point that holds the path. With a volume mounted on "D:\m", both "D:\m" and
  // "D:\m\x" yield "D:\m\"; only the first equals its own full path once trailing separators are
  // gone.
  if (!::GetVolumePathNameW(wide.c_str(), volume, MAX_PATH + 1)) return false;
  std::wstring root = volume;
  while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  wchar_t full[MAX_PATH + 1];
  // On success n is the length without the null; for a buffer too small it is the size needed,
  // which the test against MAX_PATH catches.
  const DWORD n = ::GetFullPathNameW(wide.c_str(), MAX_PATH + 1, full, nullptr);
  if (n == 0 || n > MAX_PATH) return false;
  std::wstring whole(full, n);
  while (!whole.empty() && (whole.back() == L'\\' || whole.back() == L'/')) whole.pop_back();
  // TRUE ignores case, so a drive or folder typed in other letter case still matches.
  return ::CompareStringOrdinal(root.data(), static_cast<int>(root.size()), whole.data(),
                                static_cast<int>(whole.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace twinsift::platform
