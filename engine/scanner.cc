#include "engine/scanner.h"

#include "fs/path_utils.h"
#include "platform/system_folders.h"

namespace twinsift::engine {

namespace {

bool IsHidden(const PathString& name) {
  return !name.empty() && name.front() == '.';
}

}  // namespace

bool PassesFileTest(const platform::DirEntry& entry, const ScanLimits& limits,
                    bool include_hidden) {
  if (IsHidden(entry.name) && !include_hidden) return false;
  if (!fs::PathMatchSpec(entry.name, limits.Mask)) return false;
  if (limits.MinSize != 0 && entry.size < limits.MinSize) return false;
  if (limits.MaxSize != 0 && entry.size > limits.MaxSize) return false;
  const auto from_high = static_cast<std::uint32_t>(limits.FromTime >> 32);
  const auto to_high = static_cast<std::uint32_t>(limits.ToTime >> 32);
  if (from_high != 0 || to_high != 0) {
    // Whole steps of 2^32 x 100 ns only: the low halves are never compared.
    const auto high = static_cast<std::uint32_t>(entry.modified >> 32);
    if (high < from_high || high > to_high) return false;
  }
  return true;
}

bool Scanner::List(const PathString& folder, std::vector<platform::DirEntry>* entries) {
  int error = 0;
  if (fs_.ListFolder(folder, entries, &error)) return true;
  failures_.push_back({folder, error});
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
      folder_index = table_.AddFolder(folder);
      folder_added = true;
    }
    table_.Add(folder_index, entry.name, entry.size, entry.id);
    if (listed_ != nullptr) listed_->fetch_add(1, std::memory_order_relaxed);
  }
}

void Scanner::ScanFolderTreeWide(const PathString& folder, const ScanLimits& limits) {
  if (Stopped()) return;
  const PathString prefix = fs::WideAddBackslash(folder);
  // One listing serves both passes: the sub-folders first, depth first, then the files.
  std::vector<platform::DirEntry> entries;
  if (!List(prefix, &entries)) return;
  for (const platform::DirEntry& entry : entries) {
    if (entry.kind != platform::EntryKind::kFolder) continue;
    const PathString sub = prefix + entry.name;
    if (options_.ProtectSystem && platform::SystemFolderContains(system_folders_, sub)) continue;
    if (entry.system) {
      if (options_.ProtectSystem) continue;
    } else if (IsHidden(entry.name) && !options_.IncludeHidden) {
      continue;
    }
    ScanFolderTreeWide(sub, limits);
    if (Stopped()) return;
  }
  if (limits.Mask.empty()) return;
  AddFiles(prefix, entries, limits);
}

void Scanner::ScanFolderWide(const PathString& folder, const ScanLimits& limits) {
  const PathString prefix = fs::WideAddBackslash(folder);
  if (limits.Mask.empty()) return;
  if (options_.ProtectSystem && platform::SystemFolderContains(system_folders_, prefix)) return;
  std::vector<platform::DirEntry> entries;
  if (!List(prefix, &entries)) return;
  AddFiles(prefix, entries, limits);
}

}  // namespace twinsift::engine
