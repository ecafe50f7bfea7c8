// Every file a scan lists. A run may list millions of files, so an entry keeps its folder as an
// index into a table of folders and its name in one shared text buffer, not as a string of its
// own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace twinsift::engine {

using platform::PathString;

// Packed to 56 bytes: a million files take 56 MB here.
struct FileEntry {
  std::uint64_t name = 0;  // the offset of the name in the table's text, then its length
  std::int64_t size = 0;
  platform::FileId id;
  std::int64_t modified_seconds = 0;  // as listed; a file read later must still show it
  std::int32_t modified_nanoseconds = 0;
  std::uint32_t folder = 0;
  // The status change time in nanoseconds, the key of remembered checksums; kNoChangeTime
  // when it does not fit.
  std::int64_t changed_ns = 0;

  static constexpr int kLengthBits = 16;  // names are at most 255 bytes (or UTF-16 units) long
  std::uint64_t NameOffset() const { return name >> kLengthBits; }
  std::size_t NameLength() const { return name & ((1u << kLengthBits) - 1); }
  platform::FileTime Modified() const { return {modified_seconds, modified_nanoseconds}; }
};
static_assert(sizeof(FileEntry) == 56);

inline constexpr std::int64_t kNoChangeTime = INT64_MIN;

// An array of plain values grown with realloc(): large blocks grow by remapping their pages,
// so a table of millions of entries never holds its old and its new copy at once, as a
// std::vector does while it grows.
template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrowingArray() = default;
  ~GrowingArray() { std::free(data_); }
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  // A table moves from stage to stage without copying its entries.
  GrowingArray(GrowingArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = value;
  }
  void append(const T* values, std::size_t n) {
    if (size_ + n > capacity_) Grow(size_ + n);
    if (n != 0) std::memcpy(data_ + size_, values, n * sizeof(T));
    size_ += n;
  }
  // Gives the memory back.
  void clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }
  // Drops the values from n on, keeping the room.
  void truncate(std::size_t n) {
    if (n < size_) size_ = n;
  }
  // Gives back the room beyond the last value.
  void shrink_to_fit() {
    if (size_ == capacity_ || size_ == 0) return;
    if (void* shrunk = std::realloc(data_, size_ * sizeof(T)); shrunk != nullptr) {
      data_ = static_cast<T*>(shrunk);
      capacity_ = size_;
    }
  }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  void Grow(std::size_t needed) {
    // Growing by remapping costs little, so the spare room can stay small.
    std::size_t capacity = capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 8;
    if (capacity < needed) capacity = needed;
    void* grown = std::realloc(data_, capacity * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class FileTable {
 public:
  // folder must end with the path delimiter; returns the index to pass to Add. Files of a
  // reference folder are never acted on; those of a folder in the trash never stay as the copy.
  std::uint32_t AddFolder(const PathString& folder, bool reference = false, bool in_trash = false);
  void Add(std::uint32_t folder, platform::PathView name, std::int64_t size, platform::FileId id,
           platform::FileTime modified, platform::FileTime changed = {});

  std::size_t FileCount() const { return entries_.size(); }
  GrowingArray<FileEntry>& Entries() { return entries_; }
  const GrowingArray<FileEntry>& Entries() const { return entries_; }
  PathString Path(const FileEntry& entry) const;
  std::size_t FolderCount() const { return folders_.size(); }
  // With its trailing delimiter.
  const PathString& Folder(std::uint32_t folder) const { return folders_[folder]; }
  bool IsReference(const FileEntry& entry) const { return folder_reference_[entry.folder]; }
  bool InTrash(const FileEntry& entry) const { return folder_in_trash_[entry.folder]; }

  // Entries before index will not be read again: the memory they fill goes back to the system,
  // and they read as zeros. Their count stays.
  void DiscardEntriesBefore(std::size_t index);
  // Gives back the room kept for more files, once the listing is complete.
  void Trim() {
    entries_.shrink_to_fit();
    names_.shrink_to_fit();
  }
  // Empties the table and gives its memory back.
  void Clear();

 private:
  friend class ResultFiles;  // takes the folders and names over once the search is done

  GrowingArray<FileEntry> entries_;
  std::vector<PathString> folders_;
  std::vector<bool> folder_reference_;
  std::vector<bool> folder_in_trash_;
  GrowingArray<platform::PathChar> names_;
};

}  // namespace twinsift::engine
