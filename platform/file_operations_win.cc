// windows.h first: shellapi.h builds on it.
#include <windows.h>

#include <shellapi.h>

#include <cerrno>
#include <string>

#include "platform/file_operations.h"
#include "platform/operation_steps.h"
#include "platform/win_errors.h"

namespace twinsift::platform {

namespace {

using internal::LastErrno;
using internal::Wide;

constexpr int kMaxCollisionNumber = 100000;

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

std::size_t LastSeparator(const PathString& path) {
  return path.find_last_of(L"\\/");
}

// "C:\", "C:" or "\\server\share": never shortened further.
bool IsRoot(const PathString& path) {
  if (path.size() == 2 && path[1] == L':') return true;
  if (path.size() == 3 && path[1] == L':' && IsSeparator(path[2])) return true;
  if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    const std::size_t server_end = path.find_first_of(L"\\/", 2);
    return server_end == PathString::npos ||
           path.find_first_of(L"\\/", server_end + 1) == PathString::npos;
  }
  return path.size() == 1 && IsSeparator(path[0]);
}

PathString StripTrailingSeparators(PathString path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !IsRoot(path)) path.pop_back();
  return path;
}

PathString FolderOf(const PathString& path) {
  const auto slash = LastSeparator(path);
  if (slash == PathString::npos) return L".";
  const PathString folder = path.substr(0, slash);
  return folder.empty() || (folder.size() == 2 && folder[1] == L':') ? path.substr(0, slash + 1)
                                                                     : folder;
}

PathString NameOf(const PathString& path) {
  const auto slash = LastSeparator(path);
  return slash == PathString::npos ? path : path.substr(slash + 1);
}

// "a.jpg" -> "a (2).jpg"; a leading dot starts a name, not an extension.
PathString NumberedName(const PathString& path, int number) {
  if (number <= 1) return path;
  const auto slash = LastSeparator(path);
  const std::size_t name_start = slash == PathString::npos ? 0 : slash + 1;
  auto dot = path.rfind(L'.');
  if (dot == PathString::npos || dot <= name_start) dot = path.size();
  return path.substr(0, dot) + L" (" + std::to_wstring(number) + L")" + path.substr(dot);
}

std::string Quoted(const PathString& text) {
  return "\"" + PathText(text) + "\"";
}

DWORD Attributes(const PathString& path) {
  return ::GetFileAttributesW(Wide(path).c_str());
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// mkdir -p; folders that exist already are fine, anything else in the way is an error.
int MakeFolders(const PathString& folder) {
  std::size_t pos = 0;
  while (pos != PathString::npos) {
    pos = folder.find_first_of(L"\\/", pos + 1);
    const PathString part = folder.substr(0, pos);
    if (part.empty() || IsRoot(part)) continue;
    if (::CreateDirectoryW(Wide(part).c_str(), nullptr)) continue;
    const int error = LastErrno();
    if (error == EEXIST && IsFolder(Attributes(part))) continue;
    return error == EEXIST ? ENOTDIR : error;
  }
  return 0;
}

DWORD CALLBACK CopyProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER,
                            DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
  if (total.QuadPart > 0) {
    static_cast<ProgressScope*>(data)->Update(static_cast<double>(done.QuadPart) /
                                              static_cast<double>(total.QuadPart));
  }
  return PROGRESS_CONTINUE;
}

