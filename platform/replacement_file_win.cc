#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/replacement_file.h"
#include "platform/win_errors.h"

namespace twinsift::platform {

namespace {

using internal::LastErrno;
using internal::Wide;

std::string Reason(const char* what, const PathString& path, int error) {
  return std::string(what) + " " + PathText(path) + ": " + std::strerror(error);
}

HANDLE AsHandle(void* h) {
  return static_cast<HANDLE>(h);
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  Discard();
}

bool ReplacementFile::Open(const PathString& target, std::string* error) {
  Discard();
  target_ = target;
  const auto slash = target.find_last_of(L"\\/");
  const PathString folder = slash == PathString::npos ? PathString() : target.substr(0, slash + 1);
  const PathString name = slash == PathString::npos ? target : target.substr(slash + 1);
  int open_error = EEXIST;
  for (unsigned attempt = 0; open_error == EEXIST && attempt < 100; ++attempt) {
    temporary_ = folder + L"." + name + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(attempt);
    HANDLE h = ::CreateFileW(Wide(temporary_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      write_error_ = 0;
      return true;
    }
    open_error = LastErrno();
  }
  temporary_.clear();
  *error = Reason("cannot create a file beside", target, open_error);
  return false;
}

bool ReplacementFile::Write(std::string_view bytes) {
  if (handle_ == nullptr || write_error_ != 0) return false;
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle_), bytes.data(), want, &written, nullptr)) {
      write_error_ = LastErrno();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool ReplacementFile::Commit(std::string* error) {
  if (handle_ == nullptr) {
    *error = Reason("cannot write", target_, EBADF);
    return false;
  }
  int failure = write_error_;
  if (failure == 0 && !::FlushFileBuffers(AsHandle(handle_))) failure = LastErrno();
  ::CloseHandle(AsHandle(handle_));
  handle_ = nullptr;
  if (failure != 0) {
    *error = Reason("cannot write", target_, failure);
    Discard();
    return false;
  }
  if (!::MoveFileExW(Wide(temporary_).c_str(), Wide(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = Reason("cannot write", target_, LastErrno());
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacementFile::Discard() {
  if (handle_ != nullptr) ::CloseHandle(AsHandle(handle_));
  handle_ = nullptr;
  if (!temporary_.empty()) ::DeleteFileW(Wide(temporary_).c_str());
  temporary_.clear();
}

}  // namespace twinsift::platform
