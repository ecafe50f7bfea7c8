#include "engine/stages.h"

#include <algorithm>
#include <map>

#include "engine/scanner.h"
#include "fs/path_utils.h"
#include "platform/file_operations.h"

namespace twinsift::engine {

FileListing ListFiles(platform::FileSystem& fs, const std::vector<CriteriaRow>& rows,
                      const ListOptions& options, const std::atomic<bool>* abort,
                      std::atomic<std::int64_t>* listed) {
  FileListing listing;
  ScanOptions scan_options{options.include_hidden, options.protect_system};
  scan_options.IncludeTrash = options.include_trash;
  Scanner scanner(fs, listing.table, scan_options, options.system_folders, abort, listed);
  scanner.SetTrashFolders(options.trash_folders);
  // A fault in a folder is one of the scanner's failures, named with its reason; nothing here
  // throws for the disk's sake, so there is nothing to swallow.
  for (const CriteriaRow& row : rows) {
    scanner.SetReference(row.reference);
    const ScanLimits limits = LimitsOf(row);
    if (row.sub_folders) {
      scanner.ScanFolderTree(row.folder.native(), limits);
    } else {
      scanner.ScanFolder(row.folder.native(), limits);
    }
  }
  listing.not_checked = scanner.Failures();
  listing.table.Trim();
  return listing;
}

void SortBySize(FileTable& table) {
  auto& entries = table.Entries();
  std::sort(entries.begin(), entries.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.size < b.size; });
}

SizeGroups::SizeGroups(const FileTable& table) : table_(table) {
  const auto& entries = table.Entries();
  // Empty files have no content to tell them apart: they are never duplicates.
  auto first = std::lower_bound(entries.begin(), entries.end(), std::int64_t{1},
                                [](const FileEntry& e, std::int64_t v) { return e.size < v; });
  begin_ = next_ = static_cast<std::size_t>(first - entries.begin());
  end_ = entries.size();
  for (std::size_t i = begin_; i < end_;) {
    std::size_t j = i + 1;
    while (j < end_ && entries[j].size == entries[i].size) ++j;
    if (j - i >= 2) {
      candidate_bytes_ += entries[i].size * static_cast<std::int64_t>(j - i);
      candidate_files_ += j - i;
    }
    i = j;
  }
}

SizeRun SizeGroups::Next() {
  const auto& entries = table_.Entries();
  SizeRun run{next_, next_, entries[next_].size};
  while (run.end < end_ && entries[run.end].size == run.size) ++run.end;
  next_ = run.end;
  return run;
}

CandidateFile CandidateOf(const FileTable& table, const FileEntry& entry) {
  CandidateFile f;
  f.path = table.Path(entry);
  f.folder = entry.folder;
  f.name = entry.name;
  f.size = entry.size;
  f.id = entry.id;
  f.modified = entry.Modified();
  f.changed_ns = entry.changed_ns;
  f.reference = table.IsReference(entry);
  f.in_trash = table.InTrash(entry);
  return f;
}

std::vector<CandidateFile> CandidatesOf(const FileTable& table, SizeRun run) {
  std::vector<CandidateFile> files;
  files.reserve(run.Count());
  for (std::size_t i = run.begin; i < run.end; ++i) {
    files.push_back(CandidateOf(table, table.Entries()[i]));
  }
  return files;
}

void MarkRepeats(std::vector<CandidateFile>& files) {
  // std::string compares as unsigned bytes: ordinal, shorter prefix first.
  std::sort(files.begin(), files.end(),
            [](const CandidateFile& a, const CandidateFile& b) { return a.path < b.path; });
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&files](std::size_t a, std::size_t b) {
    const CandidateFile &x = files[a], &y = files[b];
    return x.id != y.id ? x.id < y.id : a < b;
  });
  std::size_t first = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    CandidateFile& entry = files[order[i]];
    if (entry.id == files[order[first]].id) {
      files[order[first]].reference |= entry.reference;
      entry.repeat = true;
    } else {
      first = i;
    }
  }
}

