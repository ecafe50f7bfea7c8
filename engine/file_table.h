// Every file a scan lists. A run may list millions of files, so an entry keeps its folder as an
// index into a table of folders and its name in one shared text buffer, not as a string of its
// own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace twinsift::engine {

using platform::PathString;

struct FileEntry {
  std::uint64_t name_offset = 0;
  std::uint32_t folder = 0;
  std::uint32_t name_length = 0;
  std::int64_t Size = 0;
  platform::FileId id;
  platform::FileTime modified;  // as listed; a file read later must still show it
  // The status change time in nanoseconds, the key of remembered checksums; kNoChangeTime
  // when it does not fit.
  std::int64_t changed_ns = 0;
};

inline constexpr std::int64_t kNoChangeTime = INT64_MIN;

class FileTable {
 public:
  // folder must end with the path delimiter; returns the index to pass to Add. Files of a
  // reference folder are never acted on.
  std::uint32_t AddFolder(const PathString& folder, bool reference = false);
  void Add(std::uint32_t folder, std::string_view name, std::int64_t size, platform::FileId id,
           platform::FileTime modified, platform::FileTime changed = {});

  std::size_t FileCount() const { return entries_.size(); }
  std::vector<FileEntry>& Entries() { return entries_; }
  const std::vector<FileEntry>& Entries() const { return entries_; }
  PathString Path(const FileEntry& entry) const;
  bool IsReference(const FileEntry& entry) const { return folder_reference_[entry.folder]; }

  // Empties the table and gives its memory back.
  void Clear();

 private:
  std::vector<FileEntry> entries_;
  std::vector<PathString> folders_;
  std::vector<bool> folder_reference_;
  std::vector<char> names_;
};

}  // namespace twinsift::engine
