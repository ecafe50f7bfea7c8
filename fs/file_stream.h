// A file opened for reading by its path, the way the engine reads every file it checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace twinsift::fs {

// The system's text for an error number; "Unspecified error (%d) from system." when it has none.
std::string SystemErrorMessage(int error_code);
// The absolute form of a name, without touching the disk.
platform::PathString AbsolutePathOf(const platform::PathString& name);

// "Cannot open file "%s". %s": the file's absolute name and the system's reason.
std::string OpenErrorText(const platform::PathString& name, int error_code);

// Read-only: Linux has no deny-write sharing, so others may still write while we read.
class ReadStream {
 public:
  // The opened file, or null with the system's error number in *error.
  static std::unique_ptr<ReadStream> Open(platform::FileSystem& fs,
                                          const platform::PathString& name, int* error);
  static std::unique_ptr<ReadStream> Open(const platform::PathString& name, int* error);
  // Through the handle of the folder that holds it (see FileSystem::OpenReadIn).
  static std::unique_ptr<ReadStream> Open(platform::FileSystem& fs, platform::FolderHandle folder,
                                          const platform::PathString& name, std::size_t name_at,
                                          int* error);
  // Checked only after it is read (see FileSystem::OpenListedIn): Info() is listed until then.
  static std::unique_ptr<ReadStream> OpenListed(platform::FileSystem& fs,
                                                platform::FolderHandle folder,
                                                const platform::PathString& name,
                                                std::size_t name_at,
                                                const platform::FileInfo& listed, int* error);

  std::int64_t Size() const { return file_->Info().size; }
  const platform::FileInfo& Info() const { return file_->Info(); }
  std::int64_t Position() const { return file_->Position(); }
  bool Seek(std::int64_t position) { return file_->Seek(position); }
  // The count read, 0 at the end, -1 on a read error.
  std::int64_t Read(void* buffer, std::size_t n);
  std::int64_t ReadAt(void* buffer, std::size_t n, std::int64_t offset);
  // The first data at or after offset, cut at limit (see ReadableFile::DataAt).
  platform::Extent DataAt(std::int64_t offset, std::int64_t limit) {
    return file_->DataAt(offset, limit);
  }
  // The file's size and times now, not as opened.
  bool StatNow(platform::FileInfo* info, int* error) { return file_->StatNow(info, error); }
  // After the whole file was read: drops from the page cache what this reading brought in.
  void ReleaseCache() { file_->ReleaseCache(); }
  bool BroughtIn() const { return file_->BroughtIn(); }
  // The system's descriptor of the open file; -1 when there is none.
  int Descriptor() const { return file_->Descriptor(); }
  bool InfoIsListed() const { return file_->InfoIsListed(); }

 private:
  explicit ReadStream(std::unique_ptr<platform::ReadableFile> file) : file_(std::move(file)) {}

  std::unique_ptr<platform::ReadableFile> file_;
};

}  // namespace twinsift::fs