std::vector<CandidateFile> QuickMatches(std::vector<CandidateFile> files) {
  // Stable, so files of one value stay in path order and a group lists them that way.
  std::stable_sort(files.begin(), files.end(),
                   [](const CandidateFile& a, const CandidateFile& b) { return a.crc < b.crc; });
  std::vector<CandidateFile> matches;
  const std::size_t n = files.size();
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    std::size_t read = 0;
    while (j < n && files[j].crc == files[i].crc) read += files[j++].read;
    // Only entries that were read can share a value.
    if (read >= 2) {
      for (std::size_t k = i; k < j; ++k) {
        if (files[k].read) matches.push_back(std::move(files[k]));
      }
    }
    i = j;
  }
  return matches;
}

void ShareOut(ParallelFor& pool, std::size_t count, std::int64_t bytes_each,
              const std::function<void(unsigned, std::size_t)>& body,
              const std::function<void()>& first) {
  // Waking the helpers costs some microseconds: not worth it for a pair of small files.
  constexpr std::int64_t kWorthSharing = 256 * 1024;
  const std::size_t tasks = count + (first ? 1 : 0);
  if (tasks >= 8 || (tasks >= 2 && bytes_each >= kWorthSharing)) {
    pool.Run(count, body, first);
  } else {
    if (first) first();
    for (std::size_t i = 0; i < count; ++i) body(0, i);
  }
}

std::vector<CrcResult> QuickChecksums(ParallelFor& pool,
                                      const std::vector<std::unique_ptr<CrcReader>>& readers,
                                      const std::vector<QuickRead>& files,
                                      const std::atomic<bool>* abort,
                                      const std::function<void()>& first) {
  std::vector<CrcResult> results(files.size());
  std::int64_t bytes_each = 0;
  for (const QuickRead& f : files) {
    bytes_each = std::max(bytes_each, std::min<std::int64_t>(f.file->size, 2 * kQuickBlock));
  }
  ShareOut(
      pool, files.size(), bytes_each,
      [&](unsigned worker, std::size_t i) {
        if (abort != nullptr && *abort) return;
        const ListedAs listed = files[i].file->Listed();
        results[i] = readers[worker]->QuickCrc(files[i].file->path, &listed, files[i].at,
                                               TimeOfKey(files[i].file->changed_ns));
      },
      first);
  return results;
}

void WholeChecksums(ParallelFor& pool, const std::vector<std::unique_ptr<LockStepReader>>& readers,
                    const std::vector<WholeRead*>& units, const std::atomic<bool>* abort,
                    std::atomic<std::int64_t>* bytes_read) {
  std::int64_t largest_size = 0;
  for (const WholeRead* unit : units) largest_size = std::max(largest_size, unit->size);
  ShareOut(pool, units.size(), largest_size, [&](unsigned worker, std::size_t u) {
    if (abort != nullptr && *abort) return;
    WholeRead& unit = *units[u];
    unit.results =
        readers[worker]->Read(unit.files, unit.size, abort, bytes_read, unit.every_candidate);
  });
}

std::vector<std::pair<std::size_t, std::size_t>> SameChecksumRuns(
    std::vector<CandidateFile>& files) {
  std::stable_sort(files.begin(), files.end(), [](const CandidateFile& a, const CandidateFile& b) {
    return a.crc != b.crc ? a.crc < b.crc : a.hash < b.hash;
  });
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  const std::size_t n = files.size();
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && files[j].crc == files[i].crc && files[j].hash == files[i].hash) ++j;
    if (j - i >= 2) runs.emplace_back(i, j);
    i = j;
  }
  return runs;
}

