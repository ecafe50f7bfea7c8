// One search: the tables and counters of a run, its three phases and the two worker threads.
//
// The caller drives a run from one thread (the window's, or the command line's main thread):
// Start() hands the converted rows over and starts the scan worker; Advance() is the phase
// driver, to be called every few milliseconds (or after WaitForHandover() returns); it sorts on
// the caller's thread and starts the compare worker. Workers never call back into the caller:
// they publish progress values and hand over by setting a done flag and the phase code last.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/cache_look_ahead.h"
#include "engine/compare.h"
#include "engine/content_hash.h"
#include "engine/crc_file.h"
#include "engine/file_table.h"
#include "engine/folder_handles.h"
#include "engine/hash_cache.h"
#include "engine/lockstep_read.h"
#include "engine/not_checked.h"
#include "engine/parallel_for.h"
#include "engine/scan_limits.h"
#include "engine/scanner.h"
#include "platform/file_system.h"
#include "platform/hash_key.h"

namespace twinsift::engine {

// One file of a size group.
struct CandidateFile {
  PathString path;
  std::uint32_t folder = 0;  // in the file table
  std::int64_t size = 0;
  std::uint32_t crc = 0;
  platform::FileId id;
  // The file was read and still matched its listing: only such entries may join a group.
  bool read = false;
  platform::FileTime modified;  // as listed
  std::uint64_t links = 1;      // names of the file, as the read saw them
  bool reference = false;       // listed by a reference row
  bool in_trash = false;        // listed in a trash folder
  bool repeat = false;          // another name of a file listed before it: never read again
  // Entries with the same value, not 0, were read side by side and found equal byte for byte.
  std::uint64_t same_bytes = 0;
  Hash128 hash;                 // of the whole file, once it has been read whole
  std::int64_t changed_ns = kNoChangeTime;  // as listed
  std::uint32_t quick_crc = 0;              // as computed, for the checksum cache
  // What the checksum cache knew of the file; the file itself has not been opened when set.
  std::optional<CachedDigests> cached;
  bool stamp_cached = false;  // the entry is to be stamped as used today
};

// One duplicate file of the result.
struct DuplicateFile {
  std::int64_t Group = 0;
  PathString FileName;
  PathString Folder;  // with its trailing delimiter
  std::int64_t Size = 0;
  PathString Ext;               // with its dot; empty when the name has none
  platform::FileTime Modified;  // the last write, as listed and checked
  // The last change of the file or of its status, as listed; none where it is not known (a
  // session saved before it was kept). No one can set it back, so a file rewritten with its
  // size and last write put back shows here.
  std::optional<platform::FileTime> Changed;
  platform::FileId Id;          // as listed: an action first checks the file is still this one
  std::uint64_t Links = 1;      // names of the file; more than one frees nothing when deleted
  bool Reference = false;       // under a reference row: never marked or acted on
  bool InTrash = false;         // in a trash folder: never the copy that stays
  // Replaced by a reflink of a twin since the search: it shares that twin's data, so taking it
  // away frees nothing more.
  bool SharesData = false;
  std::uint8_t Marked = 0;
  std::int64_t Index = 0;
};

// What every file of one group shares.
struct GroupDigest {
  std::uint32_t crc = 0;
  Hash128 hash;  // keyed, so comparable only under the same key
};

struct RunOptions {
  bool IncludeHidden = false;  // "Include Hidden Folders and Files"
  bool ProtectSystem = true;   // "Protect System Folder"
  bool ByteCompare = false;    // "True Byte-by-Byte Comparison"
  bool IncludeTrash = false;   // trash folders are searched; their files never stay as the copy
};

// What a driver tick did, for the caller to show.
enum class DriverEvent {
  kNone,
  kCompareStarted,  // scan and sort are over; the compare worker runs
  kCancelled,       // the run was stopped; no result
  kCompleted,       // Duplicates and the counters hold the result
};

// Where a run stands: each phase's worker hands over to the next when it is done.
enum class RunPhase : std::uint8_t {
  kScanning,   // listing files
  kSorting,    // the list is complete; ordering by size
  kComparing,  // reading the size groups
  kFinished,   // the result is complete
};

// The compare phase's counts as they stood after the last size group that had candidates.
struct GroupProgress {
  std::int64_t done = 0;   // files of the walk checked so far
  std::int64_t total = 0;  // files of the walk
  float percent = 0;
  std::int64_t group_size = 0;  // bytes of each file of that group
};

// Numbers only: the window and the command line each make their own sentence of them.
struct ProgressValues {
  RunPhase phase = RunPhase::kScanning;
  bool scanning = false;          // the scan worker is still listing files
  std::int64_t files_listed = 0;  // files the scan has listed so far
  std::int64_t done = 0;          // live counts of the compare phase
  std::int64_t total = 0;
  std::optional<GroupProgress> last_group;  // none before the first size group is done
  // Bytes of the files that share their size with another, which are the ones read; done
  // grows while a group's files are read, not only when the group ends.
  std::int64_t bytes_done = 0;
  std::int64_t bytes_total = 0;
  std::int64_t current_size = 0;  // each file's size in the group being compared; 0 between
};

// The counts the progress line shows: the last size group's once one is done, live counts
// before that; none while the files are still sorted and there is nothing to count.
std::optional<GroupProgress> ShownGroupProgress(const ProgressValues& values);

// Hooks for tests only.
struct TestSeams {
  // Replace every CRC value and content hash the run computes (to force collisions).
  std::function<std::uint32_t(const PathString& path, std::uint32_t crc)> adjust_crc;
  std::function<Hash128(const PathString& path, Hash128 hash)> adjust_hash;
};

class SearchRun {
 public:
  explicit SearchRun(platform::FileSystem& fs = platform::RealFileSystem(),
                     std::vector<PathString> system_folders = DefaultSystemFolders());
  ~SearchRun();
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  static std::vector<PathString> DefaultSystemFolders();

