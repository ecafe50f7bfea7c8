/*
 * Runs one pass of a search spread over several hosts and writes its findings as JSON lines.
 * RunWorkerMode reads the list of wanted sizes or pairs, lists the files anew, and then either
 * counts files per size or narrows the listing to candidates. Candidates get a quick CRC, from the
 * cache or by reading, and in the hashes pass those whose size and CRC are wanted get a full
 * checksum too. Failures on the way are collected in one list and written near the end, before the
 * closing line that marks the output as complete.
 */
#include "cli/worker_modes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/crc_file.h"
#include "engine/hash_cache.h"
#include "engine/parallel_for.h"
#include "engine/report.h"
#include "engine/search.h"
#include "engine/stages.h"
#include "platform/file_system_id.h"
#include "platform/hash_key.h"
#include "platform/path_text.h"
#include "platform/system_folders.h"
#include "twinsift/version.h"

namespace twinsift::cli {

namespace {

using engine::PathString;

// Eight digits and the terminating null fill the buffer: 31 gives "0000001f". ParseCrc takes the
// same form, so a CRC printed by one pass can stand in the list of the next.
std::string Hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIx32, value);
  return text;
}

// What the list file of --emit-quick or --emit-hashes asks for.
struct Wanted {
  // Filled for pairs as well, so that CandidatesOf can choose by size before any CRC is known.
  std::set<std::int64_t> sizes;
  std::set<std::pair<std::int64_t, std::uint32_t>> pairs;  // --emit-hashes only
};

// Digits only, so no sign and no blanks. Eighteen digits are at most 999999999999999999, which
// fits in 64 signed bits, so the sum cannot overflow. *value is left alone on failure.
bool ParseNumber(const std::string& text, std::int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Exactly eight digits, leading zeros included, in either case. Each digit shifts the earlier ones
// up by four bits: "0000001f" ends as 1 << 4 | 15, which is 31.
bool ParseCrc(const std::string& text, std::uint32_t* value) {
  if (text.size() != 8) return false;
  std::uint32_t v = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(digit);
  }
  *value = v;
  return true;
}

// One size per line, or a size, a space and the quick CRC in 8 hex digits; blank lines are
// allowed. False with *error on anything else.
bool ReadWanted(const PathString& file, bool pairs, Wanted* wanted, std::string* error) {
  std::ifstream in{std::filesystem::path(file)};
  if (!in) {
    *error = "cannot read " + platform::PathText(file) + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  // Blank lines are counted too, so the number in the message is the one an editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    const std::size_t space = line.find(' ');
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    // With pairs, "4096 0000001f" gives size 4096 and CRC 31; a line without a space fails before
    // substr is reached. Without pairs the whole line must be a number, so the same line is
    // refused for its space.
    const bool ok = pairs
                        ? space != std::string::npos && ParseNumber(line.substr(0, space), &size) &&
                              ParseCrc(line.substr(space + 1), &crc)
                        : ParseNumber(line, &size);
    if (!ok) {
      *error = platform::PathText(file) + ":" + std::to_string(number) + ": not " +
               (pairs ? "a size and a quick CRC (8 hex digits)" : "a size in bytes") + ": \"" +
               line + "\"";
      return false;
    }
    wanted->sizes.insert(size);
    if (pairs) wanted->pairs.emplace(size, crc);
  }
  // getline stops in the same way at the end of the file and on a read error; only bad() tells
  // them apart. Without this test a list cut short would be taken for a complete one.
  if (in.bad()) {
    *error = "cannot read " + platform::PathText(file) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

engine::FileListing ListRows(const CliOptions& options,
                             const std::vector<engine::CriteriaRow>& rows) {
  engine::ListOptions list_options;
  list_options.include_hidden = options.run.IncludeHidden;
  list_options.protect_system = options.run.ProtectSystem;
  list_options.include_trash = options.run.IncludeTrash;
  list_options.system_folders = engine::Search::DefaultSystemFolders();
  list_options.trash_folders = platform::TrashFolders();
  return engine::ListFiles(platform::RealFileSystem(), rows, list_options);
}

// The listed files of the wanted sizes, in path order; a file listed under several names
// (a hard link, overlapping folders) is kept under its first name only, as the search does.
std::vector<engine::CandidateFile> CandidatesOf(const engine::FileListing& listing,
                                                const std::set<std::int64_t>& sizes,
                                                const std::optional<std::int64_t>& changed_since,
                                                std::vector<engine::NotChecked>* changed) {
  std::vector<engine::CandidateFile> all;
  const auto& entries = listing.table.Entries();
  for (const engine::FileEntry& e : entries) {
    if (e.size < 1) continue;
    // Tested before the size: a file changed since then may have had another size in an earlier
    // pass, so it is reported whatever its size is now. A file with no known change time cannot be
    // judged and goes on as a candidate.
    if (changed_since && e.changed_ns != engine::kNoChangeTime && e.changed_ns >= *changed_since) {
      changed->push_back({listing.table.Path(e), engine::NotCheckedReason::kChangedSinceListed, 0});
      continue;
    }
    if (!sizes.contains(e.size)) continue;
    all.push_back(engine::CandidateOf(listing.table, e));
  }
  engine::MarkRepeats(all);
  // Leaves the order as it was, so the first name of each file keeps its place.
  std::erase_if(all, [](const engine::CandidateFile& f) { return f.repeat; });
  return all;
}

// Writes lines to a stream it does not own and remembers the first failure: after it, Line writes
// nothing more. Callers need not test each line, but must ask Finish at the end.
class Writer {
 public:
  explicit Writer(std::FILE* out) : out_(out) {}
  void Line(const std::string& text) {
    ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), out_) == text.size() &&
          std::fputc('\n', out_) != EOF;
  }
  // The flush comes first so that it is done in any case; an error that shows only when buffered
  // bytes are written out is caught here.
  bool Finish() { return std::fflush(out_) == 0 && ok_; }

 private:
  std::FILE* out_;
  bool ok_ = true;
};

