// windows.h first: bcrypt.h builds on it.
#include <windows.h>

#include <bcrypt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/hash_key.h"
#include "platform/win_errors.h"

namespace twinsift::platform {

namespace {

using internal::LastErrno;
using internal::Wide;

std::string Reason(const std::string& what, const PathString& path, int error) {
  return what + " " + PathText(path) + ": " + std::strerror(error);
}

// A folder named by an environment variable, which tests point elsewhere.
PathString FolderFromEnvironment(const wchar_t* variable) {
  const wchar_t* value = ::_wgetenv(variable);
  if (value == nullptr || value[0] == L'\0') return {};
  return PathString(value) + L"\\Twinsift";
}

int MakeFolders(const PathString& folder) {
  std::size_t pos = 0;
  while (pos != PathString::npos) {
    pos = folder.find_first_of(L"\\/", pos + 1);
    const PathString part = folder.substr(0, pos);
    if (part.empty() || (part.size() == 2 && part[1] == L':') || part == L"\\" ||
        part.find_first_not_of(L"\\/") == PathString::npos) {
      continue;
    }
    if (::CreateDirectoryW(Wide(part).c_str(), nullptr)) continue;
    const int error = LastErrno();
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

PathString FolderOfFile(const PathString& file) {
  const auto slash = file.find_last_of(L"\\/");
  return slash == PathString::npos ? PathString(L".") : file.substr(0, slash);
}

// 1: read a good key; 0: no file; -1: a file that cannot be used.
int ReadKey(const PathString& file, HashKey* key, int* error) {
  HANDLE h = ::CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = LastErrno();
    return *error == ENOENT ? 0 : -1;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool good =
      ::GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      info.nFileSizeHigh == 0 && info.nFileSizeLow == key->size();
  DWORD got = 0;
  good = good && ::ReadFile(h, key->data(), static_cast<DWORD>(key->size()), &got, nullptr) &&
         got == key->size();
  ::CloseHandle(h);
  *error = 0;
  return good ? 1 : -1;
}

}  // namespace

HashKey RandomHashKey() {
  HashKey key{};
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

int EnsurePrivateFile(const PathString& file) {
  if (const int error = MakeFolders(FolderOfFile(file)); error != 0) return error;
  // The profile's folders already keep others out; the file inherits that.
  HANDLE h = ::CreateFileW(Wide(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  ::CloseHandle(h);
  return 0;
}

PathString DefaultHashKeyFile() {
  const PathString folder = SettingsFolder();
  return folder.empty() ? PathString() : folder + L"\\content-hash-key";
}

bool LoadOrCreateHashKey(const PathString& file, HashKey* key, std::string* error,
                         std::string* /*warning*/) {
  *key = RandomHashKey();
  if (file.empty()) {
    *error = "no settings folder (APPDATA is not set)";
    return false;
  }
  HashKey stored;
  int open_error = 0;
  const int found = ReadKey(file, &stored, &open_error);
  if (found == 1) {
    *key = stored;
    return true;
  }
  if (open_error != 0 && open_error != ENOENT) {
    *error = Reason("cannot read", file, open_error);
    return false;
  }
  const PathString folder = FolderOfFile(file);
  if (const int folder_error = MakeFolders(folder); folder_error != 0) {
    *error = Reason("cannot create", folder, folder_error);
    return false;
  }
  const PathString temporary = file + L".new-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                               std::to_wstring(::GetTickCount64());
  HANDLE h = ::CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = Reason("cannot create", temporary, LastErrno());
    return false;
  }
  DWORD written = 0;
  int write_error = 0;
  if (!::WriteFile(h, key->data(), static_cast<DWORD>(key->size()), &written, nullptr) ||
      written != key->size() || !::FlushFileBuffers(h)) {
    write_error = LastErrno();
    if (write_error == 0) write_error = EIO;
  }
  ::CloseHandle(h);
  if (write_error != 0) {
    ::DeleteFileW(Wide(temporary).c_str());
    *error = Reason("cannot write", temporary, write_error);
    return false;
  }
  // Two programs starting at once must end up with one key: the first to arrive wins. A key
  // file that cannot be used is replaced.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (found == 0 ? 0 : MOVEFILE_REPLACE_EXISTING);
  if (!::MoveFileExW(Wide(temporary).c_str(), Wide(file).c_str(), flags)) {
    const int rename_error = LastErrno();
    ::DeleteFileW(Wide(temporary).c_str());
    if (rename_error == EEXIST && ReadKey(file, &stored, &open_error) == 1) {
      *key = stored;
      return true;
    }
    *error = rename_error == EEXIST
                 ? "the key file " + PathText(file) + " changed while it was created"
                 : Reason("cannot create", file, rename_error);
    return false;
  }
  return true;
}

}  // namespace twinsift::platform
