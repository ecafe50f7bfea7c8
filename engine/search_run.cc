#include "engine/search_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>

#include "engine/crc32.h"
#include "fs/path_utils.h"
#include "platform/system_folders.h"

namespace twinsift::engine {

namespace {
// Waking the helpers costs some microseconds: not worth it for a pair of small files.
constexpr std::int64_t kWorthSharing = 256 * 1024;
// Small size groups are gathered until this many files are to be read, or the batch holds
// this many files in all (those known from the cache need no read but take memory), or this
// many bytes (Stop waits for the batch's whole-file reads). A group always goes whole.
constexpr std::size_t kBatchReads = 32;
constexpr std::size_t kBatchFiles = 256;
constexpr std::int64_t kBatchBytes = 256 * 1024 * 1024;
constexpr std::size_t kDiscardStep = 4 << 20;
}  // namespace

namespace {

ListedAs Listed(const CandidateFile& f) {
  return {f.size, f.modified, f.id};
}

}  // namespace

SearchRun::SearchRun(platform::FileSystem& fs, std::vector<PathString> system_folders)
    : fs_(fs), system_folders_(std::move(system_folders)), hash_key_(platform::RandomHashKey()) {}

SearchRun::~SearchRun() {
  Abort();
}

std::vector<PathString> SearchRun::DefaultSystemFolders() {
  return platform::SystemFolders();
}

bool SearchRun::Start(std::vector<CriteriaRow> rows, const RunOptions& options) {
  if (rows.empty() || stage_ != Stage::kIdle) return false;
  JoinWorkers();
  lower_size_ = 1;
  upper_size_ = 0;
  file_table_.Clear();
  std::vector<CandidateFile>().swap(same_size_list_);
  std::vector<CandidateFile>().swap(match_list_);
  cancelled_ = false;
  abort_ = false;
  duplicates_.clear();
  group_digests_.clear();
  not_checked_.clear();
  group_count_ = 0;
  last_group_crc_ = 0;
  dup_files_ = extra_files_ = 0;
  dup_bytes_ = extra_bytes_ = 0;
  files_listed_ = 0;
  done_count_ = 0;
  total_to_check_ = 0;
  percent_done_ = 0;
  {
    std::lock_guard<std::mutex> lock(progress_mutex_);
    last_group_.reset();
    bytes_total_ = bytes_before_group_ = group_bytes_ = current_group_size_ = 0;
    group_bytes_read_ = 0;
  }
  rows_ = std::move(rows);
  options_ = options;
  // Looked up for each run, and here rather than on the worker: mounts come and go, and the
  // environment is the caller's.
  run_trash_folders_ = trash_folders_ ? *trash_folders_ : platform::TrashFolders();
  cache_warning_.clear();
  run_start_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  StartScanWorker();
  return true;
}

void SearchRun::StartScanWorker() {
  scan_done_ = false;
  sort_done_ = false;
  compare_done_ = false;
  compare_cancelled_ = false;
  {
    std::lock_guard<std::mutex> lock(handover_mutex_);
    handover_ = false;
  }
  stage_ = Stage::kScanning;
  scan_thread_ = std::thread([this] { ScanPhase(); });
}

void SearchRun::HandOver() {
  {
    std::lock_guard<std::mutex> lock(handover_mutex_);
    handover_ = true;
  }
  handover_cv_.notify_all();
}

bool SearchRun::WaitForHandover(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(handover_mutex_);
  bool got = handover_cv_.wait_for(lock, timeout, [this] { return handover_; });
  handover_ = false;
  return got;
}

void SearchRun::ScanPhase() {
  scan_done_ = false;
  ScanOptions scan_options{options_.IncludeHidden, options_.ProtectSystem};
  scan_options.IncludeTrash = options_.IncludeTrash;
  Scanner scanner(fs_, file_table_, scan_options, system_folders_, &abort_, &files_listed_);
  scanner.SetTrashFolders(run_trash_folders_);
  // A fault in a folder is one of the scanner's failures, named with its reason; nothing here
  // throws for the disk's sake, so there is nothing to swallow.
  for (const CriteriaRow& row : rows_) {
    scanner.SetReference(row.reference);
    const ScanLimits limits = LimitsOf(row);
    if (row.sub_folders) {
      scanner.ScanFolderTree(row.folder.native(), limits);
    } else {
      scanner.ScanFolder(row.folder.native(), limits);
    }
  }
  not_checked_ = scanner.Failures();
  file_table_.Trim();
  scan_done_ = true;
  phase_ = 1;
  HandOver();
}

bool SearchRun::SortPhase() {
  sort_done_ = false;
  if (cancelled_) return false;
  SortBySize();
  sort_done_ = true;
  phase_ = 2;
  return true;
}

void SearchRun::ComparePhase() {
  compare_done_ = false;
  pool_ = std::make_unique<ParallelFor>(helpers_);
  quick_reads_wait_ = false;
  for (unsigned w = 0; w < pool_->Workers(); ++w) {
    readers_.push_back(std::make_unique<CrcReader>(fs_, hash_key_));
  }
  for (unsigned w = 0; w < pool_->Workers(); ++w) {
    lock_step_readers_.push_back(std::make_unique<LockStepReader>(fs_, hash_key_));
    comparers_.push_back(std::make_unique<FileComparer>(fs_));
  }
  if (!cache_file_.empty()) {
    cache_ = HashCache::Open(cache_file_, HashKeyId(hash_key_), &cache_warning_);
  }
  folders_ = std::make_unique<FolderHandles>(fs_, file_table_);
  StartSizeWalk();
  // With a core to spare, the cache is asked about the files ahead of the walk.
  if (cache_ && pool_->Workers() > 1) {
    look_ahead_ = CacheLookAhead::Start(
        *cache_, file_table_.Entries(), current_index_, last_index_, [this](const FileEntry& e) {
          return CacheKeyOf(CacheKey{e.id, e.Size, e.Modified(), e.changed_ns});
        });
  }
  // Size groups in order, smallest first; Stop takes effect between groups.
  Batch taken, next;
  bool have_next = false;
  while ((have_next || current_index_ < last_index_) && !cancelled_) {
    if (have_next) {
      std::swap(taken, next);
      have_next = false;
    } else {
      TakeQuickBatch(taken);
    }
    if (taken.done_before >= 0) done_count_ = taken.done_before;
    std::vector<PendingGroup>& batch = taken.groups;
    // The next batch is taken while the helpers read this one's files, instead of while they
    // wait; not beside a large group, whose files would then be held twice over.
    ReadQuickBatch(batch, [&] {
      if (current_index_ < last_index_ && taken.files <= kBatchFiles) {
        TakeQuickBatch(next);
        have_next = true;
      }
    });
    for (PendingGroup& g : batch) TakeQuickResults(g);
    ReadWholeFiles(batch);
    // Stop finishes the group in progress: the batch's first.
    for (std::size_t b = 0; b < batch.size() && (b == 0 || !cancelled_); ++b) {
      FinishSizeGroup(batch[b]);
      if (cache_) cache_->MaybeFlush();
    }
    if (!cancelled_) done_count_ = taken.done_after;
  }
  if (look_ahead_) {
    cache_->TakeFailure(look_ahead_->Finish());
    look_ahead_.reset();
  }
  if (cache_) {
    cache_->Flush();
    if (cache_warning_.empty()) cache_warning_ = cache_->Warning();
    cache_.reset();
  }
  pool_.reset();
  quick_pool_.reset();
  folders_.reset();
  readers_.clear();
  lock_step_readers_.clear();
  comparers_.clear();
  if (cancelled_) {
    compare_cancelled_ = true;
  } else {
    for (DuplicateFile& rcd : duplicates_) rcd.Marked = 0;
    compare_done_ = true;
    phase_ = 3;
  }
  HandOver();
}

DriverEvent SearchRun::Advance() {
  if (stage_ == Stage::kScanning && scan_done_ && phase_ == 1) {
    if (scan_thread_.joinable()) scan_thread_.join();
    if (!SortPhase()) {
      scan_done_ = false;
      stage_ = Stage::kIdle;
      return DriverEvent::kCancelled;
    }
    stage_ = Stage::kSorted;
  }
  if (stage_ == Stage::kSorted && sort_done_ && phase_ == 2) {
    stage_ = Stage::kComparing;
    compare_thread_ = std::thread([this] { ComparePhase(); });
    return DriverEvent::kCompareStarted;
  }
  if (stage_ == Stage::kComparing && compare_done_ && phase_ == 3) {
    if (compare_thread_.joinable()) compare_thread_.join();
    scan_done_ = sort_done_ = compare_done_ = false;
    stage_ = Stage::kIdle;
    return DriverEvent::kCompleted;
  }
  if (stage_ == Stage::kComparing && compare_cancelled_) {
    if (compare_thread_.joinable()) compare_thread_.join();
    scan_done_ = sort_done_ = false;
    compare_cancelled_ = false;
    stage_ = Stage::kIdle;
    return DriverEvent::kCancelled;
  }
  return DriverEvent::kNone;
}

void SearchRun::Cancel() {
  cancelled_ = true;
}

void SearchRun::Abort() {
  abort_ = true;
  cancelled_ = true;
  JoinWorkers();
  stage_ = Stage::kIdle;
}

void SearchRun::JoinWorkers() {
  if (scan_thread_.joinable()) scan_thread_.join();
  if (compare_thread_.joinable()) compare_thread_.join();
}

std::optional<GroupProgress> ShownGroupProgress(const ProgressValues& values) {
  if (values.last_group) return values.last_group;
  if (values.total == 0) return std::nullopt;
  const float percent = 100.0f * static_cast<float>(values.done) / static_cast<float>(values.total);
  return GroupProgress{values.done, values.total, percent, values.current_size};
}

ProgressValues SearchRun::Progress() const {
  ProgressValues p;
  p.phase = Phase();
  p.scanning = Scanning();
  p.files_listed = files_listed_.load(std::memory_order_relaxed);
  p.done = done_count_.load(std::memory_order_relaxed);
  p.total = total_to_check_.load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(progress_mutex_);
  p.last_group = last_group_;
  p.bytes_total = bytes_total_;
  p.bytes_done = bytes_before_group_ +
                 std::min(group_bytes_, group_bytes_read_.load(std::memory_order_relaxed));
  p.current_size = current_group_size_;
  return p;
}

// ---- Size ordering ----

void SearchRun::SortBySize() {
  auto& entries = file_table_.Entries();
  std::sort(entries.begin(), entries.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.Size < b.Size; });
}

