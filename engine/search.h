// One search at a time: its own thread runs the stages in turn (list, order by size, and for
// each size group the quick checksums, the whole checksums, the byte split and the groups), and
// hands the result back once. The caller hears of it through callbacks, which come from the
// search's threads: the window's controller turns them into queued signals.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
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
#include "engine/search_result.h"
#include "engine/stages.h"
#include "platform/file_system.h"
#include "platform/hash_key.h"

namespace twinsift::engine {

struct RunOptions {
  bool IncludeHidden = false;  // "Include Hidden Folders and Files"
  bool ProtectSystem = true;   // "Protect System Folder"
  bool ByteCompare = false;    // "True Byte-by-Byte Comparison"
  bool IncludeTrash = false;   // trash folders are searched; their files never stay as the copy
};

// Where a search stands.
enum class SearchPhase : std::uint8_t {
  kIdle,       // none has started, or the last one has ended
  kListing,    // listing files
  kSorting,    // the list is complete; ordering by size
  kComparing,  // reading the size groups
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
  SearchPhase phase = SearchPhase::kListing;
  std::int64_t files_listed = 0;  // files the listing has found so far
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

// What the caller hears, each from one of the search's threads, never two at once, and never
// after Abort() has returned.
struct SearchCallbacks {
  // The search entered a phase (kListing first); never kIdle.
  std::function<void(SearchPhase)> phase_changed;
  // Every progress_interval while the search goes on.
  std::function<void(const ProgressValues&)> progressed;
  std::chrono::milliseconds progress_interval{250};
  // Once, last: the result, or none when the search was stopped.
  std::function<void(std::optional<SearchResult>)> finished;
};

// Hooks for tests only.
struct TestSeams {
  // Replace every CRC value and content hash the search computes (to force collisions).
  std::function<std::uint32_t(const PathString& path, std::uint32_t crc)> adjust_crc;
  std::function<Hash128(const PathString& path, Hash128 hash)> adjust_hash;
};

class Search {
 public:
  explicit Search(platform::FileSystem& fs = platform::RealFileSystem(),
                  std::vector<PathString> system_folders = DefaultSystemFolders());
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  static std::vector<PathString> DefaultSystemFolders();

  // Starts a search of the rows on the search's thread and returns at once. False, doing
  // nothing, when there is no row or a search is still under way.
  bool Start(std::vector<CriteriaRow> rows, const RunOptions& options, SearchCallbacks callbacks);
  // Stop: the listing still finishes its rows; the sort does not run; the compare phase ends
  // after the size group in progress; then finished comes without a result.
  void Cancel();
  // Ends the search as soon as possible and waits for its threads; no callback follows.
  void Abort();
  // A search has started and its finished callback has not yet returned.
  bool Running() const { return phase_.load() != SearchPhase::kIdle; }
  SearchPhase Phase() const { return phase_.load(); }

  void SetTestSeams(TestSeams seams) { seams_ = std::move(seams); }
  // The trash folders a search leaves out; by default platform::TrashFolders() as each starts.
  void SetTrashFolders(std::vector<PathString> folders) { trash_folders_ = std::move(folders); }
  // The key of the content hash (by default a random one for the life of this object).
  void SetHashKey(const platform::HashKey& key) { hash_key_ = key; }
  // Where checksums are remembered between searches; empty (the default) for nowhere. Files
  // whose entry matches are not read again unless their bytes are compared.
  void SetHashCacheFile(PathString file) { cache_file_ = std::move(file); }
  // How long a file must have been left alone before its checksums are remembered; tests that
  // write their files a moment before the search set it to nothing.
  void SetCacheSettleTime(std::chrono::nanoseconds time) { cache_settle_time_ = time; }
  // Helper threads that read files beside the search's thread (default: by processor count).
  void SetReadHelpers(unsigned helpers, unsigned quick_helpers) {
    helpers_ = helpers;
    quick_helpers_ = quick_helpers;
  }

