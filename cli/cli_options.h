// The command line of twinsift-cli, turned into the criteria rows and options of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/report.h"
#include "engine/scan_limits.h"
#include "engine/search.h"
#include "fileops/actions.h"
#include "fs/size_text.h"

namespace twinsift::cli {

using OutputFormat = engine::ReportFormat;

// The passes a search spread over several hosts runs on each host (see worker_modes.h).
enum class WorkerMode { kNone, kSizes, kQuick, kHashes };

struct CliOptions {
  std::vector<engine::PathString> folders;
  bool subfolders = true;
  std::optional<std::int64_t> min_size;  // bytes
  std::optional<std::int64_t> max_size;
  std::optional<engine::CivilDate> from_date;
  std::optional<engine::CivilDate> to_date;
  engine::RunOptions run;
  // Checksums remembered between searches, in cache_file or, when it is empty, the default file.
  bool use_cache = TWINSIFT_HASH_CACHE != 0;
  engine::PathString cache_file;
  std::string mask = "*.*";
  OutputFormat format = OutputFormat::kText;
  // Written whole through a temporary file beside it; empty: standard output.
  engine::PathString output;
  bool quiet = false;
  // Searched like the folders, but their files are never acted on.
  std::vector<engine::PathString> references;
  std::optional<fileops::KeepRule> keep;
  std::optional<fileops::ActionKind> action;
  engine::PathString move_to;
  bool dry_run = false;
  bool yes = false;
  WorkerMode worker_mode = WorkerMode::kNone;
  engine::PathString worker_list;  // the sizes, or pairs, the pass is asked about
  // The content hash's key for this search alone, chosen by the driver and shared by all hosts.
  std::optional<platform::HashKey> seed;
  // With --emit-quick: the size pass's "listed_at". A file changed since then may have left or
  // joined the sizes asked about, so it is named instead of read.
  std::optional<std::int64_t> changed_since_ns;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

ParseResult ParseCommandLine(const std::vector<std::string>& args, CliOptions* options,
                             std::string* error);
std::string UsageText();

// One criteria row per folder, then one per reference folder.
std::vector<engine::CriteriaRow> RowsFor(const CliOptions& options);

}  // namespace twinsift::cli
