#include "engine/scanner.h"

#include <cerrno>

#include "fs/path_utils.h"
#include "platform/system_folders.h"

namespace twinsift::engine {

namespace {

bool IsHidden(const PathString& name) {
  return !name.empty() && name.front() == '.';
}

// A folder as the user would name it: no trailing delimiter, but "/" stays "/".
PathString FolderName(const PathString& prefix) {
  PathString name = fs::WithoutTrailingDelimiter(prefix);
  return name.empty() ? prefix : name;
}

}  // namespace

bool PassesFileTest(const platform::DirEntry& entry, const ScanLimits& limits,
                    bool include_hidden) {
  if (IsHidden(entry.name) && !include_hidden) return false;
  if (!fs::MatchesMaskList(entry.name, limits.Mask)) return false;
  if (limits.MinSize != 0 && entry.size < limits.MinSize) return false;
  if (limits.MaxSize != 0 && entry.size > limits.MaxSize) return false;
  if (limits.ModifiedFrom && entry.modified < *limits.ModifiedFrom) return false;
  if (limits.ModifiedBefore && !(entry.modified < *limits.ModifiedBefore)) return false;
  return true;
}

bool Scanner::List(const PathString& folder, std::vector<platform::DirEntry>* entries,
                   bool is_root) {
  int error = 0;
  if (fs_.ListFolder(folder, entries, &error)) return true;
  // A folder the user named that is not there, or is a file, is told in those words.
  NotCheckedReason reason = NotCheckedReason::kCannotList;
  if (is_root && error == ENOENT) reason = NotCheckedReason::kFolderMissing;
  if (is_root && error == ENOTDIR) reason = NotCheckedReason::kNotAFolder;
  failures_.push_back({FolderName(folder), reason, error});
  return false;
}

void Scanner::AddFiles(const PathString& folder, const std::vector<platform::DirEntry>& entries,
                       const ScanLimits& limits) {
  std::uint32_t folder_index = 0;
  bool folder_added = false;
  for (const platform::DirEntry& entry : entries) {
    if (entry.kind != platform::EntryKind::kFile) continue;
    if (!PassesFileTest(entry, limits, options_.IncludeHidden)) continue;
    if (!folder_added) {
      folder_index = table_.AddFolder(folder, reference_);
      folder_added = true;
    }
    table_.Add(folder_index, entry.name, entry.size, entry.id, entry.modified, entry.changed);
    if (listed_ != nullptr) listed_->fetch_add(1, std::memory_order_relaxed);
  }
}

void Scanner::ScanFolderTree(const PathString& folder, const ScanLimits& limits) {
  ScanFolderTree(folder, limits, true);
}

void Scanner::ScanFolderTree(const PathString& folder, const ScanLimits& limits, bool is_root) {
  if (Stopped()) return;
  const PathString prefix = fs::WithTrailingDelimiter(folder);
  // One listing serves both passes: the sub-folders first, depth first, then the files.
  std::vector<platform::DirEntry> entries;
  if (!List(prefix, &entries, is_root)) return;
  // A folder inside a protected one keeps its own files; its sub-folders, all protected too,
  // are named once here rather than one by one.
  const bool inside_protected =
      is_root && options_.ProtectSystem && platform::SystemFolderContains(system_folders_, prefix);
  bool protected_subfolder = false;
  for (const platform::DirEntry& entry : entries) {
    if (entry.kind != platform::EntryKind::kFolder) continue;
    const PathString sub = prefix + entry.name;
    const bool protected_by_path =
        options_.ProtectSystem && platform::SystemFolderContains(system_folders_, sub);
    if (protected_by_path || (entry.system && options_.ProtectSystem)) {
      if (inside_protected) {
        protected_subfolder = true;
      } else {
        failures_.push_back({sub, NotCheckedReason::kProtectedFolder, 0});
      }
      continue;
    }
    if (!entry.system && IsHidden(entry.name) && !options_.IncludeHidden) continue;
    ScanFolderTree(sub, limits, false);
    if (Stopped()) return;
  }
  if (protected_subfolder) {
    failures_.push_back({FolderName(prefix), NotCheckedReason::kProtectedSubfolders, 0});
  }
  if (limits.Mask.empty()) return;
  AddFiles(prefix, entries, limits);
}

void Scanner::ScanFolder(const PathString& folder, const ScanLimits& limits) {
  const PathString prefix = fs::WithTrailingDelimiter(folder);
  if (limits.Mask.empty()) return;
  if (options_.ProtectSystem && platform::SystemFolderContains(system_folders_, prefix)) {
    failures_.push_back({FolderName(prefix), NotCheckedReason::kProtectedFolder, 0});
    return;
  }
  std::vector<platform::DirEntry> entries;
  if (!List(prefix, &entries, true)) return;
  AddFiles(prefix, entries, limits);
}

}  // namespace twinsift::engine
