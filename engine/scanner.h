// Lists the files of one criteria row into the run's file table.
#pragma once

#include <atomic>
#include <vector>

#include "engine/file_table.h"
#include "engine/not_checked.h"
#include "engine/scan_limits.h"
#include "platform/file_system.h"

namespace twinsift::engine {

struct ScanOptions {
  bool IncludeHidden = false;
  bool ProtectSystem = true;
};

class Scanner {
 public:
  // stop, when given, ends the scan early (the program is closing); a user's Stop does not.
  Scanner(platform::FileSystem& fs, FileTable& table, const ScanOptions& options,
          std::vector<PathString> system_folders, const std::atomic<bool>* stop = nullptr,
          std::atomic<std::int64_t>* listed = nullptr)
      : fs_(fs),
        table_(table),
        options_(options),
        system_folders_(std::move(system_folders)),
        stop_(stop),
        listed_(listed) {}

  // The folder and every folder below it.
  void ScanFolderTree(const PathString& folder, const ScanLimits& limits);
  void ScanFolderTree(const PathString& folder, const ScanLimits& limits, bool is_root);
  // The folder alone.
  void ScanFolder(const PathString& folder, const ScanLimits& limits);

  // Files listed from now on belong to a reference row.
  void SetReference(bool reference) { reference_ = reference; }

  // Folders that could not be listed or were left out as protected, in the order met.
  const std::vector<NotChecked>& Failures() const { return failures_; }

 private:
  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  bool List(const PathString& folder, std::vector<platform::DirEntry>* entries, bool is_root);
  void AddFiles(const PathString& folder, const std::vector<platform::DirEntry>& entries,
                const ScanLimits& limits);

  platform::FileSystem& fs_;
  FileTable& table_;
  bool reference_ = false;
  ScanOptions options_;
  std::vector<PathString> system_folders_;
  const std::atomic<bool>* stop_;
  std::atomic<std::int64_t>* listed_;  // published count of files added, for progress
  std::vector<NotChecked> failures_;
};

// The file test of one listed file: hidden, mask, size and date.
bool PassesFileTest(const platform::DirEntry& entry, const ScanLimits& limits, bool include_hidden);

}  // namespace twinsift::engine