void SearchRun::SortByPath() {
  // std::string compares as unsigned bytes: ordinal, shorter prefix first.
  std::sort(same_size_list_.begin(), same_size_list_.end(),
            [](const CandidateFile& a, const CandidateFile& b) { return a.path < b.path; });
}

// Stable, so files of one value stay in path order and a group lists them that way.
void SearchRun::SortByCrc() {
  std::stable_sort(same_size_list_.begin(), same_size_list_.end(),
                   [](const CandidateFile& a, const CandidateFile& b) { return a.crc < b.crc; });
}

// By CRC, then hash, so the files that agree in both follow each other, still in path order.
void SearchRun::SortByCrcAndHash() {
  std::stable_sort(match_list_.begin(), match_list_.end(),
                   [](const CandidateFile& a, const CandidateFile& b) {
                     return a.crc != b.crc ? a.crc < b.crc : a.hash < b.hash;
                   });
}

void SearchRun::StartSizeWalk() {
  const auto& entries = file_table_.Entries();
  if (upper_size_ == 0 && !entries.empty()) upper_size_ = entries.back().Size;
  auto first = std::lower_bound(entries.begin(), entries.end(), lower_size_,
                                [](const FileEntry& e, std::int64_t v) { return e.Size < v; });
  auto last = std::upper_bound(first, entries.end(), upper_size_,
                               [](std::int64_t v, const FileEntry& e) { return v < e.Size; });
  first_index_ = current_index_ = static_cast<std::size_t>(first - entries.begin());
  discarded_before_ = 0;
  last_index_ = static_cast<std::size_t>(last - entries.begin());
  current_size_ = first != entries.end() ? first->Size : 0;
  total_to_check_ = static_cast<std::int64_t>(last_index_ - first_index_);
  done_count_ = 0;
  percent_done_ = 0;
  std::int64_t candidate_bytes = 0;
  std::size_t candidates = 0;
  for (std::size_t i = first_index_; i < last_index_;) {
    std::size_t j = i + 1;
    while (j < last_index_ && entries[j].Size == entries[i].Size) ++j;
    if (j - i >= 2) {
      candidate_bytes += entries[i].Size * static_cast<std::int64_t>(j - i);
      candidates += j - i;
    }
    i = j;
  }
  // Room for every file that could turn out a duplicate, so the result never grows by copying
  // itself; pages of it that are never written are never given memory.
  duplicates_.reserve(candidates);
  std::lock_guard<std::mutex> lock(progress_mutex_);
  bytes_total_ = candidate_bytes;
  bytes_before_group_ = group_bytes_ = current_group_size_ = 0;
  group_bytes_read_ = 0;
}