// The criteria the rows were read as, for the driver's report.
std::string CriteriaLine(const CliOptions& options, const engine::CriteriaRow& row) {
  // Gives a JSON value with its quotes, or a bare null for no limit, so the caller adds no quotes
  // of its own.
  auto date = [](const std::optional<engine::CivilDate>& d) -> std::string {
    if (!d) return "null";
    char text[16];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", d->year, d->month, d->day);
    return text;
  };
  // A limit that is unset or not above 0 means no limit: the minimum is then written as 0, the
  // maximum as null. A minimum of 1024 with no maximum gives "min_size": 1024, "max_size": null.
  return std::string("{\"type\": \"criteria\", \"program\": ") +
         engine::JsonString(std::string("twinsift-cli ") + build::kVersionText) +
         ", \"subfolders\": " + (row.sub_folders ? "true" : "false") +
         ", \"min_size\": " + std::to_string(row.min_size.value_or(0) > 0 ? *row.min_size : 0) +
         ", \"max_size\": " +
         (row.max_size.value_or(0) > 0 ? std::to_string(*row.max_size) : "null") +
         ", \"from\": " + date(row.from_date) + ", \"to\": " + date(row.to_date) +
         ", \"hidden\": " + (options.run.IncludeHidden ? "true" : "false") +
         ", \"protect_system\": " + (options.run.ProtectSystem ? "true" : "false") +
         ", \"mask\": " + engine::JsonString(row.mask) + "}";
}

std::string NotCheckedLine(const engine::NotChecked& item) {
  return "{\"type\": \"not_checked\", " +
         engine::JsonNameMember("path", platform::PathText(item.path)) +
         ", \"reason\": " + engine::JsonString(engine::ReasonText(item)) + "}";
}

// The quick CRC of a file and, once it has been read whole, its full CRC and hash; whole stays
// empty in the quick pass.
struct Checksums {
  std::uint32_t quick = 0;
  std::optional<std::pair<std::uint32_t, engine::Hash128>> whole;
};