 private:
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
  // The next size groups that have candidates, as many as make one round of quick reads.
  struct Batch {
    std::vector<PendingGroup> groups;
    // Files checked once the lone sizes before its first group are passed (-1: none were), and
    // once the whole batch is done.
    std::int64_t done_before = -1;
    std::int64_t done_after = 0;
    std::size_t files = 0;  // in its groups
  };

  void Work();
  void EnterPhase(SearchPhase phase);
  // Calls the callback unless the search is being aborted.
  template <typename F>
  void Tell(F&& call);
  void StartProgressTicker();
  void StopProgressTicker();
  ProgressValues Progress() const;

  void Compare(FileTable& table, GroupBuilder& groups);
  void TakeQuickBatch(FileTable& table, SizeGroups& walk, Batch& batch);
  // Takes what the cache knows of the group's files; the rest is to read.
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
  void FinishSizeGroup(PendingGroup& g, std::int64_t total, GroupBuilder& groups);
  void PublishGroupProgress(std::int64_t group_size);
  std::uint32_t Adjusted(const PathString& path, std::uint32_t crc) const;
  Hash128 Adjusted(const PathString& path, Hash128 hash) const;
  void NoteNotChecked(const CandidateFile& f, NotCheckedReason reason, int error);
  // The key under which the file's checksums may be remembered: none for a file changed too
  // recently to be sure that a change in the same clock tick would show.
  std::optional<CacheKey> CacheKeyOf(const CandidateFile& f) const;
  std::optional<CacheKey> CacheKeyOf(const CacheKey& key) const;
  // Files whose checksums came from the cache were never opened: each must still be as listed.
  void CheckCachedFiles(std::vector<CandidateFile>& files);

  platform::FileSystem& fs_;
  std::vector<PathString> system_folders_;
  std::optional<std::vector<PathString>> trash_folders_;
  TestSeams seams_;
  platform::HashKey hash_key_;
  PathString cache_file_;
  // File systems keep change times in coarse ticks: a file changed this shortly before the
  // search began could change again within the same tick without its times showing it.
  std::chrono::nanoseconds cache_settle_time_ = std::chrono::seconds(1);
  unsigned helpers_ = ParallelFor::DefaultHelpers();
  unsigned quick_helpers_ = ParallelFor::DefaultWaitingHelpers();

  // What the search was started with.
  std::vector<CriteriaRow> rows_;
  RunOptions options_;
  ListOptions list_options_;
  SearchCallbacks callbacks_;
  std::int64_t start_ns_ = 0;  // wall clock at Start

  // The compare phase's tools, for its length.
  std::vector<NotChecked> not_checked_;
  std::unique_ptr<HashCache> cache_;
  std::unique_ptr<CacheLookAhead> look_ahead_;  // asks cache_ about the walk's files ahead of it
  std::string cache_warning_;
  // One lock-step reader and one comparer per worker of the pool, and one CrcReader per worker
  // of the wider of the two pools; the second pool from its first use.
  std::unique_ptr<ParallelFor> pool_;
  std::unique_ptr<ParallelFor> quick_pool_;
  std::unique_ptr<FolderHandles> folders_;
  bool quick_reads_wait_ = false;  // the last quick reads came from the disk in good part
  std::vector<std::unique_ptr<CrcReader>> readers_;
  std::vector<std::unique_ptr<LockStepReader>> lock_step_readers_;
  std::uint64_t same_bytes_serial_ = 0;
  std::vector<std::unique_ptr<FileComparer>> comparers_;

  // The one record of where the search stands.
  std::atomic<SearchPhase> phase_{SearchPhase::kIdle};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> abort_{false};
  std::thread thread_;
  // Held while a callback runs, so that Abort() can promise that none runs after it.
  std::mutex tell_mutex_;
  bool silenced_ = false;

  std::thread ticker_;
  std::mutex ticker_mutex_;
  std::condition_variable ticker_cv_;
  bool ticker_stop_ = false;

  // Progress, published by the search's thread and its readers.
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