void SearchRun::TakeNextSizeGroup() {
  const auto& entries = file_table_.Entries();
  const std::size_t begin = current_index_;
  std::size_t end = begin;
  current_size_ = entries[begin].Size;
  while (end < last_index_ && entries[end].Size == current_size_) ++end;
  same_size_list_.clear();
  // A lone file of its size cannot have a duplicate; its path is not even built.
  if (end - begin >= 2) {
    same_size_list_.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      CandidateFile f;
      f.path = file_table_.Path(entries[i]);
      f.folder = entries[i].folder;
      f.size = entries[i].Size;
      f.id = entries[i].id;
      f.modified = entries[i].Modified();
      f.changed_ns = entries[i].changed_ns;
      f.reference = file_table_.IsReference(entries[i]);
      f.in_trash = file_table_.InTrash(entries[i]);
      if (look_ahead_) {
        CacheLookAhead::Answer answer = look_ahead_->Take(i);
        f.cached = answer.digests;
        f.stamp_cached = answer.stamp;
      }
      same_size_list_.push_back(std::move(f));
    }
  }
  current_index_ = end;
}

void SearchRun::TakeQuickBatch(Batch& taken) {
  std::vector<PendingGroup>& batch = taken.groups;
  batch.clear();
  taken.done_before = -1;
  std::size_t to_read = 0, files = 0;
  std::int64_t bytes = 0;
  // Small groups are taken together, so that their reads keep every worker busy.
  while (current_index_ < last_index_ && to_read < kBatchReads && files < kBatchFiles &&
         bytes < kBatchBytes) {
    TakeNextSizeGroup();
    const std::int64_t done = static_cast<std::int64_t>(current_index_ - first_index_);
    if (same_size_list_.empty()) {
      // Counted as soon as the batch is begun only when no group before it is to be finished.
      if (batch.empty()) taken.done_before = done;
      continue;
    }
    PendingGroup& g = batch.emplace_back();
    g.done = done;
    PrepareSizeGroup(g);
    to_read += g.to_read.size();
    files += same_size_list_.size();
    bytes += same_size_list_.front().size * static_cast<std::int64_t>(same_size_list_.size());
    g.files = std::move(same_size_list_);
  }
  taken.done_after = static_cast<std::int64_t>(current_index_ - first_index_);
  taken.files = files;
  // What a candidate needs of its entry was copied when it was taken, and the cache's look-ahead
  // reads only entries ahead of this one: the entries behind go back, a few megabytes at a time.
  if ((current_index_ - discarded_before_) * sizeof(FileEntry) >= kDiscardStep) {
    file_table_.DiscardEntriesBefore(current_index_);
    discarded_before_ = current_index_;
  }
}

