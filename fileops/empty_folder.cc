#include "fileops/empty_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <set>
#include <vector>

#include "fs/path_utils.h"
#include "platform/file_operations.h"

namespace twinsift::fileops {
namespace {

struct Entry {
  PathString name;
  bool folder = false;
  std::int64_t size = 0;
  platform::FileId id;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The folder's own name for a report: without the trailing delimiter, except for "/".
PathString ReportName(const PathString& folder_with_slash) {
  PathString stripped = fs::WithoutEndingDelimiter(folder_with_slash);
  return stripped.empty() ? folder_with_slash : stripped;
}

// Reads the whole folder before any recursion, so only one folder handle is open at a time
// however deep the tree is. False when the folder cannot be read completely.
bool ListFolder(const PathString& folder, std::vector<Entry>* entries, platform::FileId* self) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return false;
  const int fd = ::dirfd(dir.get());
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *self = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir.get());
    if (d == nullptr) {
      if (errno != 0) return false;
      break;
    }
    PathString name = d->d_name;
    if (name == "." || name == "..") continue;
    Entry entry;
    entry.name = std::move(name);
    if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.folder = S_ISDIR(st.st_mode);
      entry.size = st.st_size;
      entry.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    } else {
      // Unknown entries count as files: a folder is only empty when every entry is accounted for.
      entry.folder = false;
      entry.size = -1;
    }
    entries->push_back(std::move(entry));
  }
  return true;
}

// False when the callback stopped the walk.
bool Report(const PathString& path, std::int64_t size, const FileFoundProc& callback) {
  bool keep_going = true;
  callback(path, keep_going, size);
  return keep_going;
}

// folder ends with the delimiter. expected is the identity the parent saw for this folder
// (null for the top folder); a different folder at that name (swapped in since, perhaps through
// a link) is treated as one that cannot be listed. False when the walk was stopped.
bool Walk(const PathString& folder, const std::string& masks, const FileFoundProc& callback,
          const platform::FileId* expected) {
  std::vector<Entry> entries;
  platform::FileId self;
  if (!ListFolder(folder, &entries, &self) || (expected != nullptr && self != *expected)) {
    return Report(ReportName(folder), -1, callback);
  }

  for (const Entry& entry : entries) {
    if (!entry.folder) continue;
    if (!Walk(folder + entry.name + platform::kPathDelimiter, masks, callback, &entry.id)) {
      return false;
    }
  }

  for (int n = 1;; ++n) {
    const std::string mask = fs::NthField(masks, ',', n);
    if (mask.empty()) break;
    for (const Entry& entry : entries) {
      if (entry.folder || !fs::MatchesAnyPattern(entry.name, mask)) continue;
      if (!Report(folder + entry.name, entry.size, callback)) return false;
    }
  }
  return true;
}

}  // namespace

void WalkFolderTree(const PathString& folder, const std::string& masks,
                    const FileFoundProc& callback) {
  Walk(fs::EndingInDelimiter(folder), masks, callback, nullptr);
}

void EmptyFolderStep::NoteFound(const PathString& path, bool& keep_going, std::int64_t size) {
  // Never write past the table, whoever calls.
  if (found_count_ >= static_cast<int>(found_.size())) {
    keep_going = false;
    return;
  }
  found_[static_cast<std::size_t>(found_count_++)] = {path, size};
  keep_going = found_count_ < static_cast<int>(found_.size());
}

int EmptyFolderStep::RemoveEmptyFolder(const PathString& folder) {
  found_count_ = 0;

  PathString target = folder;
  if (target != "/") target = fs::WithoutEndingDelimiter(target);
  if (target == "/" || platform::IsRootOrMountPoint(target)) return 0;
  // A link to a folder is not the folder: only a real folder is a candidate.
  struct stat st {};
  if (target.empty() || ::lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;

  // A folder the walk could not list counts as a file found, so nothing proves such a tree
  // empty.
  WalkFolderTree(target, "*.*", [this](const PathString& path, bool& keep_going,
                                       std::int64_t size) { NoteFound(path, keep_going, size); });
  if (found_count_ > 0) return 0;

  FileOperation op;
  op.kind = FileOpKind::kDelete;
  op.from = target;
  op.flags = OpFlags::kToTrash | OpFlags::kAskNothing;
  return RunFileOperation(op, ui_);
}

std::vector<FolderNotRemoved> RemoveEmptiedFolders(const ActionReport& report,
                                                   FileOperationUi& ui) {
  EmptyFolderStep step(ui);
  std::set<PathString> tried;
  std::vector<FolderNotRemoved> kept;
  for (const Outcome& o : report.outcomes) {
    if (!o.done) continue;
    const PathString folder = fs::FolderWithDelimiterOf(o.path);
    if (!tried.insert(folder).second) continue;
    if (const int error = step.RemoveEmptyFolder(folder); error != 0)
      kept.push_back({folder, error});
  }
  return kept;
}

}  // namespace twinsift::fileops
