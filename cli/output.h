// The groups of a run as text, CSV or JSON.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "engine/search_run.h"

namespace twinsift::cli {

// A path for JSON: quotes, backslashes and control characters escaped; a byte that is not
// valid UTF-8 as \udcNN, so the original bytes can be recovered.
std::string JsonString(std::string_view bytes);
// A path for CSV: always quoted; a backslash as \\ and a byte that is not valid UTF-8 as \xNN.
std::string CsvField(std::string_view bytes);

// False when a write failed (errno tells why); the caller must still flush and close out.
bool WriteRecords(std::FILE* out, const std::vector<engine::DuplicateFile>& records,
                  OutputFormat format);

// One record per file acted on, or planned in a dry run: text "ACTION<TAB>PATH<TAB>KEPT" for
// files done only; CSV and JSON every file with whether it was done and why not.
bool WriteActions(std::FILE* out, const fileops::ActionReport& report, OutputFormat format);

}  // namespace twinsift::cli
