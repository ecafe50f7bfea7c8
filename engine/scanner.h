// Lists the files of one criteria row into the run's file table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file_table.h"
#include "engine/not_checked.h"
#include "engine/scan_limits.h"
#include "platform/file_system.h"

namespace twinsift::engine {

struct ScanOptions {
  bool IncludeHidden = false;
  bool ProtectSystem = true;
  // Threads that list folders ahead of a folder tree's walk (FileSystem::ListFolder is called
  // from them at once); 0 lists every folder on the calling thread. Either way the table,
  // the failures and their order are those of the serial walk.
  unsigned Walkers = DefaultWalkers();
  // Entries (and one per folder) the walkers may hold listed ahead of the table; they wait
  // while more are held. Bounds the memory of listings the table has not taken yet.
  std::size_t WalkAhead = 1 << 14;
  // Trash folders are walked like any other; otherwise each met is named as left out.
  bool IncludeTrash = false;

  // Folder listings (reading the folder and each entry's inode) wait on the disk when its
  // metadata is not cached; several in flight keep the disk busy.
  static unsigned DefaultWalkers();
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

  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // The folder and every folder below it. The table gets the files of each folder after those
  // of the folders below it, the sub-folders taken in the order they are listed, and the
  // walk's failures come in the same order, however many walkers list the folders.
  void ScanFolderTree(const PathString& folder, const ScanLimits& limits);
  // The folder alone.
  void ScanFolder(const PathString& folder, const ScanLimits& limits);

  // Files listed from now on belong to a reference row.
  void SetReference(bool reference) { reference_ = reference; }
  // The trash folders (platform::TrashFolders()), by their real paths; none until set.
  void SetTrashFolders(std::vector<PathString> folders);

  // Folders that could not be listed or were left out as protected, in the order met. After a
  // stop, the table and the failures are what the serial walk had when it met the stop, or
  // less: never a file or failure that comes after that point.
  const std::vector<NotChecked>& Failures() const { return failures_; }

 private:
  class ParallelWalk;
  friend class ParallelWalk;

  // What the walk does with one sub-folder of a listed folder.
  enum class SubfolderStep : std::uint8_t {
    kSkip,             // hidden, and hidden folders are left out
    kDescend,          // walk it
    kProtected,        // left out as protected: named as such
    kInsideProtected,  // left out, inside a protected row: named once for the row
    kTrash,            // a trash folder left out: named as such
    kDescendTrash,     // walk it: a trash folder, searched
  };
  SubfolderStep StepFor(const PathString& sub, const platform::DirEntry& entry,
                        bool inside_protected, bool in_trash) const;
  bool InsideProtected(const PathString& prefix, bool is_root) const;
  // Takes the root's real path, which the trash folders are compared with; true when the root
  // is or lies in a trash folder that is left out (then named as such).
  bool BeginRoot(const PathString& root);
  // The folder, met under the current root, is a trash folder or lies in one.
  bool IsTrash(const PathString& folder, platform::PathView name) const;

  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  bool List(const PathString& folder, std::vector<platform::DirEntry>* entries, bool is_root);
  void ListFailed(const PathString& folder, int error, bool is_root);
  void AddFiles(const PathString& folder, const std::vector<platform::DirEntry>& entries,
                const ScanLimits& limits, bool in_trash);
  void SerialFolderTree(const PathString& folder, const ScanLimits& limits, bool is_root,
                        bool in_trash);

  platform::FileSystem& fs_;
  FileTable& table_;
  bool reference_ = false;
  ScanOptions options_;
  std::vector<PathString> system_folders_;
  std::vector<PathString> trash_folders_;
  std::vector<PathString> trash_names_;  // their last components: most folders need no more
  PathString root_prefix_;               // the current root as given, with a trailing delimiter
  PathString real_root_prefix_;          // and as its real path
  bool root_in_trash_ = false;
  const std::atomic<bool>* stop_;
  std::atomic<std::int64_t>* listed_;  // published count of files added, for progress
  std::vector<NotChecked> failures_;
};

// The file test of one listed file: hidden, mask, size and date.
bool PassesFileTest(const platform::DirEntry& entry, const ScanLimits& limits, bool include_hidden);

}  // namespace twinsift::engine
