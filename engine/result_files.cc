#include "engine/result_files.h"

#include <limits>
#include <stdexcept>

namespace twinsift::engine {

namespace {

#ifdef _WIN32
constexpr std::wstring_view kExtensionDelimiters = L".\\/";
#else
constexpr std::string_view kExtensionDelimiters = "./";
#endif

constexpr std::uint64_t kMaxNameLength = (std::uint64_t{1} << FileEntry::kLengthBits) - 1;

std::uint32_t NanosecondsOf(platform::FileTime time) {
  if (time.nanoseconds < 0 || time.nanoseconds > 999'999'999) {
    throw std::out_of_range("a file time's nanoseconds lie outside 0..999999999");
  }
  return static_cast<std::uint32_t>(time.nanoseconds);
}

}  // namespace

PathView ExtensionOfName(PathView name) {
  const std::size_t i = name.find_last_of(kExtensionDelimiters);
  if (i == PathView::npos || name[i] != platform::PathChar{'.'}) return {};
  return name.substr(i);
}

ResultFiles::ResultFiles(const ResultFiles& other) {
  CopyFrom(other);
}

ResultFiles& ResultFiles::operator=(const ResultFiles& other) {
  if (this != &other) {
    ResultFiles copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void ResultFiles::CopyFrom(const ResultFiles& other) {
  records_.append(other.records_.data(), other.records_.size());
  names_.append(other.names_.data(), other.names_.size());
  folders_ = other.folders_;
  devices_ = other.devices_;
  folder_index_ = other.folder_index_;
  device_index_ = other.device_index_;
}

PathView ResultFiles::Name(std::size_t i) const {
  const std::uint64_t name = records_[i].name;
  return {names_.data() + (name >> FileEntry::kLengthBits),
          static_cast<std::size_t>(name & kMaxNameLength)};
}

platform::FileTime ResultFiles::Modified(std::size_t i) const {
  const Record& r = records_[i];
  return {r.modified_seconds, static_cast<std::int32_t>(r.times & kNanosecondMask)};
}

std::optional<platform::FileTime> ResultFiles::Changed(std::size_t i) const {
  const Record& r = records_[i];
  if ((r.times & kHasChanged) == 0) return std::nullopt;
  return platform::FileTime{
      r.changed_seconds, static_cast<std::int32_t>((r.times >> kNanosecondBits) & kNanosecondMask)};
}

platform::FileId ResultFiles::Id(std::size_t i) const {
  return {devices_[records_[i].device], records_[i].ino};
}

PathString ResultFiles::Path(std::size_t i) const {
  const PathString& folder = Folder(i);
  const PathView name = Name(i);
  PathString path;
  path.reserve(folder.size() + name.size());
  path.append(folder);
  path.append(name);
  return path;
}

const DuplicateFile ResultFiles::operator[](std::size_t i) const {
  DuplicateFile f;
  f.group = Group(i);
  f.name = PathString(Name(i));
  f.folder = Folder(i);
  f.size = Size(i);
  f.extension = PathString(Extension(i));
  f.modified = Modified(i);
  f.changed = Changed(i);
  f.id = Id(i);
  f.links = Links(i);
  f.reference = Reference(i);
  f.in_trash = InTrash(i);
  f.shares_data = SharesData(i);
  return f;
}

std::vector<DuplicateFile> ResultFiles::ToVector() const {
  std::vector<DuplicateFile> files;
  files.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) files.push_back((*this)[i]);
  return files;
}

std::uint64_t ResultFiles::TimesOf(platform::FileTime modified,
                                   std::optional<platform::FileTime> changed) {
  std::uint64_t times = NanosecondsOf(modified);
  if (changed) times |= kHasChanged | std::uint64_t{NanosecondsOf(*changed)} << kNanosecondBits;
  return times;
}

std::uint32_t ResultFiles::DeviceIndex(std::uint64_t dev) {
  // Nearly every file of a result lies on one of a few devices, most often the last one's.
  if (!devices_.empty() && devices_.back() == dev)
    return static_cast<std::uint32_t>(devices_.size() - 1);
  if (device_index_.size() != devices_.size()) {
    for (std::size_t d = 0; d < devices_.size(); ++d) {
      device_index_.emplace(devices_[d], static_cast<std::uint32_t>(d));
    }
  }
  const auto [it, added] = device_index_.emplace(dev, static_cast<std::uint32_t>(devices_.size()));
  if (added) devices_.push_back(dev);
  return it->second;
}

std::uint32_t ResultFiles::FolderIndex(const PathString& folder) {
  if (folder_index_.size() != folders_.size()) {
    folder_index_.clear();
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      folder_index_.emplace(folders_[f], static_cast<std::uint32_t>(f));
    }
  }
  const auto [it, added] =
      folder_index_.emplace(folder, static_cast<std::uint32_t>(folders_.size()));
  if (added) folders_.push_back(folder);
  return it->second;
}

std::uint64_t ResultFiles::AddName(PathView name) {
  if (name.size() > kMaxNameLength) throw std::length_error("a file name is too long to keep");
  const std::uint64_t offset = names_.size();
  names_.append(name.data(), name.size());
  return offset << FileEntry::kLengthBits | name.size();
}

void ResultFiles::push_back(const DuplicateFile& file) {
  if (file.group < 0 || file.group > std::numeric_limits<std::uint32_t>::max()) {
    throw std::out_of_range("a group number is too large to keep");
  }
  Record r;
  r.size = file.size;
  r.ino = file.id.ino;
  r.modified_seconds = file.modified.seconds;
  r.changed_seconds = file.changed ? file.changed->seconds : 0;
  r.times = TimesOf(file.modified, file.changed) | (file.shares_data ? kSharesData : 0) |
            (file.reference ? kReference : 0) | (file.in_trash ? kInTrash : 0);
  r.group = static_cast<std::uint32_t>(file.group);
  r.links = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(file.links, std::numeric_limits<std::uint32_t>::max()));
  r.device = DeviceIndex(file.id.dev);
  r.folder = FolderIndex(file.folder);
  r.name = AddName(file.name);
  records_.push_back(r);
}

