/*
 * Fills a table of files in which an entry holds no strings: AddFolder comes first, its index goes
 * with each Add, and Path joins folder and name again on request.
 */
#include "engine/file_table.h"

#include <algorithm>

#include "engine/hash_cache.h"
#include "platform/large_allocation.h"

namespace twinsift::engine {

std::uint32_t FileTable::AddFolder(const PathString& folder, bool reference, bool in_trash) {
  folders_.push_back(folder);
  folder_reference_.push_back(reference);
  folder_in_trash_.push_back(in_trash);
  return static_cast<std::uint32_t>(folders_.size() - 1);
}

void FileTable::Add(std::uint32_t folder, platform::PathView name, std::int64_t size,
                    platform::FileId id, platform::FileTime modified, platform::FileTime changed) {
  FileEntry entry;
  // A longer name cannot come from a file system; it is cut rather than let spill into others.
  const std::size_t length = std::min<std::size_t>(name.size(), (1u << FileEntry::kLengthBits) - 1);
  // The offset is the text length before the name is appended, so this must run ahead of
  // names_.append. A 5-unit name starting at unit 100 packs to 100 * 65536 + 5 = 6553605.
  entry.name = (static_cast<std::uint64_t>(names_.size()) << FileEntry::kLengthBits) | length;
  entry.folder = folder;
  entry.size = size;
  entry.id = id;
  entry.modified_seconds = modified.seconds;
  entry.modified_nanoseconds = modified.nanoseconds;
  entry.changed_ns = TimeKey(changed).value_or(kNoChangeTime);
  names_.append(name.data(), length);
  entries_.push_back(entry);
}

void FileTable::DiscardEntriesBefore(std::size_t index) {
  // An index past the end is cut to the entry count, so no page beyond the entries is named.
  platform::DiscardPages(entries_.begin(), std::min(index, entries_.size()) * sizeof(FileEntry));
}

PathString FileTable::Path(const FileEntry& entry) const {
  const PathString& folder = folders_[entry.folder];
  PathString path;
  path.reserve(folder.size() + entry.NameLength());
  path.append(folder);
  // No delimiter is put between the two, since the folder already ends with one.
  path.append(names_.data() + entry.NameOffset(), entry.NameLength());
  return path;
}

void FileTable::Clear() {
  entries_.clear();
  // Swapping with an empty temporary frees a vector's memory, which its own clear() would keep;
  // GrowingArray::clear() frees by itself.
  std::vector<PathString>().swap(folders_);
  names_.clear();
  std::vector<bool>().swap(folder_reference_);
  std::vector<bool>().swap(folder_in_trash_);
}

}  // namespace twinsift::engine
