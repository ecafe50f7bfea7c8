// The stages of a search, each over plain values: list the files, order them by size, take the
// files of each size, keep those that share a quick checksum, keep those that share the whole
// file's checksums, split those by their bytes, and number the groups. The search runs them in
// turn on its own thread; the cross-host passes run the first ones on their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/compare.h"
#include "engine/crc_file.h"
#include "engine/file_table.h"
#include "engine/hash_cache.h"
#include "engine/lockstep_read.h"
#include "engine/not_checked.h"
#include "engine/parallel_for.h"
#include "engine/scan_limits.h"
#include "engine/search_result.h"
#include "platform/file_system.h"

namespace twinsift::engine {

// ---- Listing ----

struct ListOptions {
  bool include_hidden = false;
  bool protect_system = true;
  bool include_trash = false;
  std::vector<PathString> system_folders;  // left out while protect_system
  std::vector<PathString> trash_folders;   // left out unless include_trash
};

struct FileListing {
  FileTable table;
  // Folders that could not be listed or were left out as protected, in the order met.
  std::vector<NotChecked> not_checked;
};

// Lists the rows in turn. abort, when set, ends the listing early (the program is closing);
// listed, when given, counts the files as they are listed.
FileListing ListFiles(platform::FileSystem& fs, const std::vector<CriteriaRow>& rows,
                      const ListOptions& options, const std::atomic<bool>* abort = nullptr,
                      std::atomic<std::int64_t>* listed = nullptr);

// Orders the table's entries by size, smallest first.
void SortBySize(FileTable& table);

// ---- Size groups ----

// The entries of one size of a table ordered by size: [begin, end).
struct SizeRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::int64_t size = 0;
  std::size_t Count() const { return end - begin; }
};

// Walks a table ordered by size, one size at a time, over the sizes from 1 byte up.
class SizeGroups {
 public:
  explicit SizeGroups(const FileTable& table);

  bool Done() const { return next_ >= end_; }
  // The entries of the next size; a run of one entry is a file that cannot have a twin.
  SizeRun Next();
  // Entries of the walk, all of them and those passed so far.
  std::int64_t Total() const { return static_cast<std::int64_t>(end_ - begin_); }
  std::int64_t Passed() const { return static_cast<std::int64_t>(next_ - begin_); }
  std::size_t Position() const { return next_; }
  std::size_t End() const { return end_; }
  // Bytes of the files that share their size with another: the ones that may be read.
  std::int64_t CandidateBytes() const { return candidate_bytes_; }
  std::size_t CandidateFiles() const { return candidate_files_; }

 private:
  const FileTable& table_;
  std::size_t begin_ = 0, end_ = 0, next_ = 0;
  std::int64_t candidate_bytes_ = 0;
  std::size_t candidate_files_ = 0;
};

// One file of a size group, as it goes through the checksums.
struct CandidateFile {
  PathString path;
  std::uint32_t folder = 0;  // in the file table
  std::uint64_t name = 0;    // in the file table, as its entry has it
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
  Hash128 hash;                             // of the whole file, once it has been read whole
  std::int64_t changed_ns = kNoChangeTime;  // as listed
  std::uint32_t quick_crc = 0;              // as computed, for the checksum cache
  // What the checksum cache knew of the file; the file itself has not been opened when set.
  std::optional<CachedDigests> cached;
  bool stamp_cached = false;  // the entry is to be stamped as used today

  ListedAs Listed() const { return {size, modified, id}; }
};

// One listed file, with its path built.
CandidateFile CandidateOf(const FileTable& table, const FileEntry& entry);
// The files of the run, with their paths built, in table order.
std::vector<CandidateFile> CandidatesOf(const FileTable& table, SizeRun run);

// Orders the files by path and marks every later name of a file already named (the same path
// twice, a hard link, a folder reached through two rows) as a repeat, never to be read again.
// The first name is a reference file when any of its names is.
void MarkRepeats(std::vector<CandidateFile>& files);

// ---- Quick checksums ----

// The files that were read and share their quick CRC with another file that was, ordered by
// CRC and in path order within one CRC (files must come in path order).
std::vector<CandidateFile> QuickMatches(std::vector<CandidateFile> files);

// ---- Reading ----

// Runs body(worker, item) for every item, on the pool's helpers too when the work is worth
// waking them; first, when given, on this thread before it joins them.
void ShareOut(ParallelFor& pool, std::size_t count, std::int64_t bytes_each,
              const std::function<void(unsigned, std::size_t)>& body,
              const std::function<void()>& first = nullptr);

struct QuickRead {
  const CandidateFile* file = nullptr;
  FileAt at;  // where to open it from; by its whole path when not set
};

// The quick checksum of each file (and the hash of a file short enough to be read whole), each
// checked against its listing; one result per file, on the pool with one reader per worker.
// first as for ShareOut.
std::vector<CrcResult> QuickChecksums(ParallelFor& pool,
                                      const std::vector<std::unique_ptr<CrcReader>>& readers,
                                      const std::vector<QuickRead>& files,
                                      const std::atomic<bool>* abort = nullptr,
                                      const std::function<void()>& first = nullptr);

// Files of one size read side by side, to their ends or until they part.
struct WholeRead {
  std::vector<LockStepFile> files;
  std::int64_t size = 0;
  bool every_candidate = false;         // as for LockStepReader::Read
  std::vector<LockStepResult> results;  // one per file, once read
};

// Reads every unit on the pool, one lock-step reader per worker, in the order given.
void WholeChecksums(ParallelFor& pool, const std::vector<std::unique_ptr<LockStepReader>>& readers,
                    const std::vector<WholeRead*>& units, const std::atomic<bool>* abort = nullptr,
                    std::atomic<std::int64_t>* bytes_read = nullptr);

// ---- Whole checksums and bytes ----

// Orders the files by CRC, then hash (path order kept within equal values), and returns the runs
// [begin, end) of two files or more that agree in both.
std::vector<std::pair<std::size_t, std::size_t>> SameChecksumRuns(
    std::vector<CandidateFile>& files);

struct ComparePair {
  const CandidateFile* model = nullptr;
  const CandidateFile* other = nullptr;
};
// Compares the bytes of each pair, results[i] for pairs[i]; free to do them side by side.
using ComparePairs =
    std::function<void(const std::vector<ComparePair>& pairs, std::vector<CompareResult>& results)>;
using ReportNotChecked = std::function<void(const CandidateFile&, NotCheckedReason, int error)>;

// Splits each run of files that share size and checksums into classes of identical bytes, by
// their first file, each class in path order. A file that fails its comparison is reported and
// joins no class. abort, when set, ends the splitting between rounds.
std::vector<std::vector<std::size_t>> ByteSplit(
    const std::vector<CandidateFile>& files,
    const std::vector<std::pair<std::size_t, std::size_t>>& runs, const ComparePairs& compare,
    const ReportNotChecked& report, const std::atomic<bool>* abort = nullptr);

// ---- Groups ----

// Numbers the groups as they come and keeps their counts.
class GroupBuilder {
 public:
  GroupBuilder() = default;
  // The files come from table: the result points into its folders and names, and takes them
  // over when it is handed out.
  explicit GroupBuilder(FileTable& table) : table_(&table) {}
  // One group: the members of files, in the order given.
  void Add(const std::vector<CandidateFile>& files, const std::vector<std::size_t>& members);
  SearchResult& Result();

 private:
  FileTable* table_ = nullptr;
  SearchResult result_;
};

}  // namespace twinsift::engine
