// The files of a search's result. A result may hold millions of files, so each is a record of 48
// bytes, no larger than the listing's entry it comes from: its name a slice of one text buffer,
// its folder and device an index into a short table of the pairs met, its group number and size
// an index into a table of groups. The text a row shows is made when it is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/file_table.h"
#include "platform/file_system.h"

namespace twinsift::engine {

using platform::PathString;
using platform::PathView;

// One duplicate file of the result, as a whole value.
struct DuplicateFile {
  std::int64_t group = 0;
  PathString name;
  PathString folder;  // with its trailing delimiter
  std::int64_t size = 0;
  PathString extension;         // with its dot; empty when the name has none
  platform::FileTime modified;  // the last write, as listed and checked
  // The last change of the file or of its status, as listed; none where it is not known (a
  // session saved before it was kept). No one can set it back, so a file rewritten with its
  // size and last write put back shows here.
  std::optional<platform::FileTime> changed;
  platform::FileId id;      // as listed: an action first checks the file is still this one
  std::uint64_t links = 1;  // names of the file; more than one frees nothing when deleted
  bool reference = false;   // under a reference row: never marked or acted on
  bool in_trash = false;    // in a trash folder: never the copy that stays
  // Replaced by a reflink of a twin since the search: it shares that twin's data, so taking it
  // away frees nothing more.
  bool shares_data = false;

  // The whole path, put together when asked.
  PathString Path() const { return folder + name; }
};

// The part of a name from its last dot on; empty when it has none.
PathView ExtensionOfName(PathView name);

class ResultFiles {
 public:
  ResultFiles() = default;
  explicit ResultFiles(const std::vector<DuplicateFile>& files) {
    for (const DuplicateFile& f : files) push_back(f);
  }
  ResultFiles(const ResultFiles& other);
  ResultFiles& operator=(const ResultFiles& other);
  ResultFiles(ResultFiles&&) noexcept = default;
  ResultFiles& operator=(ResultFiles&&) noexcept = default;
  ~ResultFiles() = default;

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }

  // Each allocates nothing; a view lasts until the files change.
  std::int64_t Group(std::size_t i) const { return groups_[records_[i].group].number; }
  std::int64_t Size(std::size_t i) const { return groups_[records_[i].group].size; }
  PathView Name(std::size_t i) const;
  const PathString& Folder(std::size_t i) const {
    return folders_[places_[records_[i].place].folder];
  }
  PathView Extension(std::size_t i) const { return ExtensionOfName(Name(i)); }
  platform::FileTime Modified(std::size_t i) const;
  std::optional<platform::FileTime> Changed(std::size_t i) const;
  platform::FileId Id(std::size_t i) const;
  std::uint64_t Links(std::size_t i) const;
  bool Reference(std::size_t i) const { return (records_[i].times & kReference) != 0; }
  bool InTrash(std::size_t i) const { return (records_[i].times & kInTrash) != 0; }
  bool SharesData(std::size_t i) const { return (records_[i].times & kSharesData) != 0; }
  PathString Path(std::size_t i) const;

  // The whole record, made when asked.
  const DuplicateFile operator[](std::size_t i) const;
  std::vector<DuplicateFile> ToVector() const;

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = DuplicateFile;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = const DuplicateFile;
    Iterator() = default;
    Iterator(const ResultFiles* files, std::size_t i) : files_(files), i_(i) {}
    const DuplicateFile operator*() const { return (*files_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) { return {files_, i_++}; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

   private:
    const ResultFiles* files_ = nullptr;
    std::size_t i_ = 0;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  // Throws std::out_of_range for a time's nanoseconds outside 0..999999999, and
  // std::length_error for a name longer than 255 (no file system keeps a longer one).
  void push_back(const DuplicateFile& file);
  void clear() { *this = ResultFiles(); }

  // The search's own way in: the files of a table that the result then takes over whole, with
  // name the entry's (its offset and length) and folder the table's index.
  void AppendListed(std::int64_t group, std::uint32_t folder, std::uint64_t name, std::int64_t size,
                    platform::FileId id, platform::FileTime modified,
                    std::optional<platform::FileTime> changed, std::uint64_t links, bool reference,
                    bool in_trash);
  // Takes the table's folders and names, which the files appended from it point into, and
  // keeps only those of its files that are in the result. The table names no file after.
  void TakeOver(FileTable& table);

  void Rename(std::size_t i, PathView name);
  void MoveTo(std::size_t i, const PathString& folder);  // with its trailing delimiter
  void SetSharesData(std::size_t i, bool shares);
  void SetId(std::size_t i, platform::FileId id);
  void SetModified(std::size_t i, platform::FileTime modified);
  void SetChanged(std::size_t i, std::optional<platform::FileTime> changed);
  void SetLinks(std::size_t i, std::uint64_t links);
  // Drops the files whose keep[i] is false (or past keep's end); the others keep their order.
  void KeepOnly(const std::vector<bool>& keep);

 private:
  struct Record {
    std::uint64_t ino = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t changed_seconds = 0;
    // The offset in names_ (40 bits), the links (16 bits; all ones when many_links_ has them)
    // and the length (8 bits).
    std::uint64_t name = 0;
    // The two times' nanoseconds, 30 bits each, and the flags above them.
    std::uint64_t times = 0;
    std::uint32_t place = 0;  // in places_
    std::uint32_t group = 0;  // in groups_
  };
  // Never larger than a listing's entry: a search whose every file has a twin then holds no
  // more at its end than at its start.
  static_assert(sizeof(Record) == 48 && sizeof(Record) <= sizeof(FileEntry));
  struct GroupValues {
    std::int64_t number = 0;
    std::int64_t size = 0;
  };
  struct Place {
    std::uint64_t device = 0;
    std::uint32_t folder = 0;
  };

  static constexpr int kNanosecondBits = 30;
  static constexpr std::uint64_t kNanosecondMask = (std::uint64_t{1} << kNanosecondBits) - 1;
  static constexpr std::uint64_t kHasChanged = std::uint64_t{1} << 60;
  static constexpr std::uint64_t kSharesData = std::uint64_t{1} << 61;
  static constexpr std::uint64_t kReference = std::uint64_t{1} << 62;
  static constexpr std::uint64_t kInTrash = std::uint64_t{1} << 63;
  static constexpr int kLengthBits = 8;
  static constexpr int kLinksBits = 16;
  static constexpr std::uint64_t kManyLinks = (std::uint64_t{1} << kLinksBits) - 1;

  std::uint32_t PlaceIndex(std::uint32_t folder, std::uint64_t device);
  std::uint32_t FolderIndex(const PathString& folder);
  std::uint32_t GroupIndex(std::int64_t number, std::int64_t size);
  static std::uint64_t NameValue(std::uint64_t offset, std::size_t length);
  std::uint64_t AddName(PathView name);
  void PutLinks(std::size_t i, std::uint64_t links);
  static std::uint64_t TimesOf(platform::FileTime modified,
                               std::optional<platform::FileTime> changed);
  void CopyFrom(const ResultFiles& other);

  GrowingArray<Record> records_;
  GrowingArray<platform::PathChar> names_;
  GrowingArray<GroupValues> groups_;
  std::vector<Place> places_;
  std::vector<PathString> folders_;
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::uint32_t> place_index_;
  // Made on the first file added by value: the folders already known.
  std::unordered_map<PathString, std::uint32_t> folder_index_;
  // By record: the counts too large for one.
  std::unordered_map<std::size_t, std::uint64_t> many_links_;
};

}  // namespace twinsift::engine