std::vector<std::vector<std::size_t>> ByteSplit(
    const std::vector<CandidateFile>& files,
    const std::vector<std::pair<std::size_t, std::size_t>>& runs, const ComparePairs& compare,
    const ReportNotChecked& report, const std::atomic<bool>* abort) {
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
  std::vector<ComparePair> to_compare;
  std::vector<std::size_t> compared;  // the pair of each to_compare
  std::vector<CompareResult> answers;
  std::map<std::uint64_t, std::size_t> first_of_content;
  auto compare_listed = [&](const std::vector<std::size_t>& which) {
    to_compare.clear();
    for (std::size_t k : which)
      to_compare.push_back({&files[pairs[k].model], &files[pairs[k].other]});
    answers.assign(to_compare.size(), {});
    if (!to_compare.empty()) compare(to_compare, answers);
    for (std::size_t i = 0; i < which.size(); ++i) results[which[i]] = answers[i];
  };
  for (;;) {
    pairs.clear();
    for (std::size_t r = 0; r < work.size(); ++r) {
      const auto& unplaced = work[r].unplaced;
      first_of_content.clear();
      for (std::size_t k = 1; k < unplaced.size(); ++k) {
        Pair pair{r, unplaced[0], unplaced[k]};
        const std::uint64_t content = files[pair.other].same_bytes;
        if (content != 0 && content != files[pair.model].same_bytes) {
          const auto [at, first] = first_of_content.emplace(content, pairs.size());
          if (!first) pair.follows = at->second;
        }
        pairs.push_back(pair);
      }
      // A file left alone has differed from every model: it has no twin here.
      if (unplaced.size() == 1) work[r].unplaced.clear();
    }
    if (pairs.empty() || (abort != nullptr && *abort)) break;
    results.assign(pairs.size(), {});
    compared.clear();
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      if (pairs[k].follows != kNone) continue;
      const CandidateFile& a = files[pairs[k].model];
      const CandidateFile& b = files[pairs[k].other];
      // Read side by side and found equal already, each as listed.
      if (a.same_bytes != 0 && a.same_bytes == b.same_bytes) {
        results[k] = {CompareOutcome::kEqual, {}, 0};
      } else {
        compared.push_back(k);
      }
    }
    compare_listed(compared);
    compared.clear();
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      if (pairs[k].follows == kNone) continue;
      results[k] = results[pairs[k].follows];
      // The file it followed failed: its own answer is needed, or it would form a class of its
      // own apart from the model's.
      if (results[k].outcome == CompareOutcome::kSecondFailed) compared.push_back(k);
    }
    compare_listed(compared);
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
        const CandidateFile& other = files[pairs[k].other];
        switch (results[k].outcome) {
          case CompareOutcome::kSecondFailed:
            report(other, results[k].reason, results[k].error);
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
        report(files[model], model_failure->reason, model_failure->error);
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

void GroupBuilder::Add(const std::vector<CandidateFile>& files,
                       const std::vector<std::size_t>& members) {
  SearchResult& r = result_;
  ++r.group_count;
  // Members agree in both values: a group forms only from a run that shares them, and byte
  // comparison only splits such a run further.
  r.digests.push_back({files[members.front()].crc, files[members.front()].hash});
  bool first = true;
  for (std::size_t k : members) {
    const CandidateFile& f = files[k];
    ++r.duplicate_files;
    r.duplicate_bytes += f.size;
    if (!first) {
      ++r.extra_files;
      r.extra_bytes += f.size;
    }
    first = false;
    if (table_ != nullptr) {
      r.files.AppendListed(r.group_count, f.folder, f.name, f.size, f.id, f.modified,
                           TimeOfKey(f.changed_ns), f.links, f.reference, f.in_trash);
      continue;
    }
    DuplicateFile file;
    file.group = r.group_count;
    file.name = platform::NameOf(f.path);
    file.folder = fs::FolderWithDelimiterOf(f.path);
    file.size = f.size;
    file.modified = f.modified;
    file.changed = TimeOfKey(f.changed_ns);
    file.id = f.id;
    file.links = f.links;
    file.reference = f.reference;
    file.in_trash = f.in_trash;
    r.files.push_back(file);
  }
}

SearchResult& GroupBuilder::Result() {
  if (table_ != nullptr) {
    result_.files.TakeOver(*table_);
    table_ = nullptr;
  }
  return result_;
}

}  // namespace twinsift::engine
