/*
 * Stores a result's files as small packed records that point into shared tables of names, places,
 * folders and groups; the getters unpack a field by index and the setters repack it. Files come in
 * two ways. push_back copies a whole value and its text. AppendListed stores only offsets and
 * indexes into a FileTable, and TakeOver must then move that table's text in before names or
 * folders are read. Records refer to the tables by position, so entries of those tables are added
 * but not removed or reordered while records use them; link counts too large for a record are kept
 * by record index.
 */
#include "engine/result_files.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace twinsift::engine {

namespace {

#ifdef _WIN32
constexpr std::wstring_view kExtensionDelimiters = L".\\/";
#else
constexpr std::string_view kExtensionDelimiters = "./";
#endif

std::uint32_t NanosecondsOf(platform::FileTime time) {
  if (time.nanoseconds < 0 || time.nanoseconds > 999'999'999) {
    throw std::out_of_range("a file time's nanoseconds lie outside 0..999999999");
  }
  return static_cast<std::uint32_t>(time.nanoseconds);
}

}  // namespace

// The slashes are searched for as well, so a dot in an earlier path part is not taken: "a.d/b"
// stops at the slash and gives nothing. "a.tar.gz" gives ".gz", and ".profile" gives the whole
// name.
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
    // The copy is made in full before the move, which cannot throw, so a failed allocation leaves
    // this object as it was.
    ResultFiles copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void ResultFiles::CopyFrom(const ResultFiles& other) {
  records_.append(other.records_.data(), other.records_.size());
  names_.append(other.names_.data(), other.names_.size());
  groups_.append(other.groups_.data(), other.groups_.size());
  places_ = other.places_;
  folders_ = other.folders_;
  place_index_ = other.place_index_;
  folder_index_ = other.folder_index_;
  many_links_ = other.many_links_;
}

PathView ResultFiles::Name(std::size_t i) const {
  const std::uint64_t name = records_[i].name;
  // The low 8 bits are the length, the next 16 the links, the rest the offset: a 9-character name
  // at offset 1000 is stored as 1000 << 24 | 9, plus its links.
  return {names_.data() + (name >> (kLengthBits + kLinksBits)),
          static_cast<std::size_t>(name & ((1u << kLengthBits) - 1))};
}

platform::FileTime ResultFiles::Modified(std::size_t i) const {
  const Record& r = records_[i];
  return {r.modified_seconds, static_cast<std::int32_t>(r.times & kNanosecondMask)};
}

std::optional<platform::FileTime> ResultFiles::Changed(std::size_t i) const {
  const Record& r = records_[i];
  // The flag decides, not the value, because 0 seconds is a real time, the epoch itself.
  if ((r.times & kHasChanged) == 0) return std::nullopt;
  return platform::FileTime{
      r.changed_seconds, static_cast<std::int32_t>((r.times >> kNanosecondBits) & kNanosecondMask)};
}

platform::FileId ResultFiles::Id(std::size_t i) const {
  return {places_[records_[i].place].device, records_[i].ino};
}