// ---- CRC groups ----

void SearchRun::ForEachFile(ParallelFor& pool, std::size_t count, std::int64_t bytes_each,
                            const std::function<void(unsigned, std::size_t)>& body,
                            const std::function<void()>& first) {
  const std::size_t tasks = count + (first ? 1 : 0);
  if (tasks >= 8 || (tasks >= 2 && bytes_each >= kWorthSharing)) {
    pool.Run(count, body, first);
  } else {
    if (first) first();
    for (std::size_t i = 0; i < count; ++i) body(0, i);
  }
}

std::uint32_t SearchRun::Adjusted(const PathString& path, std::uint32_t crc) const {
  return seams_.adjust_crc ? seams_.adjust_crc(path, crc) : crc;
}

Hash128 SearchRun::Adjusted(const PathString& path, Hash128 hash) const {
  return seams_.adjust_hash ? seams_.adjust_hash(path, hash) : hash;
}

void SearchRun::ReportNotChecked(const CandidateFile& f, NotCheckedReason reason, int error) {
  // A file given up on because the program is closing was not found at fault.
  if (abort_) return;
  not_checked_.push_back({f.path, reason, error});
}

void SearchRun::PublishGroupProgress(std::int64_t group_size) {
  std::lock_guard<std::mutex> lock(progress_mutex_);
  bytes_before_group_ += group_bytes_;
  group_bytes_ = current_group_size_ = 0;
  group_bytes_read_ = 0;
  // The size shown stays that of the last group that had candidates.
  const std::int64_t shown_size =
      group_size > 0 ? group_size : (last_group_ ? last_group_->group_size : 0);
  last_group_ =
      GroupProgress{done_count_.load(), total_to_check_.load(), percent_done_.load(), shown_size};
}

void SearchRun::PrepareSizeGroup(PendingGroup& g) {
  // Entries that name one file (the same path twice, a hard link, a folder reached through two
  // rows) are read once: every later one in path order becomes a repeat.
  SortByPath();
  {
    std::vector<std::size_t> order(same_size_list_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      const CandidateFile &x = same_size_list_[a], &y = same_size_list_[b];
      return x.id != y.id ? x.id < y.id : a < b;
    });
    // The file is a reference file when any of its names was found under a reference row.
    std::size_t first = 0;
    for (std::size_t i = 1; i < order.size(); ++i) {
      CandidateFile& entry = same_size_list_[order[i]];
      if (entry.id == same_size_list_[order[first]].id) {
        same_size_list_[order[first]].reference |= entry.reference;
        entry.repeat = true;
      } else {
        first = i;
      }
    }
  }

  for (std::size_t i = 0; i < same_size_list_.size(); ++i) {
    CandidateFile& f = same_size_list_[i];
    if (f.repeat) {
      f.cached.reset();
      continue;
    }
    if (!cache_ || !cache_->Usable()) {
      f.cached.reset();
    } else if (!look_ahead_) {
      if (const std::optional<CacheKey> key = CacheKeyOf(f)) f.cached = cache_->Find(*key);
    } else if (f.cached && f.stamp_cached) {
      cache_->NoteUsed(*CacheKeyOf(f), *f.cached);
    }
    if (!f.cached) {
      g.to_read.push_back(i);
      continue;
    }
    // Known from an earlier search; CheckCachedFiles makes sure the file is still as listed.
    f.read = true;
    f.links = 0;
    f.quick_crc = f.cached->quick_crc;
    f.crc = Adjusted(f.path, f.cached->quick_crc);
    if (f.size <= 2 * kQuickBlock && f.cached->whole) f.hash = Adjusted(f.path, f.cached->hash);
  }
}

