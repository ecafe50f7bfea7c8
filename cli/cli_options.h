// The command line of twinsift-cli, turned into the criteria rows and options of a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_limits.h"
#include "engine/search_run.h"
#include "fileops/actions.h"

namespace twinsift::cli {

enum class OutputFormat { kText, kCsv, kJson };

struct CliOptions {
  std::vector<engine::PathString> folders;
  bool subfolders = true;
  std::string min_size = std::string(engine::kNoLimit);  // row texts, e.g. "100KB"
  std::string max_size = std::string(engine::kNoLimit);
  std::string from_date;  // YYYY-MM-DD or empty
  std::string to_date;
  engine::RunOptions run;
  std::string mask = "*.*";
  OutputFormat format = OutputFormat::kText;
  bool quiet = false;
  // Searched like the folders, but their files are never acted on.
  std::vector<engine::PathString> references;
  std::optional<fileops::KeepRule> keep;
  std::optional<fileops::ActionKind> action;
  engine::PathString move_to;
  bool dry_run = false;
  bool yes = false;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

ParseResult ParseCommandLine(const std::vector<std::string>& args, CliOptions* options,
                             std::string* error);
std::string UsageText();

// "YYYY-MM-DD" of a real calendar day.
std::optional<engine::CivilDate> ReadIsoDate(std::string_view text);

// One criteria row per folder, then one per reference folder, written as the criteria list
// writes them.
std::vector<engine::CriteriaRow> RowsFor(const CliOptions& options);

}  // namespace twinsift::cli