  // Resets the tables and counters and starts the scan worker. False, doing nothing, when there
  // is no row or a run is still under way.
  bool Start(std::vector<CriteriaRow> rows, const RunOptions& options);
  // The phase driver.
  DriverEvent Advance();
  // Blocks until a worker hands over or the timeout passes; true on a hand-over.
  bool WaitForHandover(std::chrono::milliseconds timeout);
  // Stop: the scan still finishes its rows; the sort does not run; the compare phase ends after
  // the size group in progress.
  void Cancel();
  // For shutdown: stops everything as soon as possible and waits for the workers to end.
  void Abort();
  // A run has started and has not yet been completed or cancelled by a driver tick.
  bool Running() const { return stage_ != Stage::kIdle; }
  bool Cancelled() const { return cancelled_.load(); }
  // The scan worker is still listing files. From the driving thread; cheap enough for every tick.
  bool Scanning() const { return stage_ == Stage::kScanning && !scan_done_; }

  // From the driving thread.
  ProgressValues Progress() const;
  RunPhase Phase() const { return static_cast<RunPhase>(phase_.load()); }

  // The result; read only while no run is under way.
  std::vector<DuplicateFile>& Duplicates() { return duplicates_; }
  const std::vector<DuplicateFile>& Duplicates() const { return duplicates_; }
  std::int64_t GroupCount() const { return group_count_; }
  std::int64_t DupFiles() const { return dup_files_; }
  std::int64_t DupBytes() const { return dup_bytes_; }
  std::int64_t ExtraFiles() const { return extra_files_; }
  std::int64_t ExtraBytes() const { return extra_bytes_; }
  std::uint32_t LastGroupCrc() const { return last_group_crc_; }
  // One per group: group n's at n - 1. Kept until the next Start, records taken or not.
  const std::vector<GroupDigest>& GroupDigests() const { return group_digests_; }
  std::size_t FileCount() const { return file_table_.FileCount(); }
  // Folders and files that were not checked, with the reason: folders as the scan met them,
  // then files in the order the compare phase gave up on them.
  const std::vector<NotChecked>& NotCheckedItems() const { return not_checked_; }