void SearchRun::ReadQuickBatch(std::vector<PendingGroup>& batch,
                               const std::function<void()>& take_next) {
  std::vector<std::pair<std::size_t, std::size_t>> work;  // group, index into its to_read
  std::int64_t bytes_each = 0;
  for (std::size_t b = 0; b < batch.size(); ++b) {
    batch[b].quick.resize(batch[b].to_read.size());
    for (std::size_t j = 0; j < batch[b].to_read.size(); ++j) work.emplace_back(b, j);
    bytes_each =
        std::max(bytes_each, std::min<std::int64_t>(batch[b].files.front().size, 2 * kQuickBlock));
  }
  // The next batch is taken on this thread, so that what it allocates comes from the same
  // arena as the rest of the search's lists.
  ForEachFile(
      QuickPool(), work.size(), bytes_each,
      [&](unsigned worker, std::size_t w) {
        if (abort_) return;
        PendingGroup& g = batch[work[w].first];
        const std::size_t j = work[w].second;
        const CandidateFile& f = g.files[g.to_read[j]];
        const ListedAs listed = Listed(f);
        g.quick[j] = readers_[worker]->QuickCrc(f.path, &listed, folders_->At(f.folder));
      },
      take_next);
  std::size_t from_disk = 0;
  for (const PendingGroup& g : batch) {
    for (const CrcResult& r : g.quick) from_disk += r.from_disk;
  }
  if (!work.empty()) quick_reads_wait_ = from_disk * 8 >= work.size();
}

ParallelFor& SearchRun::QuickPool() {
  if (!quick_reads_wait_) return *pool_;
  // Started only once the disk is seen to keep readers waiting: its threads cost time to start.
  if (!quick_pool_) {
    quick_pool_ = std::make_unique<ParallelFor>(quick_helpers_);
    while (readers_.size() < quick_pool_->Workers()) {
      readers_.push_back(std::make_unique<CrcReader>(fs_, hash_key_));
    }
  }
  return *quick_pool_;
}

void SearchRun::TakeQuickResults(PendingGroup& g) {
  same_size_list_ = std::move(g.files);
  for (std::size_t j = 0; j < g.to_read.size(); ++j) {
    CandidateFile& f = same_size_list_[g.to_read[j]];
    const CrcResult& quick = g.quick[j];
    if (quick.ok) {
      f.quick_crc = quick.crc;
      f.crc = Adjusted(f.path, quick.crc);
      f.read = true;
      f.links = quick.info.links;
      if (quick.hash) f.hash = Adjusted(f.path, *quick.hash);
      if (const std::optional<CacheKey> key = cache_ ? CacheKeyOf(f) : std::nullopt) {
        CachedDigests digests{quick.crc, quick.hash.has_value(), quick.crc, {}};
        if (quick.hash) digests.hash = *quick.hash;
        cache_->Store(*key, digests);
      }
    } else {
      ReportNotChecked(f, quick.reason, quick.error);
    }
  }
  g.size = same_size_list_.front().size;
  g.count = same_size_list_.size();

  SortByCrc();
  // Only entries that were read can share a value.
  const std::size_t n = same_size_list_.size();
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    std::size_t read = 0;
    while (j < n && same_size_list_[j].crc == same_size_list_[i].crc)
      read += same_size_list_[j++].read;
    if (read >= 2) {
      for (std::size_t k = i; k < j; ++k) {
        if (same_size_list_[k].read) g.matches.push_back(std::move(same_size_list_[k]));
      }
    }
    i = j;
  }
  same_size_list_.clear();
}

void SearchRun::FinishSizeGroup(PendingGroup& g) {
  const std::int64_t done = g.done;
  done_count_ = done;
  const std::int64_t total = total_to_check_;
  percent_done_ = total > 0 ? static_cast<float>(done) * 100.0f / static_cast<float>(total) : 0;
  match_list_ = std::move(g.matches);
  PublishGroupProgress(match_list_.empty() ? 0 : g.size);
  SortByCrcAndHash();
  GroupMatches();
}

