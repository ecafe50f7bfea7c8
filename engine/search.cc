#include "engine/search.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "engine/crc32.h"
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
// The result grows while the entries behind the walk wait to be given back: a small step keeps
// the two from adding up.
constexpr std::size_t kDiscardStep = 1 << 20;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Search::Search(platform::FileSystem& fs, std::vector<PathString> system_folders)
    : fs_(fs), system_folders_(std::move(system_folders)), hash_key_(platform::RandomHashKey()) {}

Search::~Search() {
  Abort();
}

std::vector<PathString> Search::DefaultSystemFolders() {
  return platform::SystemFolders();
}

bool Search::Start(std::vector<CriteriaRow> rows, const RunOptions& options,
                   SearchCallbacks callbacks) {
  if (rows.empty() || Running()) return false;
  // The last search's thread may still be returning from its finished callback.
  if (thread_.joinable()) thread_.join();
  rows_ = std::move(rows);
  options_ = options;
  callbacks_ = std::move(callbacks);
  list_options_.include_hidden = options.IncludeHidden;
  list_options_.protect_system = options.ProtectSystem;
  list_options_.include_trash = options.IncludeTrash;
  list_options_.system_folders = system_folders_;
  // Looked up for each search, and here rather than on its thread: mounts come and go, and the
  // environment is the caller's.
  list_options_.trash_folders = trash_folders_ ? *trash_folders_ : platform::TrashFolders();
  cancelled_ = false;
  abort_ = false;
  {
    std::lock_guard<std::mutex> lock(tell_mutex_);
    silenced_ = false;
  }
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
  start_ns_ = NowNs();
  phase_ = SearchPhase::kListing;
  thread_ = std::thread([this] { Work(); });
  return true;
}

void Search::Cancel() {
  cancelled_ = true;
}

void Search::Abort() {
  {
    std::lock_guard<std::mutex> lock(tell_mutex_);
    silenced_ = true;
  }
  abort_ = true;
  cancelled_ = true;
  if (thread_.joinable()) thread_.join();
  phase_ = SearchPhase::kIdle;
}

template <typename F>
void Search::Tell(F&& call) {
  std::lock_guard<std::mutex> lock(tell_mutex_);
  if (!silenced_) call();
}

void Search::EnterPhase(SearchPhase phase) {
  phase_ = phase;
  if (callbacks_.phase_changed) Tell([&] { callbacks_.phase_changed(phase); });
}

void Search::StartProgressTicker() {
  if (!callbacks_.progressed) return;
  {
    std::lock_guard<std::mutex> lock(ticker_mutex_);
    ticker_stop_ = false;
  }
  ticker_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(ticker_mutex_);
    while (
        !ticker_cv_.wait_for(lock, callbacks_.progress_interval, [this] { return ticker_stop_; })) {
      lock.unlock();
      Tell([this] { callbacks_.progressed(Progress()); });
      lock.lock();
    }
  });
}

