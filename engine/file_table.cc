#include "engine/file_table.h"

#include "engine/hash_cache.h"

namespace twinsift::engine {

std::uint32_t FileTable::AddFolder(const PathString& folder, bool reference) {
  folders_.push_back(folder);
  folder_reference_.push_back(reference);
  return static_cast<std::uint32_t>(folders_.size() - 1);
}

void FileTable::Add(std::uint32_t folder, std::string_view name, std::int64_t size,
                    platform::FileId id, platform::FileTime modified, platform::FileTime changed) {
  FileEntry entry;
  entry.name_offset = names_.size();
  entry.folder = folder;
  entry.name_length = static_cast<std::uint32_t>(name.size());
  entry.Size = size;
  entry.id = id;
  entry.modified = modified;
  entry.changed_ns = TimeKey(changed).value_or(kNoChangeTime);
  names_.append(name.data(), name.size());
  entries_.push_back(entry);
}

PathString FileTable::Path(const FileEntry& entry) const {
  const PathString& folder = folders_[entry.folder];
  PathString path;
  path.reserve(folder.size() + entry.name_length);
  path.append(folder);
  path.append(names_.data() + entry.name_offset, entry.name_length);
  return path;
}

void FileTable::Clear() {
  entries_.clear();
  std::vector<PathString>().swap(folders_);
  names_.clear();
  std::vector<bool>().swap(folder_reference_);
}

}  // namespace twinsift::engine