// Copies to a name that must be free; the copy is flushed to disk before it counts.
int CopyNew(const PathString& from, const PathString& to, ProgressScope& progress) {
  if (!::CopyFileExW(Wide(from).c_str(), Wide(to).c_str(), CopyProgress, &progress, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS)) {
    return LastErrno();
  }
  HANDLE h = ::CreateFileW(Wide(to).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  int error = h == INVALID_HANDLE_VALUE ? LastErrno() : 0;
  if (error == 0 && !::FlushFileBuffers(h)) error = LastErrno();
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  if (error != 0) ::DeleteFileW(Wide(to).c_str());
  return error;
}

int Copy(const PathString& from, const PathString& to, bool rename_on_collision,
         ProgressScope& progress, PathString* placed) {
  const DWORD attributes = Attributes(from);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  if (IsFolder(attributes)) return EISDIR;
  for (int number = 1; number <= kMaxCollisionNumber; ++number) {
    const PathString target = NumberedName(to, number);
    const int error = CopyNew(from, target, progress);
    if (error == EEXIST && rename_on_collision) continue;
    if (error == 0) *placed = target;
    return error;
  }
  return EEXIST;
}

// Without MOVEFILE_REPLACE_EXISTING a move never replaces what is there.
int PlaceNoReplace(const PathString& from, const PathString& to, bool rename_on_collision,
                   PathString* placed) {
  for (int number = 1; number <= kMaxCollisionNumber; ++number) {
    const PathString target = NumberedName(to, number);
    int error = 0;
    if (!::MoveFileExW(Wide(from).c_str(), Wide(target).c_str(), MOVEFILE_WRITE_THROUGH)) {
      error = LastErrno();
    }
    if (error == EEXIST && rename_on_collision) continue;
    if (error == 0) *placed = target;
    return error;
  }
  return EEXIST;
}

// Copy to a temporary name beside the target, then rename it into place; the source goes only
// once the copy is complete and flushed.
int MoveAcrossVolumes(const PathString& from, const PathString& to, bool rename_on_collision,
                      ProgressScope& progress, PathString* placed_as) {
  if (IsFolder(Attributes(from))) return EISDIR;
  const PathString folder = FolderOf(to);
  const PathString separator = IsSeparator(folder.back()) ? L"" : L"\\";
  PathString temp;
  int error = EEXIST;
  for (unsigned attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
    temp = folder + separator + L".twinsift-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(attempt);
    error = CopyNew(from, temp, progress);
  }
  if (error != 0) return error;
  PathString placed;
  error = PlaceNoReplace(temp, to, rename_on_collision, &placed);
  if (error != 0) {
    ::DeleteFileW(Wide(temp).c_str());
    return error;
  }
  if (!::DeleteFileW(Wide(from).c_str())) {
    error = LastErrno();
    // The source is still there, so taking the copy back loses nothing.
    ::DeleteFileW(Wide(placed).c_str());
    return error;
  }
  *placed_as = placed;
  return 0;
}

int Move(const PathString& from, const PathString& to, bool rename_on_collision,
         ProgressScope& progress, PathString* placed) {
  const int error = PlaceNoReplace(from, to, rename_on_collision, placed);
  if (error != EXDEV) return error;
  return MoveAcrossVolumes(from, to, rename_on_collision, progress, placed);
}

// A read-only file cannot be deleted on Windows; on Linux the folder's permission alone decides,
// and so it does here.
bool DeleteFileAnyway(const std::wstring& path) {
  if (::DeleteFileW(path.c_str())) return true;
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (::DeleteFileW(path.c_str())) return true;
  const DWORD error = ::GetLastError();
  ::SetFileAttributesW(path.c_str(), attributes);
  ::SetLastError(error);
  return false;
}

// Removes a folder and what is in it; a link or junction inside is removed, not followed.
int RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return LastErrno();
  } else {
    int error = 0;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (is_folder && !is_link) {
        error = RemoveTree(path);
      } else if (is_folder) {
        if (!::RemoveDirectoryW(path.c_str())) error = LastErrno();
      } else if (!DeleteFileAnyway(path)) {
        error = LastErrno();
      }
    } while (error == 0 && ::FindNextFileW(find, &found));
    ::FindClose(find);
    if (error != 0) return error;
  }
  return ::RemoveDirectoryW(folder.c_str()) ? 0 : LastErrno();
}

int DeletePermanently(const PathString& path, DWORD attributes) {
  const std::wstring wide = Wide(path);
  if (!IsFolder(attributes)) return DeleteFileAnyway(wide) ? 0 : LastErrno();
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return ::RemoveDirectoryW(wide.c_str()) ? 0 : LastErrno();
  }
  return RemoveTree(wide);
}

int PrepareTargetFolder(const FileOperation& op, OperationUi& ui, const PathString& folder) {
  const DWORD attributes = Attributes(folder);
  if (attributes != INVALID_FILE_ATTRIBUTES) return IsFolder(attributes) ? 0 : ENOTDIR;
  if (const int error = LastErrno(); error != ENOENT) return error;
  if (const int answer = AskMakeFolder(op, ui, folder); answer != 0) return answer;
  return MakeFolders(folder);
}

int Delete(const FileOperation& op, OperationUi& ui, const PathString& from, DWORD attributes) {
  if (IsFolder(attributes) && IsRootOrMountPoint(from)) return EBUSY;
  const bool to_trash = (op.flags & kToTrash) != 0;
  const std::string what = IsFolder(attributes)
                               ? "the folder " + Quoted(NameOf(from)) + " and everything in it"
                               : Quoted(NameOf(from));
  const std::string question =
      to_trash ? "Move " + what + " to the Recycle Bin?" : "Delete " + what + " permanently?";
  if (int answer = AskItem(op, ui, question); answer != 0) return answer < 0 ? 0 : answer;
  ProgressScope progress(op, ui);
  return to_trash ? MoveToTrash(from) : DeletePermanently(from, attributes);
}