std::uint64_t ResultFiles::Links(std::size_t i) const {
  const std::uint64_t links = (records_[i].name >> kLengthBits) & kManyLinks;
  // All ones, 65535, is a marker and not a count; PutLinks makes sure the map has an entry for
  // each record that carries it.
  return links == kManyLinks ? many_links_.at(i) : links;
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

// Copies the strings, so the value outlives later changes to the table. Being const, it makes an
// assignment such as files[i].size = 0 fail to compile instead of changing a temporary.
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

// Modified nanoseconds take bits 0 to 29, changed ones bits 30 to 59, and bit 60 tells that a
// change time is known. The range check keeps a bad value from spilling into the neighbouring
// bits.
std::uint64_t ResultFiles::TimesOf(platform::FileTime modified,
                                   std::optional<platform::FileTime> changed) {
  std::uint64_t times = NanosecondsOf(modified);
  if (changed) times |= kHasChanged | std::uint64_t{NanosecondsOf(*changed)} << kNanosecondBits;
  return times;
}

std::uint32_t ResultFiles::PlaceIndex(std::uint32_t folder, std::uint64_t device) {
  // Files come folder by folder: most often in the place of the file before.
  if (!places_.empty() && places_.back().folder == folder && places_.back().device == device) {
    return static_cast<std::uint32_t>(places_.size() - 1);
  }
  // The size before the insertion is the index the new place will get. If the pair is known,
  // emplace changes nothing and returns the index it already has.
  const auto [it, added] =
      place_index_.emplace(std::pair{folder, device}, static_cast<std::uint32_t>(places_.size()));
  if (added) places_.push_back({device, folder});
  return it->second;
}

std::uint32_t ResultFiles::FolderIndex(const PathString& folder) {
  // The map is left empty by TakeOver and is rebuilt here only when a folder is looked up by its
  // text, so a result that is never edited does not pay for it.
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

std::uint32_t ResultFiles::GroupIndex(std::int64_t number, std::int64_t size) {
  // Only the last group is compared, so files should arrive group by group. A group met again
  // later gets a second entry with the same number and size, which reads the same but takes more
  // room.
  if (groups_.empty() || groups_.back().number != number || groups_.back().size != size) {
    groups_.push_back({number, size});
  }
  return static_cast<std::uint32_t>(groups_.size() - 1);
}

std::uint64_t ResultFiles::NameValue(std::uint64_t offset, std::size_t length) {
  // A longer length would run into the link bits: 256 would read as length 0 with one link.
  if (length >= (1u << kLengthBits)) throw std::length_error("a file name is too long to keep");
  return offset << (kLengthBits + kLinksBits) | length;
}

std::uint64_t ResultFiles::AddName(PathView name) {
  const std::uint64_t value = NameValue(names_.size(), name.size());
  names_.append(name.data(), name.size());
  return value;
}

void ResultFiles::PutLinks(std::size_t i, std::uint64_t links) {
  Record& r = records_[i];
  // The old count must be cleared first, as the new one is merged in with or. A count of 65535
  // itself goes to the map because its bits are the marker; a smaller one erases any entry left
  // from before.
  r.name &= ~(kManyLinks << kLengthBits);
  if (links >= kManyLinks) {
    many_links_[i] = links;
    r.name |= kManyLinks << kLengthBits;
  } else {
    many_links_.erase(i);
    r.name |= links << kLengthBits;
  }
}

void ResultFiles::push_back(const DuplicateFile& file) {
  Record r;
  r.ino = file.id.ino;
  r.modified_seconds = file.modified.seconds;
  r.changed_seconds = file.changed ? file.changed->seconds : 0;
  // TimesOf here and NameValue below are the calls that reject bad input. Both run before any
  // table grows, so a rejected file leaves nothing behind.
  r.times = TimesOf(file.modified, file.changed) | (file.shares_data ? kSharesData : 0) |
            (file.reference ? kReference : 0) | (file.in_trash ? kInTrash : 0);
  r.name = NameValue(names_.size(), file.name.size());
  r.place = PlaceIndex(FolderIndex(file.folder), file.id.dev);
  r.group = GroupIndex(file.group, file.size);
  // Appended after NameValue took names_.size() as the offset; in the other order the record would
  // point past its own name.
  names_.append(file.name.data(), file.name.size());
  records_.push_back(r);
  PutLinks(records_.size() - 1, file.links);
}

void ResultFiles::AppendListed(std::int64_t group, std::uint32_t folder, std::uint64_t name,
                               std::int64_t size, platform::FileId id, platform::FileTime modified,
                               std::optional<platform::FileTime> changed, std::uint64_t links,
                               bool reference, bool in_trash) {
  Record r;
  r.ino = id.ino;
  r.modified_seconds = modified.seconds;
  r.changed_seconds = changed ? changed->seconds : 0;
  r.times = TimesOf(modified, changed) | (reference ? kReference : 0) | (in_trash ? kInTrash : 0);
  FileEntry entry;
  // FileEntry serves only to unpack the listing's name value, which is packed again in this
  // class's layout. The offset still counts in the table's text, not in names_, until TakeOver.
  entry.name = name;
  r.name = NameValue(entry.NameOffset(), entry.NameLength());
  r.place = PlaceIndex(folder, id.dev);
  r.group = GroupIndex(group, size);
  records_.push_back(r);
  PutLinks(records_.size() - 1, links);
}

// Expects every record to come from this table through AppendListed, since offsets and folder
// indexes are read as the table's own. Folders are renumbered in the order of places_: if the
// places name folders 7, 2 and 7, they become 0, 1 and 0. The places keep their positions, so the
// records' place indexes stay valid.
void ResultFiles::TakeOver(FileTable& table) {
  std::vector<PathString> folders = std::move(table.folders_);
  GrowingArray<platform::PathChar> names = std::move(table.names_);
  // Only the folders of files in the result stay, in the order the result meets them.
  constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> index(folders.size(), kUnused);
  place_index_.clear();
  for (std::size_t p = 0; p < places_.size(); ++p) {
    std::uint32_t& to = index[places_[p].folder];
    if (to == kUnused) {
      to = static_cast<std::uint32_t>(folders_.size());
      folders_.push_back(std::move(folders[places_[p].folder]));
    }
    places_[p].folder = to;
    // The map's keys hold folder numbers, so it has to be filled again with the new ones.
    place_index_.emplace(std::pair{to, places_[p].device}, static_cast<std::uint32_t>(p));
  }
  folder_index_.clear();
  std::size_t name_chars = 0;
  for (const Record& r : records_) name_chars += r.name & ((1u << kLengthBits) - 1);
  // The table's names are kept in place unless most of them are of files without a twin.
  if (name_chars * 2 >= names.size()) {
    // Reached when the result uses at least half of the text: 30 of 50 characters keep the whole
    // buffer and the offsets as they are, 20 of 50 are copied out below.
    names_ = std::move(names);
    return;
  }
  names_.clear();
  for (Record& r : records_) {
    // The low 24 bits, links and length, are carried over; only the offset above them changes.
    const std::uint64_t kept = r.name & ((std::uint64_t{1} << (kLengthBits + kLinksBits)) - 1);
    const std::size_t length = r.name & ((1u << kLengthBits) - 1);
    const std::uint64_t offset = names_.size();
    names_.append(names.data() + (r.name >> (kLengthBits + kLinksBits)), length);
    r.name = offset << (kLengthBits + kLinksBits) | kept;
  }
}

void ResultFiles::Rename(std::size_t i, PathView name) {
  Record& r = records_[i];
  // The link bits are saved because AddName returns only offset and length. The new text goes to
  // the end of names_ and the old stays there unused.
  const std::uint64_t links = r.name & (kManyLinks << kLengthBits);
  r.name = AddName(name) | links;
}

void ResultFiles::MoveTo(std::size_t i, const PathString& folder) {
  Record& r = records_[i];
  // A place is shared by other files, so the record is pointed to another one instead of the place
  // being changed. The device stays the same.
  r.place = PlaceIndex(FolderIndex(folder), places_[r.place].device);
}

void ResultFiles::SetSharesData(std::size_t i, bool shares) {
  if (shares) {
    records_[i].times |= kSharesData;
  } else {
    records_[i].times &= ~kSharesData;
  }
}

void ResultFiles::SetId(std::size_t i, platform::FileId id) {
  Record& r = records_[i];
  r.ino = id.ino;
  r.place = PlaceIndex(places_[r.place].folder, id.dev);
}

void ResultFiles::SetModified(std::size_t i, platform::FileTime modified) {
  Record& r = records_[i];
  // Checked before the first write, so a throw leaves seconds and nanoseconds matching.
  const std::uint64_t nanoseconds = NanosecondsOf(modified);
  r.modified_seconds = modified.seconds;
  r.times = (r.times & ~kNanosecondMask) | nanoseconds;
}

void ResultFiles::SetChanged(std::size_t i, std::optional<platform::FileTime> changed) {
  Record& r = records_[i];
  const std::uint64_t kept = r.times & ~(kHasChanged | kNanosecondMask << kNanosecondBits);
  // TimesOf also packs an empty modified time; the mask drops those bits so that the real ones in
  // kept survive. With no change time, flag and nanoseconds both end up zero.
  r.times = kept | (TimesOf({}, changed) & ~kNanosecondMask);
  r.changed_seconds = changed ? changed->seconds : 0;
}

void ResultFiles::SetLinks(std::size_t i, std::uint64_t links) {
  PutLinks(i, links);
}

// Moves the kept records down in place; to never passes i, so no record is overwritten before it
// is read. With keep = {true, false, true} record 2 becomes record 1, and its entry in many_links_
// must move to key 1 too. Names, folders and groups stay stored, which keeps the records' indexes
// valid, and a group left with one file is not dropped.
void ResultFiles::KeepOnly(const std::vector<bool>& keep) {
  std::unordered_map<std::size_t, std::uint64_t> many_links;
  std::size_t to = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (i >= keep.size() || !keep[i]) continue;
    if (const auto it = many_links_.find(i); it != many_links_.end()) {
      many_links.emplace(to, it->second);
    }
    records_[to++] = records_[i];
  }
  records_.truncate(to);
  many_links_ = std::move(many_links);
}

}  // namespace twinsift::engine
