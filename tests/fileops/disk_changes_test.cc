/*
 * Checks that ChangesOnDisk reports the records whose file no longer matches what was recorded,
 * each with the right reason, and stays silent about the others. Record and AsRecorded build two
 * matching views of one file, a file system backed by tables serves the second, and each case then
 * alters what that table holds. All cases go through a single call, so each reported change must
 * also point back at the right record.
 */
#include "fileops/disk_changes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

#include "platform/path_text.h"

namespace twinsift::fileops {
namespace {

using platform::PathString;

// Answers Stat from a table: a FileInfo, or an errno.
class TableFileSystem : public platform::FileSystem {
 public:
  std::map<PathString, platform::FileInfo> files;
  std::map<PathString, int> errors;

  // Listing and opening both fail with ENOSYS. The comparison therefore has only Stat to work
  // from, and cannot pass by reading contents.
  bool ListFolder(const PathString&, std::vector<platform::DirEntry>*, int* error) override {
    *error = ENOSYS;
    return false;
  }
  std::unique_ptr<platform::ReadableFile> OpenRead(const PathString&, int* error) override {
    *error = ENOSYS;
    return nullptr;
  }
  // Errors are looked up first, so a path present in both tables fails. The "unreadable" case
  // relies on this, as its entry stays in files. A path in neither table gives ENOENT, which is
  // what erasing an entry leads to.
  bool Stat(const PathString& path, platform::FileInfo* info, int* error) override {
    if (const auto it = errors.find(path); it != errors.end()) {
      *error = it->second;
      return false;
    }
    const auto it = files.find(path);
    if (it == files.end()) {
      *error = ENOENT;
      return false;
    }
    *info = it->second;
    return true;
  }
};

// Size, both times and id must stay equal to those in AsRecorded, otherwise the cases that expect
// no change would fail.
engine::DuplicateFile Record(const std::string& name) {
  engine::DuplicateFile r;
  r.folder = platform::PathFromText("/data/");
  r.name = platform::PathFromText(name);
  r.size = 100;
  r.modified = {1'700'000'000, 5};
  r.changed = platform::FileTime{1'700'000'100, 9};
  r.id = {7, 42};
  return r;
}

platform::FileInfo AsRecorded() {
  platform::FileInfo info;
  info.kind = platform::EntryKind::kFile;
  info.size = 100;
  info.modified = {1'700'000'000, 5};
  info.changed = {1'700'000'100, 9};
  info.id = {7, 42};
  info.links = 3;  // another name since is no change of the file
  return info;
}

// Each way a file can differ from its record, one file each, among files still as recorded.
TEST(ChangesOnDisk, NamesEachChangedFileWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(TableFileSystem&, const PathString&)> change;
    const char* reason;  // nullptr: unchanged
    // A session saved before change times were kept knows none: its files cannot be told.
    bool change_time_known = true;
  };
  constexpr const char* kRewritten =
      "changed since the session was saved, though its size and time are as they were";
  // A case that edits the entry touches one field, so the expected reason can only come from that
  // field: the device goes from 7 to 8, or the size from 100 to 101.
  const Case cases[] = {
      {"same", [](TableFileSystem&, const PathString&) {}, nullptr},
      {"gone", [](TableFileSystem& fs, const PathString& p) { fs.files.erase(p); },
       "gone since the session was saved"},
      {"unreadable", [](TableFileSystem& fs, const PathString& p) { fs.errors[p] = EACCES; },
       "cannot be examined: Permission denied"},
      {"now a folder",
       [](TableFileSystem& fs, const PathString& p) {
         fs.files[p].kind = platform::EntryKind::kFolder;
       },
       "no longer a regular file"},
      {"other inode", [](TableFileSystem& fs, const PathString& p) { fs.files[p].id.ino = 43; },
       "another file has taken its name since the session was saved"},
      {"other device", [](TableFileSystem& fs, const PathString& p) { fs.files[p].id.dev = 8; },
       "another file has taken its name since the session was saved"},
      {"grown", [](TableFileSystem& fs, const PathString& p) { fs.files[p].size = 101; },
       "size changed since the session was saved"},
      {"a nanosecond later",
       [](TableFileSystem& fs, const PathString& p) { fs.files[p].modified.nanoseconds = 6; },
       "modified since the session was saved"},
      // Rewritten with size and time put back, or another owner or mode: only the change time
      // shows it, to the nanosecond.
      {"change time a nanosecond later",
       [](TableFileSystem& fs, const PathString& p) { fs.files[p].changed.nanoseconds = 10; },
       kRewritten},
      {"change time a second later",
       [](TableFileSystem& fs, const PathString& p) { fs.files[p].changed.seconds += 1; },
       kRewritten},
      {"change time moved, none recorded",
       [](TableFileSystem& fs, const PathString& p) { fs.files[p].changed.seconds += 1; }, nullptr,
       false},
      {"none recorded, otherwise modified",
       [](TableFileSystem& fs, const PathString& p) { fs.files[p].modified.seconds += 1; },
       "modified since the session was saved", false},
      {"also same", [](TableFileSystem&, const PathString&) {}, nullptr},
  };
  TableFileSystem fs;
  std::vector<engine::DuplicateFile> records;
  // Records are pushed in case order, so the index of a case is also the index of its record.
  for (const Case& c : cases) {
    records.push_back(Record(c.name));
    if (!c.change_time_known) records.back().changed.reset();
    // The matching entry has to be in place before change runs, because change edits or erases it.
    fs.files[platform::PathFromText("/data/" + std::string(c.name))] = AsRecorded();
    c.change(fs, platform::PathFromText("/data/" + std::string(c.name)));
  }
  // Keyed by record index, so the order in which changes are returned does not matter.
  std::map<std::size_t, std::string> found;
  for (const DiskChange& change : ChangesOnDisk(records, fs)) found[change.record] = change.reason;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    if (cases[i].reason == nullptr) {
      // Looked up with count, since an unchanged file must be absent from the result, not listed
      // with an empty reason.
      EXPECT_EQ(found.count(i), 0u);
    } else {
      EXPECT_EQ(found[i], cases[i].reason);
    }
  }
}

}  // namespace
}  // namespace twinsift::fileops