void ResultFiles::AppendListed(std::int64_t group, std::uint32_t folder, std::uint64_t name,
                               std::int64_t size, platform::FileId id, platform::FileTime modified,
                               std::optional<platform::FileTime> changed, std::uint64_t links,
                               bool reference, bool in_trash) {
  Record r;
  r.size = size;
  r.ino = id.ino;
  r.modified_seconds = modified.seconds;
  r.changed_seconds = changed ? changed->seconds : 0;
  r.times = TimesOf(modified, changed) | (reference ? kReference : 0) | (in_trash ? kInTrash : 0);
  r.group = static_cast<std::uint32_t>(group);
  r.links = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(links, std::numeric_limits<std::uint32_t>::max()));
  r.device = DeviceIndex(id.dev);
  r.folder = folder;
  r.name = name;
  records_.push_back(r);
}

void ResultFiles::TakeOver(FileTable& table) {
  std::vector<PathString> folders = std::move(table.folders_);
  GrowingArray<platform::PathChar> names = std::move(table.names_);
  // Only the folders of files in the result stay, in the order the result meets them.
  constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> index(folders.size(), kUnused);
  std::size_t name_bytes = 0;
  for (Record& r : records_) {
    std::uint32_t& to = index[r.folder];
    if (to == kUnused) {
      to = static_cast<std::uint32_t>(folders_.size());
      folders_.push_back(std::move(folders[r.folder]));
    }
    r.folder = to;
    name_bytes += r.name & kMaxNameLength;
  }
  folder_index_.clear();
  // The table's names are kept in place unless most of them are of files without a twin.
  if (name_bytes * 2 >= names.size()) {
    names_ = std::move(names);
    return;
  }
  names_.clear();
  for (Record& r : records_) {
    const std::uint64_t length = r.name & kMaxNameLength;
    const std::uint64_t offset = names_.size();
    names_.append(names.data() + (r.name >> FileEntry::kLengthBits), length);
    r.name = offset << FileEntry::kLengthBits | length;
  }
}

void ResultFiles::Rename(std::size_t i, PathView name) {
  records_[i].name = AddName(name);
}

void ResultFiles::MoveTo(std::size_t i, const PathString& folder) {
  records_[i].folder = FolderIndex(folder);
}

void ResultFiles::SetSharesData(std::size_t i, bool shares) {
  if (shares) {
    records_[i].times |= kSharesData;
  } else {
    records_[i].times &= ~kSharesData;
  }
}

void ResultFiles::SetId(std::size_t i, platform::FileId id) {
  records_[i].ino = id.ino;
  records_[i].device = DeviceIndex(id.dev);
}

void ResultFiles::SetModified(std::size_t i, platform::FileTime modified) {
  Record& r = records_[i];
  r.modified_seconds = modified.seconds;
  r.times = (r.times & ~kNanosecondMask) | NanosecondsOf(modified);
}

void ResultFiles::SetChanged(std::size_t i, std::optional<platform::FileTime> changed) {
  Record& r = records_[i];
  const std::uint64_t kept = r.times & ~(kHasChanged | kNanosecondMask << kNanosecondBits);
  r.times = kept | (TimesOf({}, changed) & ~kNanosecondMask);
  r.changed_seconds = changed ? changed->seconds : 0;
}

void ResultFiles::SetLinks(std::size_t i, std::uint64_t links) {
  records_[i].links = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(links, std::numeric_limits<std::uint32_t>::max()));
}

void ResultFiles::KeepOnly(const std::vector<bool>& keep) {
  std::size_t to = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (i < keep.size() && keep[i]) records_[to++] = records_[i];
  }
  records_.truncate(to);
}

}  // namespace twinsift::engine