int MoveOrCopy(const FileOperation& op, OperationUi& ui, const PathString& from,
               PathString* placed) {
  const PathString to = StripTrailingSeparators(op.to);
  const PathString name = NameOf(to);
  if (name.empty() || name == L"." || name == L".." || IsRoot(to)) return EINVAL;
  const bool copy = op.kind == FileOpKind::kCopy;
  const std::string question =
      (copy ? "Copy " : "Move ") + Quoted(NameOf(from)) + " to " + Quoted(to) + "?";
  if (int answer = AskItem(op, ui, question); answer != 0) return answer < 0 ? 0 : answer;
  if (int ready = PrepareTargetFolder(op, ui, FolderOf(to)); ready != 0) {
    return ready < 0 ? 0 : ready;
  }
  ProgressScope progress(op, ui);
  const bool rename_on_collision = (op.flags & kRenameOnCollision) != 0;
  return copy ? Copy(from, to, rename_on_collision, progress, placed)
              : Move(from, to, rename_on_collision, progress, placed);
}

int Rename(const FileOperation& op, OperationUi& ui, const PathString& from) {
  const auto slash = LastSeparator(from);
  const PathString prefix = slash == PathString::npos ? PathString() : from.substr(0, slash + 1);
  if (op.to.size() <= prefix.size() || op.to.compare(0, prefix.size(), prefix) != 0) {
    return EINVAL;
  }
  const PathString name = op.to.substr(prefix.size());
  if (name == L"." || name == L".." || name.find_first_of(L"\\/") != PathString::npos) {
    return EINVAL;
  }
  const std::string question = "Rename " + Quoted(NameOf(from)) + " to " + Quoted(name) + "?";
  if (int answer = AskItem(op, ui, question); answer != 0) return answer < 0 ? 0 : answer;
  ProgressScope progress(op, ui);
  PathString placed;
  return PlaceNoReplace(from, op.to, false, &placed);
}

}  // namespace

int DeleteFileForGood(const PathString& path) {
  return DeleteFileAnyway(Wide(path)) ? 0 : LastErrno();
}

int RunFileOperation(const FileOperation& op, OperationUi& ui, PathString* placed) {
  PathString ignored;
  if (placed == nullptr) placed = &ignored;
  const PathString from = StripTrailingSeparators(op.from);
  if (from.empty()) return EINVAL;
  const DWORD attributes = Attributes(from);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  switch (op.kind) {
    case FileOpKind::kDelete:
      return Delete(op, ui, from, attributes);
    case FileOpKind::kMove:
    case FileOpKind::kCopy:
      return MoveOrCopy(op, ui, from, placed);
    case FileOpKind::kRename:
      return Rename(op, ui, from);
  }
  return EINVAL;
}

int MoveToTrash(const PathString& path) {
  // The shell wants a full path, ended by two nulls; with FOF_ALLOWUNDO the item goes to the
  // Recycle Bin of its drive and can be restored from there.
  // The shell takes no "\\?\" paths.
  const std::wstring& wide = path;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return LastErrno();
  std::wstring full(needed + 1, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return LastErrno();
  full.resize(length + 2, L'\0');
  if (::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) return LastErrno();
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = full.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  const int result = ::SHFileOperationW(&op);
  if (op.fAnyOperationsAborted) return ECANCELED;
  if (result != 0) return result == ERROR_ACCESS_DENIED ? EACCES : EIO;
  // Some shells report success for an item they could not take: it must be gone.
  return ::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : EIO;
}

bool IsRootOrMountPoint(const PathString& folder) {
  const PathString path = StripTrailingSeparators(folder);
  if (path.empty()) return false;
  if (IsRoot(path)) return true;
  // A volume mounted on a folder: the folder is the root of its volume.
  const std::wstring& wide = path;
  wchar_t volume[MAX_PATH + 1];
  if (!::GetVolumePathNameW(wide.c_str(), volume, MAX_PATH + 1)) return false;
  std::wstring root = volume;
  while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  wchar_t full[MAX_PATH + 1];
  const DWORD n = ::GetFullPathNameW(wide.c_str(), MAX_PATH + 1, full, nullptr);
  if (n == 0 || n > MAX_PATH) return false;
  std::wstring whole(full, n);
  while (!whole.empty() && (whole.back() == L'\\' || whole.back() == L'/')) whole.pop_back();
  return ::CompareStringOrdinal(root.data(), static_cast<int>(root.size()), whole.data(),
                                static_cast<int>(whole.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace twinsift::platform
