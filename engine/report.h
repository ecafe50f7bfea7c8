// A search's result as a report a person or a program reads: tab-separated text, CSV
// (RFC 4180), one JSON object, JSON lines, or bare paths ended by NUL.
//
// Names are bytes and need not be UTF-8. Text, CSV and the NUL list write them as they are;
// JSON writes U+FFFD for each byte that is not valid UTF-8 and then adds the exact bytes in
// base64 beside the name ("path_b64"), so every JSON parser reads the file and nothing is lost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/not_checked.h"
#include "engine/scan_limits.h"
#include "engine/search.h"
#include "fs/json_text.h"

namespace twinsift::engine {

enum class ReportFormat { kText, kCsv, kJson, kJsonLines, kNullSeparated };

// Everything a report tells about one search. The pointed-to tables outlive the writing.
struct RunReport {
  std::string program;       // "twinsift-cli 2.65.0"
  std::int64_t created = 0;  // seconds since the epoch; written in local time
  std::vector<CriteriaRow> folders;
  RunOptions options;
  const ResultFiles* records = nullptr;  // in group order
  // Group n's at n - 1; a group past its end has none (written as null).
  const std::vector<GroupDigest>* digests = nullptr;
  const std::vector<NotChecked>* not_checked = nullptr;
};

// Takes the report in pieces. False stops the writing; errno tells why.
using ReportSink = std::function<bool(std::string_view)>;

// False when the sink refused a piece.
bool WriteReport(const RunReport& report, ReportFormat format, const ReportSink& sink);

// Counts of the records as they stand: every group keeps one file, the rest are extra.
struct ReportSummary {
  std::int64_t groups = 0;
  std::int64_t files = 0;
  std::int64_t extra_files = 0;
  std::int64_t extra_bytes = 0;
};
ReportSummary SummaryOf(const ResultFiles& records);

// The pieces, for the action reports of the command line. The JSON ones are the writer that the
// session files use too.
using fs::Base64;
using fs::JsonNameMember;
using fs::JsonString;
// RFC 4180: quoted when it holds a comma, a quote, CR or LF, with quotes doubled; otherwise
// as it is.
std::string CsvField(std::string_view bytes);
// "2026-01-02T03:04:05+01:00": local time, cut to whole seconds, with the offset of that moment.
std::string IsoLocalTime(std::int64_t seconds);
// The 32 lower-case hex digits of the hash, its high half first.
std::string HashHex(const Hash128& hash);

}  // namespace twinsift::engine