void SearchRun::ReadWholeFiles(std::vector<PendingGroup>& batch) {
  // Files that share a quick CRC are read together, so that copies are hashed once; the reads
  // of every group of the batch are shared out at once. Files whose whole checksums the cache
  // knew are not read here at all; comparing their bytes, when asked for, costs less than
  // hashing them again.
  auto known = [](const CandidateFile& f) { return f.cached && f.cached->whole; };
  struct Unit {
    std::size_t group;
    std::vector<std::size_t> files;  // into the group's matches
    // The unit holds every file of its quick CRC: one that parts from the rest is read no
    // further.
    bool complete;
    std::vector<LockStepResult> results;
  };
  std::vector<Unit> units;
  std::int64_t batch_bytes = 0, largest_size = 0;
  for (std::size_t b = 0; b < batch.size(); ++b) {
    const PendingGroup& g = batch[b];
    batch_bytes += g.size * static_cast<std::int64_t>(g.count);
    if (g.size <= 2 * kQuickBlock) continue;  // read whole by the quick pass
    largest_size = std::max(largest_size, g.size);
    const std::vector<CandidateFile>& matches = g.matches;
    for (std::size_t i = 0; i < matches.size();) {
      std::size_t j = i;
      std::vector<std::size_t> unknown;
      for (; j < matches.size() && matches[j].crc == matches[i].crc; ++j) {
        if (!known(matches[j])) unknown.push_back(j);
      }
      for (std::size_t u = 0; u < unknown.size(); u += kMaxLockStepFiles) {
        const auto from = unknown.begin() + static_cast<std::ptrdiff_t>(u);
        const auto to =
            from + static_cast<std::ptrdiff_t>(std::min(kMaxLockStepFiles, unknown.size() - u));
        units.push_back(
            {b, {from, to}, unknown.size() == j - i && unknown.size() <= kMaxLockStepFiles, {}});
      }
      i = j;
    }
  }
  {
    std::lock_guard<std::mutex> lock(progress_mutex_);
    group_bytes_ = batch_bytes;
    current_group_size_ = batch.empty() ? 0 : batch.back().size;
    group_bytes_read_ = 0;
  }
  auto bytes_of = [&](const Unit& u) {
    return batch[u.group].size * static_cast<std::int64_t>(u.files.size());
  };
  // A helper without work would only wait: large files are worth hashing twice to keep every
  // worker reading. Not when their bytes are compared: halves read apart would have to be read
  // again, side by side, to be compared.
  if (!options_.ByteCompare) {
    while (units.size() < pool_->Workers()) {
      auto largest =
          std::max_element(units.begin(), units.end(),
                           [&](const Unit& a, const Unit& b) { return bytes_of(a) < bytes_of(b); });
      if (largest == units.end() || largest->files.size() < 2 ||
          batch[largest->group].size < kWorthSharing)
        break;
      const std::size_t half = largest->files.size() / 2;
      Unit rest{largest->group,
                {largest->files.begin() + static_cast<std::ptrdiff_t>(half), largest->files.end()},
                false,
                {}};
      largest->files.resize(half);
      largest->complete = false;
      units.push_back(std::move(rest));
    }
  }
  // The largest first, so that the last to finish is a small one.
  std::stable_sort(units.begin(), units.end(),
                   [&](const Unit& a, const Unit& b) { return bytes_of(a) > bytes_of(b); });
  ForEachFile(*pool_, units.size(), largest_size, [&](unsigned worker, std::size_t u) {
    if (abort_) return;
    Unit& unit = units[u];
    PendingGroup& g = batch[unit.group];
    std::vector<LockStepFile> files;
    files.reserve(unit.files.size());
    for (std::size_t k : unit.files) {
      // Read whole what will be remembered, or a later search would read it again.
      const bool remembered = cache_ && CacheKeyOf(g.matches[k]);
      files.push_back(
          {g.matches[k].path, Listed(g.matches[k]), remembered, folders_->At(g.matches[k].folder)});
    }
    unit.results =
        lock_step_readers_[worker]->Read(files, g.size, &abort_, &group_bytes_read_, unit.complete);
  });

  std::vector<std::vector<const LockStepResult*>> result_of(batch.size());
  std::vector<std::vector<std::uint64_t>> same_bytes(batch.size());
  for (std::size_t b = 0; b < batch.size(); ++b) {
    result_of[b].assign(batch[b].matches.size(), nullptr);
    same_bytes[b].assign(batch[b].matches.size(), 0);
  }
  for (const Unit& unit : units) {
    // Contents are numbered within a unit, below its size: give every unit its own range.
    const std::uint64_t base = same_bytes_serial_ + 1;
    for (std::size_t i = 0; i < unit.results.size(); ++i) {
      const std::size_t k = unit.files[i];
      result_of[unit.group][k] = &unit.results[i];
      same_bytes[unit.group][k] = base + unit.results[i].content;
    }
    same_bytes_serial_ += unit.files.size() + 1;
  }
  for (std::size_t b = 0; b < batch.size(); ++b) {
    PendingGroup& g = batch[b];
    if (g.size <= 2 * kQuickBlock) continue;
    std::vector<CandidateFile> kept;
    kept.reserve(g.matches.size());
    for (std::size_t k = 0; k < g.matches.size(); ++k) {
      CandidateFile& f = g.matches[k];
      const LockStepResult* r = result_of[b][k];
      if (known(f)) {
        f.crc = Adjusted(f.path, f.cached->crc);
        f.hash = Adjusted(f.path, f.cached->hash);
        kept.push_back(std::move(f));
      } else if (r != nullptr && r->ok && r->alone) {
        // Its bytes differ from those of every other file of its size and quick CRC.
        continue;
      } else if (r != nullptr && r->ok) {
        f.crc = Adjusted(f.path, r->crc);
        f.hash = Adjusted(f.path, r->hash);
        f.same_bytes = same_bytes[b][k];
        if (const std::optional<CacheKey> key = cache_ ? CacheKeyOf(f) : std::nullopt) {
          cache_->Store(*key, {f.quick_crc, true, r->crc, r->hash});
        }
        kept.push_back(std::move(f));
      } else if (r != nullptr) {
        ReportNotChecked(f, r->reason, r->error);
      } else {
        ReportNotChecked(f, NotCheckedReason::kReadError, ECANCELED);
      }
    }
    g.matches = std::move(kept);
  }
}

