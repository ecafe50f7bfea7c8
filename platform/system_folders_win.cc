// windows.h first: the others build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <iterator>

#include "platform/system_folders.h"
#include "platform/win_errors.h"

namespace twinsift::platform {

namespace {

PathString KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  PathString found;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) {
    found = path;
  }
  ::CoTaskMemFree(path);
  return found;
}

// The length of the root: "C:\" or "C:", "\\server\share", "\\?\C:\"; 0 for a relative path.
std::size_t RootLength(const std::wstring& p) {
  std::size_t start = 0;
  if (p.rfind(L"\\\\?\\", 0) == 0 || p.rfind(L"\\\\.\\", 0) == 0) start = 4;
  if (p.size() >= start + 2 && p[start + 1] == L':') {
    return p.size() >= start + 3 && p[start + 2] == L'\\' ? start + 3 : start + 2;
  }
  if (start == 0 && p.rfind(L"\\\\", 0) == 0) {
    const std::size_t server_end = p.find(L'\\', 2);
    if (server_end == std::wstring::npos) return p.size();
    const std::size_t share_end = p.find(L'\\', server_end + 1);
    return share_end == std::wstring::npos ? p.size() : share_end;
  }
  return start;
}

// Both separators alike, and no trailing one beyond the root's.
std::wstring Normalized(const PathString& path) {
  std::wstring p = internal::Wide(path);
  for (wchar_t& c : p) {
    if (c == L'/') c = L'\\';
  }
  const std::size_t root = RootLength(p);
  while (p.size() > root && p.back() == L'\\') p.pop_back();
  return p;
}

// The file system's own case-insensitive comparison, whatever the user's locale.
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<PathString> SystemFolders() {
  std::vector<PathString> found;
  wchar_t windows[MAX_PATH + 1];
  const UINT n = ::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) found.push_back(PathString(windows, n));
  for (const KNOWNFOLDERID* id :
       {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramData}) {
    PathString folder = KnownFolder(*id);
    if (folder.empty()) continue;
    const DWORD attributes = ::GetFileAttributesW(internal::Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      continue;
    }
    bool seen = false;  // Program Files (x86) is Program Files itself on a 32-bit system
    for (const PathString& f : found) seen = seen || Normalized(f) == Normalized(folder);
    if (!seen) found.push_back(std::move(folder));
  }
  return found;
}

bool SystemFolderContains(const std::vector<PathString>& folders, const PathString& path) {
  const std::wstring p = Normalized(path);
  for (const PathString& folder_text : folders) {
    const std::wstring folder = Normalized(folder_text);
    if (folder.empty() || p.size() < folder.size()) continue;
    if (!EqualIgnoringCase(folder, std::wstring_view(p).substr(0, folder.size()))) continue;
    // A root ("C:\", "C:") contains all below it; otherwise a whole component must follow.
    if (p.size() == folder.size() || folder.back() == L'\\' || folder.back() == L':' ||
        p[folder.size()] == L'\\') {
      return true;
    }
  }
  return false;
}

std::vector<PathString> TrashFolders() {
  // The Recycle Bin keeps each drive's deleted files at its root, for every user.
  std::vector<PathString> found;
  wchar_t drives[512];
  const DWORD n = ::GetLogicalDriveStringsW(static_cast<DWORD>(std::size(drives)), drives);
  if (n == 0 || n >= std::size(drives)) return found;
  for (const wchar_t* root = drives; *root != L'\0'; root += std::wcslen(root) + 1) {
    found.push_back(PathString(root) + L"$Recycle.Bin");
  }
  return found;
}

PathString HomeTrashFolder() {
  return {};
}

}  // namespace twinsift::platform