// The crc32 and hash members are left out, not null, when there is no full checksum. An empty file
// system id becomes null. The caller keeps one ids object for all files of a run.
std::string FileLine(const engine::CandidateFile& c, std::uint64_t links, const Checksums& sums,
                     platform::FileSystemIds& ids) {
  const std::string fs = ids.IdOf(c.path, c.id.dev);
  std::string line = "{\"type\": \"file\", \"size\": " + std::to_string(c.size) +
                     ", \"quick\": \"" + Hex32(sums.quick) + "\"";
  if (sums.whole) {
    line += ", \"crc32\": \"" + Hex32(sums.whole->first) + "\", \"hash\": \"" +
            engine::HashHex(sums.whole->second) + "\"";
  }
  line += ", \"fs\": " + (fs.empty() ? std::string("null") : engine::JsonString(fs)) +
          ", \"inode\": " + std::to_string(c.id.ino) + ", \"links\": " + std::to_string(links) +
          ", \"mtime_s\": " + std::to_string(c.modified.seconds) +
          ", \"mtime_nsec\": " + std::to_string(c.modified.nanoseconds) + ", " +
          engine::JsonNameMember("path", platform::PathText(c.path)) + "}";
  return line;
}

// The quick checksums of the files, read side by side: they mostly wait on the disk when it
// is cold.
std::vector<engine::CrcResult> QuickChecksumsOf(
    const std::vector<const engine::CandidateFile*>& files, const platform::HashKey& key) {
  // A single file gains nothing from helpers, so none are started for it.
  engine::ParallelFor pool(files.size() > 1 ? engine::ParallelFor::DefaultWaitingHelpers() : 0);
  std::vector<std::unique_ptr<engine::CrcReader>> readers;
  // One reader for each worker of the pool, so that no two workers share one.
  for (unsigned w = 0; w < pool.Workers(); ++w) {
    readers.push_back(std::make_unique<engine::CrcReader>(platform::RealFileSystem(), key));
  }
  std::vector<engine::QuickRead> reads;
  // The reads follow the order of files; the caller matches results to files by their index.
  for (const engine::CandidateFile* f : files) reads.push_back({f, {}});
  return engine::QuickChecksums(pool, readers, reads);
}

// Each file read whole on its own: its twins, if any, are on other hosts.
std::vector<engine::WholeRead> WholeChecksumsOf(
    const std::vector<const engine::CandidateFile*>& files, const platform::HashKey& key) {
  engine::ParallelFor pool(files.size() > 1 ? engine::ParallelFor::DefaultHelpers() : 0);
  std::vector<std::unique_ptr<engine::LockStepReader>> readers;
  for (unsigned w = 0; w < pool.Workers(); ++w) {
    readers.push_back(std::make_unique<engine::LockStepReader>(platform::RealFileSystem(), key));
  }
  // Made at full size before pointers into it are taken: growing it in the loop below would move
  // the units and leave the pointers in reads dangling. Results come back in these units, in the
  // order of files.
  std::vector<engine::WholeRead> units(files.size());
  std::vector<engine::WholeRead*> reads;
  for (std::size_t i = 0; i < files.size(); ++i) {
    units[i].files.push_back({files[i]->path, files[i]->Listed(), true, {}});
    units[i].size = files[i]->size;
    reads.push_back(&units[i]);
  }
  engine::WholeChecksums(pool, readers, reads);
  return units;
}

// What earlier searches on this host remember of the files' quick CRCs. The quick CRC takes no
// key, but the entries are filed under the installation's: only a host that has both a key and
// a cache is asked, and neither is made here.
std::unique_ptr<engine::HashCache> OpenQuickCache(const CliOptions& options) {
  if (!TWINSIFT_HASH_CACHE || !options.use_cache) return nullptr;
  const PathString cache =
      options.cache_file.empty() ? engine::DefaultHashCacheFile() : options.cache_file;
  const PathString key_file = platform::DefaultHashKeyFile();
  std::error_code ec;
  // The error_code forms do not throw: a path that cannot be examined counts as missing. The key
  // file must be seen to exist before the call below, which would otherwise create one.
  if (cache.empty() || !std::filesystem::exists(cache, ec) ||
      !std::filesystem::exists(key_file, ec)) {
    return nullptr;
  }
  platform::HashKey key;
  std::string error;
  if (!platform::LoadOrCreateHashKey(key_file, &key, &error)) return nullptr;
  std::string warning;
  std::unique_ptr<engine::HashCache> opened =
      engine::HashCache::Open(cache, engine::HashKeyId(key), &warning);
  // Not fatal: without a cache the files are read instead, which costs only time.
  if (!opened) std::fprintf(stderr, "twinsift-cli: %s\n", warning.c_str());
  return opened;
}

