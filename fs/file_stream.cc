#include "fs/file_stream.h"

#include <cstring>
#include <filesystem>

#include "platform/path_text.h"

namespace twinsift::fs {

std::string SystemErrorMessage(int error_code) {
  char buf[256];
#ifdef _WIN32
  const char* text = ::strerror_s(buf, sizeof buf, error_code) == 0 ? buf : nullptr;
#else
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = ::strerror_r(error_code, buf, sizeof buf);
#endif
  std::string message = text != nullptr ? text : "";
  if (message.find_first_not_of(" \t\r\n") == std::string::npos) {
    return "Unspecified error (" + std::to_string(error_code) + ") from system.";
  }
  return message;
}

platform::PathString AbsolutePathOf(const platform::PathString& name) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(name, ec);
  return ec ? name : absolute.lexically_normal().native();
}

std::string OpenErrorText(const platform::PathString& name, int error_code) {
  return "Cannot open file \"" + platform::PathText(AbsolutePathOf(name)) + "\". " +
         SystemErrorMessage(error_code);
}

std::unique_ptr<ReadStream> ReadStream::Open(platform::FileSystem& fs,
                                             const platform::PathString& name, int* error) {
  return Open(fs, platform::kNoFolder, name, 0, error);
}

std::unique_ptr<ReadStream> ReadStream::Open(platform::FileSystem& fs,
                                             platform::FolderHandle folder,
                                             const platform::PathString& name, std::size_t name_at,
                                             int* error) {
  *error = 0;
  std::unique_ptr<platform::ReadableFile> file = fs.OpenReadIn(folder, name, name_at, error);
  if (!file) return nullptr;
  return std::unique_ptr<ReadStream>(new ReadStream(std::move(file)));
}

std::unique_ptr<ReadStream> ReadStream::OpenListed(platform::FileSystem& fs,
                                                   platform::FolderHandle folder,
                                                   const platform::PathString& name,
                                                   std::size_t name_at,
                                                   const platform::FileInfo& listed, int* error) {
  *error = 0;
  std::unique_ptr<platform::ReadableFile> file =
      fs.OpenListedIn(folder, name, name_at, listed, error);
  if (!file) return nullptr;
  return std::unique_ptr<ReadStream>(new ReadStream(std::move(file)));
}

std::unique_ptr<ReadStream> ReadStream::Open(const platform::PathString& name, int* error) {
  return Open(platform::RealFileSystem(), name, error);
}

std::int64_t ReadStream::Read(void* buffer, std::size_t n) {
  const std::int64_t got = ReadAt(buffer, n, file_->Position());
  if (got > 0) file_->Seek(file_->Position() + got);
  return got;
}

std::int64_t ReadStream::ReadAt(void* buffer, std::size_t n, std::int64_t offset) {
  // A short count before the size the file was opened with is not yet known to be its end:
  // some files give a few bytes and fail on the next ones, and a failing disk must read as a
  // read error, not as a file that shrank. At the end itself nothing more is asked.
  char* out = static_cast<char*>(buffer);
  std::int64_t total = file_->ReadAt(out, n, offset);
  while (total > 0 && static_cast<std::size_t>(total) < n && offset + total < Size()) {
    const std::int64_t got =
        file_->ReadAt(out + total, n - static_cast<std::size_t>(total), offset + total);
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace twinsift::fs