  void SetTestSeams(TestSeams seams) { seams_ = std::move(seams); }
  // The trash folders a run leaves out; by default platform::TrashFolders() as each run starts.
  void SetTrashFolders(std::vector<PathString> folders) { trash_folders_ = std::move(folders); }
  // The key of the content hash (by default a random one for the life of this object).
  void SetHashKey(const platform::HashKey& key) { hash_key_ = key; }
  // Where checksums are remembered between searches; empty (the default) for nowhere. Files
  // whose entry matches are not read again unless their bytes are compared.
  void SetHashCacheFile(PathString file) { cache_file_ = std::move(file); }
  // How long a file must have been left alone before its checksums are remembered; tests that
  // write their files a moment before the search set it to nothing.
  void SetCacheSettleTime(std::chrono::nanoseconds time) { cache_settle_time_ = time; }
  // Why the checksum cache could not be used in the last run; empty when it could.
  const std::string& CacheWarning() const { return cache_warning_; }
  // Helper threads that read files beside the compare worker (default: by processor count).
  void SetReadHelpers(unsigned helpers, unsigned quick_helpers) {
    helpers_ = helpers;
    quick_helpers_ = quick_helpers;
  }

 private:
  enum class Stage { kIdle, kScanning, kSorted, kComparing };

  void StartScanWorker();
  void ScanPhase();
  bool SortPhase();
  void ComparePhase();
  void HandOver();
  void JoinWorkers();

  // A size group between its quick reads and the rest of its checks.
  struct PendingGroup {
    std::vector<CandidateFile> files;
    std::vector<std::size_t> to_read;  // files the cache did not know
    std::vector<CrcResult> quick;      // one for each of to_read
    std::int64_t done = 0;             // entries of the walk up to its end
    std::int64_t size = 0;
    std::size_t count = 0;               // entries of its size
    std::vector<CandidateFile> matches;  // read, and sharing a quick CRC with another
  };
  void StartSizeWalk();
  // Leaves the next size's entries in same_size_list_, or nothing for a lone file.
  void TakeNextSizeGroup();
  // The next size groups that have candidates, as many as make one round of quick reads.
  struct Batch {
    std::vector<PendingGroup> groups;
    // Files checked once the lone sizes before its first group are passed (-1: none were), and
    // once the whole batch is done.
    std::int64_t done_before = -1;
    std::int64_t done_after = 0;
    std::size_t files = 0;  // in its groups
  };
  void TakeQuickBatch(Batch& batch);
  // Marks repeats and takes what the cache knows of same_size_list_; the rest is to read.
  void PrepareSizeGroup(PendingGroup& g);
  // take_next, when given, runs on this thread while the helpers read.
  void ReadQuickBatch(std::vector<PendingGroup>& batch,
                      const std::function<void()>& take_next = nullptr);
  // The pool for the quick reads: many threads while the disk is what they wait for, since on
  // cached files they would only take turns on the cores.
  ParallelFor& QuickPool();
  // Takes the quick results of the group's files and keeps those that may have a twin.
  void TakeQuickResults(PendingGroup& g);
  // The full pass over the matches of every group of the batch: whole files, their CRC-32 and
  // hash.
  void ReadWholeFiles(std::vector<PendingGroup>& batch);
  // The groups of one size group, in walk order.
  void FinishSizeGroup(PendingGroup& g);
  void GroupMatches();
  void SortBySize();
  void SortByPath();
  void SortByCrc();
  void SortByCrcAndHash();

  // Runs body(worker, item) for every item, on the helper threads too when the work is worth it;
  // first, when given, on this thread before it joins them.
  void ForEachFile(ParallelFor& pool, std::size_t count, std::int64_t bytes_each,
                   const std::function<void(unsigned, std::size_t)>& body,
                   const std::function<void()>& first = nullptr);
  std::uint32_t Adjusted(const PathString& path, std::uint32_t crc) const;
  Hash128 Adjusted(const PathString& path, Hash128 hash) const;
  void ReportNotChecked(const CandidateFile& f, NotCheckedReason reason, int error);
  // Splits the candidates [begin, end) of one size, which share size, CRC and hash, into
  // classes of identical content by comparing them byte by byte.
  std::vector<std::vector<std::size_t>> SplitByContent(
      const std::vector<std::pair<std::size_t, std::size_t>>& runs);
  void RecordGroup(const std::vector<std::size_t>& members);
  void PublishGroupProgress(std::int64_t group_size);
  // The key under which the file's checksums may be remembered: none for a file changed too
  // recently to be sure that a change in the same clock tick would show.
  std::optional<CacheKey> CacheKeyOf(const CandidateFile& f) const;
  std::optional<CacheKey> CacheKeyOf(const CacheKey& key) const;
  // Files whose checksums came from the cache were never opened: each must still be as listed.
  void CheckCachedFiles();