// The quick CRC a cache entry holds for the file, as a read would give it, when the entry
// matches the listing and the file still does.
std::optional<engine::CrcResult> RememberedQuick(engine::HashCache& cache,
                                                 const engine::CandidateFile& c) {
  // Without a change time an edit that kept size and modification time would go unseen, so the
  // file is read.
  if (c.changed_ns == engine::kNoChangeTime) return std::nullopt;
  const engine::CacheKey key{c.id, c.size, c.modified, c.changed_ns};
  const std::optional<engine::CachedDigests> found = cache.Find(key);
  if (!found) return std::nullopt;
  engine::CrcResult result;
  int error = 0;
  // Never opened: the file must still be as listed, or it is read.
  if (!platform::RealFileSystem().Stat(c.path, &result.info, &error) ||
      !engine::StillAsKeyed(result.info, key)) {
    return std::nullopt;
  }
  // The hash stays empty, as a lookup yields only the quick CRC; RunWorkerMode goes by that when
  // it decides what to read whole.
  result.ok = true;
  result.crc = found->quick_crc;
  return result;
}

}  // namespace

int RunWorkerMode(const CliOptions& options, const std::vector<engine::CriteriaRow>& rows,
                  std::FILE* out) {
  Wanted wanted;
  std::string error;
  const bool pairs = options.worker_mode == WorkerMode::kHashes;
  // The sizes pass takes no list. A bad list ends the run before a byte is written to out.
  if (options.worker_mode != WorkerMode::kSizes &&
      !ReadWanted(options.worker_list, pairs, &wanted, &error)) {
    std::fprintf(stderr, "twinsift-cli: %s\n", error.c_str());
    return 2;
  }
  // Before the listing, so that a file changed while it is listed counts as changed.
  const std::int64_t listed_at = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
  const engine::FileListing listing = ListRows(options, rows);
  std::vector<engine::NotChecked> not_checked = listing.not_checked;
  Writer writer(out);
  std::int64_t files = 0;

  if (options.worker_mode == WorkerMode::kSizes) {
    // Needs at least one row; the criteria of the first stand for the run.
    writer.Line(CriteriaLine(options, rows.front()));
    writer.Line("{\"type\": \"listed_at\", \"ns\": " + std::to_string(listed_at) + "}");
    // Each file once, however many names it was listed under.
    std::vector<std::pair<platform::FileId, std::int64_t>> ids;
    for (const engine::FileEntry& e : listing.table.Entries()) {
      if (e.size >= 1) ids.emplace_back(e.id, e.size);
    }
    // Sorting brings the names of one file next to each other, so comparing with the entry before
    // is enough to count it once. Ids A, A, B, all of size 10, give counts[10] = 2.
    std::sort(ids.begin(), ids.end());
    std::map<std::int64_t, std::int64_t> counts;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i == 0 || ids[i].first != ids[i - 1].first) ++counts[ids[i].second];
    }
    for (const auto& [size, count] : counts) {
      writer.Line("{\"type\": \"size\", \"size\": " + std::to_string(size) +
                  ", \"count\": " + std::to_string(count) + "}");
      files += count;
    }
  } else {
    platform::FileSystemIds ids;
    std::vector<engine::NotChecked> changed;
    const std::vector<engine::CandidateFile> candidates =
        CandidatesOf(listing, wanted.sizes, options.changed_since_ns, &changed);
    std::sort(
        changed.begin(), changed.end(),
        [](const engine::NotChecked& a, const engine::NotChecked& b) { return a.path < b.path; });
    not_checked.insert(not_checked.end(), changed.begin(), changed.end());
    // The same key serves the quick and the whole reads, so the hash of a short file, made in the
    // first, is of the same kind as that of a long one, made in the second.
    const platform::HashKey key = options.seed.value_or(platform::HashKey{});
    std::vector<engine::CrcResult> quick(candidates.size());
    std::vector<const engine::CandidateFile*> to_read;
    std::vector<std::size_t> to_read_of;  // the index in candidates
    {
      // Open only for the lookups: the block ends, and the cache with it, before the reading
      // starts.
      std::unique_ptr<engine::HashCache> cache = OpenQuickCache(options);
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        // A short file's hash under the seed needs its bytes: the quick read is the whole read.
        const bool short_file = candidates[i].size <= 2 * engine::kQuickBlock;
        std::optional<engine::CrcResult> remembered;
        // A remembered result has no hash, so a short file taken from the cache would have to go
        // through the whole pass for it. In the quick pass no hash is needed and short files may
        // be remembered too.
        if (cache && !(pairs && short_file)) remembered = RememberedQuick(*cache, candidates[i]);
        if (remembered) {
          quick[i] = *remembered;
        } else {
          // Points into candidates, which must not grow or be reordered from here on.
          to_read.push_back(&candidates[i]);
          to_read_of.push_back(i);
        }
      }
    }
    std::vector<engine::CrcResult> read = QuickChecksumsOf(to_read, key);
    // With three candidates of which the second was remembered, to_read_of is {0, 2} and read[1]
    // goes to quick[2]. Afterwards quick has a result for each candidate, whichever way it was
    // found.
    for (std::size_t j = 0; j < to_read.size(); ++j) quick[to_read_of[j]] = std::move(read[j]);
    std::vector<const engine::CandidateFile*> whole;
    std::vector<std::size_t> whole_of;  // the index in candidates
    std::vector<Checksums> sums(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (!quick[i].ok) {
        not_checked.push_back({candidates[i].path, quick[i].reason, quick[i].error});
        continue;
      }
      sums[i].quick = quick[i].crc;
      if (!pairs) {
        writer.Line(FileLine(candidates[i], quick[i].info.links, sums[i], ids));
        // In the hashes pass a file whose pair is not wanted is dropped without a line: it was
        // checked and is no match, so it does not belong in not_checked.
        ++files;
      } else if (wanted.pairs.contains({candidates[i].size, quick[i].crc})) {
        if (quick[i].hash) {
          // A short file was read whole by the quick pass.
          sums[i].whole.emplace(quick[i].crc, *quick[i].hash);
          writer.Line(FileLine(candidates[i], quick[i].info.links, sums[i], ids));
          ++files;
        } else {
          whole.push_back(&candidates[i]);
          whole_of.push_back(i);
        }
      }
    }
    const std::vector<engine::WholeRead> full = WholeChecksumsOf(whole, key);
    for (std::size_t j = 0; j < whole.size(); ++j) {
      const std::size_t i = whole_of[j];
      // No result at all means the read was not carried out. It is reported as cancelled, so the
      // file does not vanish from the output.
      if (full[j].results.empty()) {
        not_checked.push_back({whole[j]->path, engine::NotCheckedReason::kReadError, ECANCELED});
        continue;
      }
      const engine::LockStepResult& r = full[j].results.front();
      if (!r.ok) {
        not_checked.push_back({whole[j]->path, r.reason, r.error});
        continue;
      }
      sums[i].whole.emplace(r.crc, r.hash);
      // The link count is the one seen with the quick CRC, and sums[i] still holds that CRC, so
      // the line carries both checksums.
      writer.Line(FileLine(*whole[j], quick[i].info.links, sums[i], ids));
      ++files;
    }
  }
  // Goes to stderr for people and to the output for the driver. What the listing could not check
  // comes first, then the changed files by path, then failed reads.
  for (const engine::NotChecked& item : not_checked) {
    std::fprintf(stderr, "twinsift-cli: %s: %s\n", platform::PathText(item.path).c_str(),
                 engine::ReasonText(item).c_str());
    writer.Line(NotCheckedLine(item));
  }
  // The driver takes an output without this last line for one cut short.
  writer.Line("{\"type\": \"end\", \"files\": " + std::to_string(files) +
              ", \"not_checked\": " + std::to_string(not_checked.size()) + "}");
  // The first place where a failed write shows: the lines before it were not tested one by one.
  if (!writer.Finish()) {
    std::fprintf(stderr, "twinsift-cli: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return not_checked.empty() ? 0 : 1;
}

}  // namespace twinsift::cli