// ---- Verification and group numbering ----

std::optional<CacheKey> SearchRun::CacheKeyOf(const CandidateFile& f) const {
  return CacheKeyOf(CacheKey{f.id, f.size, f.modified, f.changed_ns});
}

std::optional<CacheKey> SearchRun::CacheKeyOf(const CacheKey& key) const {
  if (key.changed_ns == kNoChangeTime) return std::nullopt;
  if (key.changed_ns > run_start_ns_ - cache_settle_time_.count()) return std::nullopt;
  // Nor on a file system whose change times mean nothing: such a file need not be read whole.
  if (cache_ && !cache_->Trusts(key)) return std::nullopt;
  return key;
}

void SearchRun::CheckCachedFiles() {
  std::vector<CandidateFile> kept;
  kept.reserve(match_list_.size());
  for (CandidateFile& f : match_list_) {
    if (f.cached && f.links == 0) {
      platform::FileInfo now;
      int error = 0;
      if (!fs_.Stat(f.path, &now, &error)) {
        ReportNotChecked(
            f, error == ENOENT ? NotCheckedReason::kVanished : NotCheckedReason::kCannotOpen,
            error);
        continue;
      }
      if (!StillAsKeyed(now, {f.id, f.size, f.modified, f.changed_ns})) {
        ReportNotChecked(f, NotCheckedReason::kChangedSinceListed, 0);
        continue;
      }
      f.links = now.links;
    }
    kept.push_back(std::move(f));
  }
  match_list_ = std::move(kept);
}

void SearchRun::GroupMatches() {
  CheckCachedFiles();
  const std::size_t n = match_list_.size();
  if (n < 2) {
    match_list_.clear();
    return;
  }
  // Runs of candidates that agree in CRC and hash; the sort kept path order within a run.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && match_list_[j].crc == match_list_[i].crc &&
           match_list_[j].hash == match_list_[i].hash)
      ++j;
    if (j - i >= 2) runs.emplace_back(i, j);
    i = j;
  }
  std::vector<std::vector<std::size_t>> classes;
  if (options_.ByteCompare) {
    classes = SplitByContent(runs);
  } else {
    for (const auto& [begin, end] : runs) {
      std::vector<std::size_t> members(end - begin);
      for (std::size_t k = 0; k < members.size(); ++k) members[k] = begin + k;
      classes.push_back(std::move(members));
    }
  }
  for (const auto& members : classes) {
    if (members.size() >= 2) RecordGroup(members);
  }
  match_list_.clear();
}