void Search::StopProgressTicker() {
  {
    std::lock_guard<std::mutex> lock(ticker_mutex_);
    ticker_stop_ = true;
  }
  ticker_cv_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void Search::Work() {
  StartProgressTicker();
  EnterPhase(SearchPhase::kListing);
  // Stop lets the listing finish its rows; only the program's closing cuts it short.
  FileListing listing = ListFiles(fs_, rows_, list_options_, &abort_, &files_listed_);
  std::optional<SearchResult> result;
  if (!cancelled_) {
    EnterPhase(SearchPhase::kSorting);
    SortBySize(listing.table);
    EnterPhase(SearchPhase::kComparing);
    not_checked_ = std::move(listing.not_checked);
    GroupBuilder groups(listing.table);
    Compare(listing.table, groups);
    if (!cancelled_) {
      result = std::move(groups.Result());
      result->listed_files = listing.table.FileCount();
      result->not_checked = std::move(not_checked_);
      result->cache_warning = cache_warning_;
    }
    not_checked_.clear();
  }
  StopProgressTicker();
  // The last word on progress: the counts of the complete result.
  if (result && callbacks_.progressed) Tell([this] { callbacks_.progressed(Progress()); });
  // Not running from here on, so that a caller told of the end may start the next search.
  phase_ = SearchPhase::kIdle;
  if (callbacks_.finished) Tell([&] { callbacks_.finished(std::move(result)); });
}

std::optional<GroupProgress> ShownGroupProgress(const ProgressValues& values) {
  if (values.last_group) return values.last_group;
  if (values.total == 0) return std::nullopt;
  const float percent = 100.0f * static_cast<float>(values.done) / static_cast<float>(values.total);
  return GroupProgress{values.done, values.total, percent, values.current_size};
}

ProgressValues Search::Progress() const {
  ProgressValues p;
  p.phase = phase_.load();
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

// ---- The compare phase ----

void Search::Compare(FileTable& table, GroupBuilder& groups) {
  pool_ = std::make_unique<ParallelFor>(helpers_);
  quick_reads_wait_ = false;
  same_bytes_serial_ = 0;
  for (unsigned w = 0; w < pool_->Workers(); ++w) {
    readers_.push_back(std::make_unique<CrcReader>(fs_, hash_key_));
    lock_step_readers_.push_back(std::make_unique<LockStepReader>(fs_, hash_key_));
    comparers_.push_back(std::make_unique<FileComparer>(fs_));
  }
  cache_warning_.clear();
  if (!cache_file_.empty()) {
    cache_ = HashCache::Open(cache_file_, HashKeyId(hash_key_), &cache_warning_);
  }
  folders_ = std::make_unique<FolderHandles>(fs_, table);
  SizeGroups walk(table);
  const std::int64_t total = walk.Total();
  total_to_check_ = total;
  {
    std::lock_guard<std::mutex> lock(progress_mutex_);
    bytes_total_ = walk.CandidateBytes();
  }
  // With a core to spare, the cache is asked about the files ahead of the walk; an empty one
  // has nothing to tell.
  if (cache_ && cache_->HadEntries() && pool_->Workers() > 1) {
    look_ahead_ = CacheLookAhead::Start(
        *cache_, table.Entries(), walk.Position(), walk.End(), [this](const FileEntry& e) {
          return CacheKeyOf(CacheKey{e.id, e.size, e.Modified(), e.changed_ns});
        });
  }
  std::size_t discarded_before = 0;
  auto take = [&](Batch& batch) {
    TakeQuickBatch(table, walk, batch);
    // What a candidate needs of its entry was copied when it was taken, and the cache's
    // look-ahead reads only entries ahead of this one: the entries behind go back, a few
    // megabytes at a time.
    if ((walk.Position() - discarded_before) * sizeof(FileEntry) >= kDiscardStep) {
      table.DiscardEntriesBefore(walk.Position());
      discarded_before = walk.Position();
    }
  };
  // Size groups in order, smallest first; Stop takes effect between groups.
  Batch taken, next;
  bool have_next = false;
  while ((have_next || !walk.Done()) && !cancelled_) {
    if (have_next) {
      std::swap(taken, next);
      have_next = false;
    } else {
      take(taken);
    }
    if (taken.done_before >= 0) done_count_ = taken.done_before;
    std::vector<PendingGroup>& batch = taken.groups;
    // The next batch is taken while the helpers read this one's files, instead of while they
    // wait; not beside a large group, whose files would then be held twice over.
    ReadQuickBatch(batch, [&] {
      if (!walk.Done() && taken.files <= kBatchFiles) {
        take(next);
        have_next = true;
      }
    });
    for (PendingGroup& g : batch) TakeQuickResults(g);
    ReadWholeFiles(batch);
    // Stop finishes the group in progress: the batch's first.
    for (std::size_t b = 0; b < batch.size() && (b == 0 || !cancelled_); ++b) {
      FinishSizeGroup(batch[b], total, groups);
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
}

void Search::TakeQuickBatch(FileTable& table, SizeGroups& walk, Batch& taken) {
  std::vector<PendingGroup>& batch = taken.groups;
  batch.clear();
  taken.done_before = -1;
  std::size_t to_read = 0, files = 0;
  std::int64_t bytes = 0;
  // Small groups are taken together, so that their reads keep every worker busy.
  while (!walk.Done() && to_read < kBatchReads && files < kBatchFiles && bytes < kBatchBytes) {
    const SizeRun run = walk.Next();
    const std::int64_t done = walk.Passed();
    // A lone file of its size cannot have a duplicate; its path is not even built.
    if (run.Count() < 2) {
      // Counted as soon as the batch is begun only when no group before it is to be finished.
      if (batch.empty()) taken.done_before = done;
      continue;
    }
    PendingGroup& g = batch.emplace_back();
    g.done = done;
    g.files = CandidatesOf(table, run);
    if (look_ahead_) {
      for (std::size_t i = 0; i < g.files.size(); ++i) {
        CacheLookAhead::Answer answer = look_ahead_->Take(run.begin + i);
        g.files[i].cached = answer.digests;
        g.files[i].stamp_cached = answer.stamp;
      }
    }
    PrepareSizeGroup(g);
    to_read += g.to_read.size();
    files += g.files.size();
    bytes += run.size * static_cast<std::int64_t>(g.files.size());
  }
  taken.done_after = walk.Passed();
  taken.files = files;
}

void Search::PrepareSizeGroup(PendingGroup& g) {
  MarkRepeats(g.files);
  for (std::size_t i = 0; i < g.files.size(); ++i) {
    CandidateFile& f = g.files[i];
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

void Search::TakeQuickResults(PendingGroup& g) {
  for (std::size_t j = 0; j < g.to_read.size(); ++j) {
    CandidateFile& f = g.files[g.to_read[j]];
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
      NoteNotChecked(f, quick.reason, quick.error);
    }
  }
  g.size = g.files.front().size;
  g.count = g.files.size();
  g.matches = QuickMatches(std::move(g.files));
  g.files.clear();
}

void Search::FinishSizeGroup(PendingGroup& g, std::int64_t total, GroupBuilder& groups) {
  done_count_ = g.done;
  percent_done_ = total > 0 ? static_cast<float>(g.done) * 100.0f / static_cast<float>(total) : 0;
  std::vector<CandidateFile> matches = std::move(g.matches);
  PublishGroupProgress(matches.empty() ? 0 : g.size);
  CheckCachedFiles(matches);
  if (matches.size() < 2) return;
  // Runs of candidates that agree in CRC and hash, in path order within a run.
  const std::vector<std::pair<std::size_t, std::size_t>> runs = SameChecksumRuns(matches);
  if (options_.ByteCompare) {
    const auto compare = [this](const std::vector<ComparePair>& pairs,
                                std::vector<CompareResult>& results) {
      ShareOut(*pool_, pairs.size(), pairs.front().model->size,
               [&](unsigned worker, std::size_t j) {
                 const ListedAs la = pairs[j].model->Listed(), lb = pairs[j].other->Listed();
                 results[j] = comparers_[worker]->Compare(pairs[j].model->path, &la,
                                                          pairs[j].other->path, &lb, &abort_);
               });
    };
    const auto report = [this](const CandidateFile& f, NotCheckedReason reason, int error) {
      NoteNotChecked(f, reason, error);
    };
    for (const auto& members : ByteSplit(matches, runs, compare, report, &abort_)) {
      if (members.size() >= 2) groups.Add(matches, members);
    }
  } else {
    for (const auto& [begin, end] : runs) {
      std::vector<std::size_t> members(end - begin);
      for (std::size_t k = 0; k < members.size(); ++k) members[k] = begin + k;
      groups.Add(matches, members);
    }
  }
}

std::uint32_t Search::Adjusted(const PathString& path, std::uint32_t crc) const {
  return seams_.adjust_crc ? seams_.adjust_crc(path, crc) : crc;
}

Hash128 Search::Adjusted(const PathString& path, Hash128 hash) const {
  return seams_.adjust_hash ? seams_.adjust_hash(path, hash) : hash;
}

void Search::NoteNotChecked(const CandidateFile& f, NotCheckedReason reason, int error) {
  // A file given up on because the program is closing was not found at fault.
  if (abort_) return;
  not_checked_.push_back({f.path, reason, error});
}

void Search::CheckCachedFiles(std::vector<CandidateFile>& files) {
  std::vector<CandidateFile> kept;
  kept.reserve(files.size());
  for (CandidateFile& f : files) {
    if (f.cached && f.links == 0) {
      platform::FileInfo now;
      int error = 0;
      if (!fs_.Stat(f.path, &now, &error)) {
        NoteNotChecked(
            f, error == ENOENT ? NotCheckedReason::kVanished : NotCheckedReason::kCannotOpen,
            error);
        continue;
      }
      if (!StillAsKeyed(now, {f.id, f.size, f.modified, f.changed_ns})) {
        NoteNotChecked(f, NotCheckedReason::kChangedSinceListed, 0);
        continue;
      }
      f.links = now.links;
    }
    kept.push_back(std::move(f));
  }
  files = std::move(kept);
}

// ---- Reading ----

void Search::ReadQuickBatch(std::vector<PendingGroup>& batch,
                            const std::function<void()>& take_next) {
  std::vector<QuickRead> files;
  for (const PendingGroup& g : batch) {
    for (std::size_t i : g.to_read) files.push_back({&g.files[i], folders_->At(g.files[i].folder)});
  }
  // The next batch is taken on this thread, so that what it allocates comes from the same
  // arena as the rest of the search's lists.
  std::vector<CrcResult> results = QuickChecksums(QuickPool(), readers_, files, &abort_, take_next);
  std::size_t from_disk = 0, at = 0;
  for (PendingGroup& g : batch) {
    g.quick.assign(std::make_move_iterator(results.begin() + static_cast<std::ptrdiff_t>(at)),
                   std::make_move_iterator(results.begin() +
                                           static_cast<std::ptrdiff_t>(at + g.to_read.size())));
    at += g.to_read.size();
    for (const CrcResult& r : g.quick) from_disk += r.from_disk;
  }
  if (!files.empty()) quick_reads_wait_ = from_disk * 8 >= files.size();
}

ParallelFor& Search::QuickPool() {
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

void Search::PublishGroupProgress(std::int64_t group_size) {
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

void Search::ReadWholeFiles(std::vector<PendingGroup>& batch) {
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
    WholeRead read;
  };
  std::vector<Unit> units;
  std::int64_t batch_bytes = 0;
  for (std::size_t b = 0; b < batch.size(); ++b) {
    const PendingGroup& g = batch[b];
    batch_bytes += g.size * static_cast<std::int64_t>(g.count);
    if (g.size <= 2 * kQuickBlock) continue;  // read whole by the quick pass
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
  std::vector<WholeRead*> reads;
  for (Unit& unit : units) {
    const PendingGroup& g = batch[unit.group];
    unit.read.size = g.size;
    unit.read.every_candidate = unit.complete;
    unit.read.files.reserve(unit.files.size());
    for (std::size_t k : unit.files) {
      const CandidateFile& f = g.matches[k];
      // Read whole what will be remembered, or a later search would read it again.
      const bool remembered = cache_ && CacheKeyOf(f);
      unit.read.files.push_back({f.path, f.Listed(), remembered, folders_->At(f.folder)});
    }
    reads.push_back(&unit.read);
  }
  WholeChecksums(*pool_, lock_step_readers_, reads, &abort_, &group_bytes_read_);

  std::vector<std::vector<const LockStepResult*>> result_of(batch.size());
  std::vector<std::vector<std::uint64_t>> same_bytes(batch.size());
  for (std::size_t b = 0; b < batch.size(); ++b) {
    result_of[b].assign(batch[b].matches.size(), nullptr);
    same_bytes[b].assign(batch[b].matches.size(), 0);
  }
  for (const Unit& unit : units) {
    // Contents are numbered within a unit, below its size: give every unit its own range.
    const std::uint64_t base = same_bytes_serial_ + 1;
    for (std::size_t i = 0; i < unit.read.results.size(); ++i) {
      const std::size_t k = unit.files[i];
      result_of[unit.group][k] = &unit.read.results[i];
      same_bytes[unit.group][k] = base + unit.read.results[i].content;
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
        NoteNotChecked(f, r->reason, r->error);
      } else {
        NoteNotChecked(f, NotCheckedReason::kReadError, ECANCELED);
      }
    }
    g.matches = std::move(kept);
  }
}

std::optional<CacheKey> Search::CacheKeyOf(const CandidateFile& f) const {
  return CacheKeyOf(CacheKey{f.id, f.size, f.modified, f.changed_ns});
}

std::optional<CacheKey> Search::CacheKeyOf(const CacheKey& key) const {
  if (key.changed_ns == kNoChangeTime) return std::nullopt;
  if (key.changed_ns > start_ns_ - cache_settle_time_.count()) return std::nullopt;
  // Nor on a file system whose change times mean nothing: such a file need not be read whole.
  if (cache_ && !cache_->Trusts(key)) return std::nullopt;
  return key;
}

}  // namespace twinsift::engine
