// windows.h first: bcrypt.h builds on it.
#include <windows.h>

#include <bcrypt.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_operations.h"
#include "platform/hash_key.h"
#include "platform/key_file_calls.h"
#include "platform/win_errors.h"

namespace twinsift::platform {

namespace {

using internal::LastErrno;
using internal::Wide;

// A folder named by an environment variable, which tests point elsewhere.
PathString FolderFromEnvironment(const wchar_t* variable) {
  const wchar_t* value = ::_wgetenv(variable);
  // The empty path travels through DefaultHashKeyFile to LoadOrCreateHashKey, which then reports
  // NoSettingsFolderReason.
  if (value == nullptr || value[0] == L'\0') return {};
  return PathString(value) + L"\\Twinsift";
}

// Creates each leading part of the path in turn, outermost first, and returns 0 or an errno value.
// For C:\Users\Twinsift the parts are C:, which is skipped, C:\Users and the whole path; the last
// comes when no separator is left and pos becomes npos, which also ends the loop. An empty folder
// gives 0.
int MakeKeyFolders(const PathString& folder) {
  std::size_t pos = 0;
  while (pos != PathString::npos) {
    pos = folder.find_first_of(L"\\/", pos + 1);
    const PathString part = folder.substr(0, pos);
    // A bare drive or a run of separators names nothing to create. A share path such as
    // \\server\share yields a lone backslash as its first part.
    if (part.empty() || (part.size() == 2 && part[1] == L':') || part == L"\\" ||
        part.find_first_not_of(L"\\/") == PathString::npos) {
      continue;
    }
    if (::CreateDirectoryW(Wide(part).c_str(), nullptr)) continue;
    // Saved first, because GetFileAttributesW may replace the last error.
    const int error = LastErrno();
    // A folder that is already there is good enough whatever the creation failed with, as a parent
    // may exist and still refuse access.
    const DWORD attributes = ::GetFileAttributesW(Wide(part).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    // A share's server and name cannot be created, only what lies below them.
    if (part.rfind(L"\\\\", 0) == 0 && error != EEXIST) continue;
    return error == EEXIST ? ENOTDIR : error;
  }
  return 0;
}

}  // namespace

HashKey RandomHashKey() {
  HashKey key{};
  // The preferred generator is asked for with a null algorithm handle. The call fills the whole
  // key or fails, so no loop is needed.
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, key.data(), static_cast<ULONG>(key.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    // Never a key of zeros.
    std::abort();
  }
  return key;
}

// The roaming application data, as Windows programs keep their settings.
PathString SettingsFolder() {
  return FolderFromEnvironment(L"APPDATA");
}

// The local application data: a cache belongs to this machine.
PathString CacheFolder() {
  return FolderFromEnvironment(L"LOCALAPPDATA");
}

namespace internal {

std::string NoSettingsFolderReason() {
  return "no settings folder (APPDATA is not set)";
}

// The profile's folders already keep others out; what is made below them inherits that.
std::error_code MakeOwnerOnlyFolders(const PathString& folder) {
  return ErrnoCode(MakeKeyFolders(folder));
}

// The fields others and readable keep their default of false here, so ReadKey judges a regular
// file by its size and bytes.
OpenedKeyFile ReadKeyFile(const PathString& file, std::size_t want) {
  OpenedKeyFile found;
  // A link is opened as itself, so its reparse attribute shows below and it does not count as
  // regular. Sharing for reading alone keeps writers out while the handle is open.
  HANDLE h = ::CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    found.error = LastErrno();
    return found;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) {
    found.error = LastErrno();
    ::CloseHandle(h);
    return found;
  }
  found.regular =
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  // The high half is widened before the shift, which a 32-bit value could not hold: high 1 and low
  // 5 give 4294967301.
  found.size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (found.regular) {
    found.bytes.resize(want);
    DWORD got = 0;
    // A failed read counts as no bytes, so nothing of the zero-filled buffer is passed off as a
    // key.
    if (!::ReadFile(h, found.bytes.data(), static_cast<DWORD>(want), &got, nullptr)) got = 0;
    found.bytes.resize(got);
  }
  ::CloseHandle(h);
  return found;
}

std::error_code CreatePrivateFile(const PathString& file) {
  // OPEN_ALWAYS opens an existing file without cutting it short.
  HANDLE h = ::CreateFileW(Wide(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ErrnoCode(LastErrno());
  ::CloseHandle(h);
  return {};
}

std::error_code WriteNewPrivateFile(const PathString& file, std::string_view bytes,
                                    PathString* temporary, bool* created) {
  *temporary = file + L".new-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
               std::to_wstring(::GetTickCount64());
  *created = false;
  // CREATE_NEW fails if the name is taken, so another program's temporary file is not overwritten.
  HANDLE h = ::CreateFileW(Wide(*temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ErrnoCode(LastErrno());
  *created = true;
  DWORD written = 0;
  int error = 0;
  if (!::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size() || !::FlushFileBuffers(h)) {
    error = LastErrno();
    // A short write may leave no error code, and 0 would be returned as success with the
    // incomplete file still in place.
    if (error == 0) error = EIO;
  }
  ::CloseHandle(h);
  // The handle shared nothing, so the file can be deleted only after it is closed.
  if (error != 0) ::DeleteFileW(Wide(*temporary).c_str());
  return ErrnoCode(error);
}

std::error_code PutInPlace(const PathString& temporary, const PathString& file, bool replace) {
  // Write-through makes the call wait until the move has reached the disk. Without the replace
  // flag a taken name makes the move fail.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (::MoveFileExW(Wide(temporary).c_str(), Wide(file).c_str(), flags)) return {};
  return ErrnoCode(LastErrno());
}

}  // namespace internal

}  // namespace twinsift::platform