  platform::FileSystem& fs_;
  std::vector<PathString> system_folders_;
  std::optional<std::vector<PathString>> trash_folders_;
  std::vector<PathString> run_trash_folders_;
  TestSeams seams_;

  // The run's rows, as the caller gave them.
  std::vector<CriteriaRow> rows_;
  RunOptions options_;

  FileTable file_table_;
  std::vector<CandidateFile> same_size_list_;
  std::vector<CandidateFile> match_list_;
  std::vector<DuplicateFile> duplicates_;
  std::vector<GroupDigest> group_digests_;
  std::vector<NotChecked> not_checked_;
  platform::HashKey hash_key_;
  PathString cache_file_;
  std::unique_ptr<HashCache> cache_;  // the compare worker's while it runs
  std::unique_ptr<CacheLookAhead> look_ahead_;  // asks cache_ about the walk's files ahead of it
  std::string cache_warning_;
  std::int64_t run_start_ns_ = 0;  // wall clock at Start
  // File systems keep change times in coarse ticks: a file changed this shortly before the
  // search began could change again within the same tick without its times showing it.
  std::chrono::nanoseconds cache_settle_time_ = std::chrono::seconds(1);

  std::int64_t group_count_ = 0;
  std::int64_t dup_files_ = 0;
  std::int64_t dup_bytes_ = 0;
  std::int64_t extra_files_ = 0;
  std::int64_t extra_bytes_ = 0;
  std::uint32_t last_group_crc_ = 0;

  // Size walk.
  std::int64_t lower_size_ = 1;
  std::int64_t upper_size_ = 0;
  std::size_t first_index_ = 0;
  std::size_t last_index_ = 0;  // one past the last entry of the walk
  std::size_t current_index_ = 0;
  std::int64_t current_size_ = 0;

  // One lock-step reader and one comparer per worker of the pool, and one CrcReader per worker
  // of the wider of the two pools; the pools live for one compare phase, the second from its
  // first use.
  std::unique_ptr<ParallelFor> pool_;
  // The quick reads: a few bytes from each of many files, which wait on the disk when it is
  // cold.
  std::unique_ptr<ParallelFor> quick_pool_;
  std::unique_ptr<FolderHandles> folders_;  // while files are compared
  std::size_t discarded_before_ = 0;        // entries of file_table_ given back
  bool quick_reads_wait_ = false;  // the last quick reads came from the disk in good part
  std::vector<std::unique_ptr<CrcReader>> readers_;
  std::vector<std::unique_ptr<LockStepReader>> lock_step_readers_;
  std::uint64_t same_bytes_serial_ = 0;
  std::vector<std::unique_ptr<FileComparer>> comparers_;
  unsigned helpers_ = ParallelFor::DefaultHelpers();
  unsigned quick_helpers_ = ParallelFor::DefaultWaitingHelpers();

  // Hand-over between threads.
  Stage stage_ = Stage::kIdle;  // the driving thread's own view
  std::atomic<bool> scan_done_{false}, sort_done_{false}, compare_done_{false};
  std::atomic<bool> compare_cancelled_{false};
  std::atomic<std::uint8_t> phase_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> abort_{false};
  std::thread scan_thread_, compare_thread_;
  std::mutex handover_mutex_;
  std::condition_variable handover_cv_;
  bool handover_ = false;

  // Progress published by the workers.
  std::atomic<std::int64_t> files_listed_{0};
  std::atomic<std::int64_t> done_count_{0};
  std::atomic<std::int64_t> total_to_check_{0};
  std::atomic<float> percent_done_{0};
  mutable std::mutex progress_mutex_;
  std::optional<GroupProgress> last_group_;
  // Under progress_mutex_, but for group_bytes_read_, which the readers add to as they go.
  std::int64_t bytes_total_ = 0;
  std::int64_t bytes_before_group_ = 0;
  std::int64_t group_bytes_ = 0;
  std::int64_t current_group_size_ = 0;
  std::atomic<std::int64_t> group_bytes_read_{0};
};

}  // namespace twinsift::engine