std::vector<std::vector<std::size_t>> SearchRun::SplitByContent(
    const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
  // Each round takes the first file still unplaced in every run as the model of a new class
  // and compares every other unplaced file of the run with it, the comparisons of all runs
  // side by side. A file joins the first class whose model it equals, so every file meets the
  // model of every class before it, whatever the order.
  struct Run {
    std::vector<std::size_t> unplaced;
    std::vector<std::vector<std::size_t>> classes;
  };
  std::vector<Run> work(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (std::size_t k = runs[r].first; k < runs[r].second; ++k) work[r].unplaced.push_back(k);
  }
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Pair {
    std::size_t run, model, other;
    // A file found equal side by side with an earlier pair's other file shares its answer
    // instead of being read again.
    std::size_t follows = kNone;
  };
  std::vector<Pair> pairs;
  std::vector<CompareResult> results;
  std::map<std::uint64_t, std::size_t> first_of_content;
  for (;;) {
    pairs.clear();
    for (std::size_t r = 0; r < work.size(); ++r) {
      const auto& unplaced = work[r].unplaced;
      first_of_content.clear();
      for (std::size_t k = 1; k < unplaced.size(); ++k) {
        Pair pair{r, unplaced[0], unplaced[k]};
        const std::uint64_t content = match_list_[pair.other].same_bytes;
        if (content != 0 && content != match_list_[pair.model].same_bytes) {
          const auto [at, first] = first_of_content.emplace(content, pairs.size());
          if (!first) pair.follows = at->second;
        }
        pairs.push_back(pair);
      }
      // A file left alone has differed from every model: it has no twin here.
      if (unplaced.size() == 1) work[r].unplaced.clear();
    }
    if (pairs.empty() || abort_) break;
    results.assign(pairs.size(), {});
    ForEachFile(*pool_, pairs.size(), match_list_[pairs[0].model].size,
                [&](unsigned worker, std::size_t j) {
                  if (pairs[j].follows != kNone) return;
                  const CandidateFile& a = match_list_[pairs[j].model];
                  const CandidateFile& b = match_list_[pairs[j].other];
                  // Read side by side and found equal already, each as listed.
                  if (a.same_bytes != 0 && a.same_bytes == b.same_bytes) {
                    results[j] = {CompareOutcome::kEqual, {}, 0};
                    return;
                  }
                  const ListedAs la = Listed(a), lb = Listed(b);
                  results[j] = comparers_[worker]->Compare(a.path, &la, b.path, &lb, &abort_);
                });
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      if (pairs[k].follows == kNone) continue;
      results[k] = results[pairs[k].follows];
      // The file it followed failed: its own answer is needed, or it would form a class of its
      // own apart from the model's.
      if (results[k].outcome == CompareOutcome::kSecondFailed) {
        const CandidateFile& a = match_list_[pairs[k].model];
        const CandidateFile& b = match_list_[pairs[k].other];
        const ListedAs la = Listed(a), lb = Listed(b);
        results[k] = comparers_[0]->Compare(a.path, &la, b.path, &lb, &abort_);
      }
    }
    std::size_t j = 0;
    while (j < pairs.size()) {
      const std::size_t r = pairs[j].run, model = pairs[j].model;
      std::size_t end = j;
      while (end < pairs.size() && pairs[end].run == r) ++end;
      // The model itself failed in one comparison or more: none of this round's answers stand.
      std::optional<CompareResult> model_failure;
      for (std::size_t k = j; k < end; ++k) {
        if (results[k].outcome == CompareOutcome::kFirstFailed) {
          model_failure = results[k];
          break;
        }
      }
      std::vector<std::size_t> members{model}, still_unplaced;
      for (std::size_t k = j; k < end; ++k) {
        const CandidateFile& other = match_list_[pairs[k].other];
        switch (results[k].outcome) {
          case CompareOutcome::kSecondFailed:
            ReportNotChecked(other, results[k].reason, results[k].error);
            break;
          case CompareOutcome::kEqual:
            if (!model_failure) {
              members.push_back(pairs[k].other);
              break;
            }
            [[fallthrough]];
          default:
            still_unplaced.push_back(pairs[k].other);
            break;
        }
      }
      if (model_failure) {
        ReportNotChecked(match_list_[model], model_failure->reason, model_failure->error);
      } else {
        work[r].classes.push_back(std::move(members));
      }
      work[r].unplaced = std::move(still_unplaced);
      j = end;
    }
  }
  // Classes by their first file, which is also the order of the runs. A class lists its model
  // first and the rest in the order they stood, so it is in path order already.
  std::vector<std::vector<std::size_t>> classes;
  for (Run& run : work) {
    for (auto& members : run.classes) classes.push_back(std::move(members));
  }
  return classes;
}

void SearchRun::RecordGroup(const std::vector<std::size_t>& members) {
  ++group_count_;
  // Members agree in both values: a group forms only from a run that shares them, and byte
  // comparison only splits such a run further.
  group_digests_.push_back({match_list_[members.front()].crc, match_list_[members.front()].hash});
  bool first = true;
  for (std::size_t k : members) {
    const CandidateFile& f = match_list_[k];
    ++dup_files_;
    dup_bytes_ += f.size;
    if (!first) {
      ++extra_files_;
      extra_bytes_ += f.size;
    }
    first = false;
    DuplicateFile rcd;
    rcd.Group = group_count_;
    rcd.FileName = fs::FileNamePartOf(f.path);
    rcd.Folder = fs::FolderPartOf(f.path);
    rcd.Size = f.size;
    rcd.Ext = fs::ExtensionOf(f.path);
    rcd.Modified = f.modified;
    rcd.Changed = TimeOfKey(f.changed_ns);
    rcd.Id = f.id;
    rcd.Links = f.links;
    rcd.Reference = f.reference;
    rcd.InTrash = f.in_trash;
    rcd.Index = static_cast<std::int64_t>(duplicates_.size());
    duplicates_.push_back(std::move(rcd));
    last_group_crc_ = f.crc;
  }
}

}  // namespace twinsift::engine
