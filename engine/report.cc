/*
 * Turns a search's result into text and hands it to the caller's sink in pieces. WriteReport picks
 * one of three writers by format; each walks the records by index, appends to the one buffer that
 * Output owns, and offers it to Flush after each entry, with a last forced Flush for the rest. A
 * refusal by the sink ends the writer at once and comes back to the caller as false. Group borders
 * are found by comparing a record's group with its neighbour's, so the files of a group must stand
 * next to each other.
 */
#include "engine/report.h"

#include <cstdio>
#include <ctime>

#include "fs/path_utils.h"
#include "platform/path_text.h"

namespace twinsift::engine {

namespace {

// A threshold, not a limit: Flush tests it between whole entries, so a piece may be longer than
// these 64 KiB.
constexpr std::size_t kChunk = std::size_t{1} << 16;

// Fills from the right, four bits a step, over a string of zeros: 0xAB with 4 digits gives "00ab".
// Bits above the asked digits are dropped, so digits must cover the width of the value.
std::string Hex(std::uint64_t value, int digits) {
  static const char kHex[] = "0123456789abcdef";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    out[static_cast<std::size_t>(i)] = kHex[value & 0xF];
  return out;
}

std::string Bool(bool value) {
  return value ? "true" : "false";
}

template <typename T>
std::string NumberOrNull(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "null";
}

// The quotes are part of the result, so that callers can put either a JSON string or a bare null
// after the colon.
std::string DateOrNull(const std::optional<CivilDate>& date) {
  if (!date) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02d\"", date->year, date->month, date->day);
  return buf;
}

// Nanoseconds since the epoch, or null past the ±292 years a 64-bit count holds.
std::string NanosecondsOrNull(platform::FileTime time) {
  std::int64_t ns;
  // Both steps are checked, since the sum can overflow where the product does not. 9,223,372,036
  // seconds still fit, one more gives null. Before the epoch the nanoseconds count forward: -1 s
  // and 500,000,000 ns make -500000000.
  if (__builtin_mul_overflow(time.seconds, std::int64_t{1'000'000'000}, &ns) ||
      __builtin_add_overflow(ns, std::int64_t{time.nanoseconds}, &ns))
    return "null";
  return std::to_string(ns);
}

std::string PathOf(const ResultFiles& records, std::size_t i) {
  return platform::PathText(records.Path(i));
}

bool GroupEnds(const ResultFiles& records, std::size_t i) {
  // The test for the last record comes first and keeps Group(i + 1) within the table.
  return i + 1 == records.size() || records.Group(i + 1) != records.Group(i);
}

// Group numbers start at 1: group 3 reads entry 2. Group 0 has to be turned away before the
// subtraction, and a number past the table gives nullptr, which the JSON writer turns into null.
const GroupDigest* DigestOf(const RunReport& report, std::int64_t group) {
  if (report.digests == nullptr || group < 1 ||
      static_cast<std::uint64_t>(group) > report.digests->size())
    return nullptr;
  return &(*report.digests)[static_cast<std::size_t>(group - 1)];
}

// One mask for the whole search when every folder has the same; otherwise each folder names
// its own.
bool OneMask(const RunReport& report) {
  // With no folders the loop never reaches front() and the answer is true, so a caller must test
  // for an empty list before it takes the first folder's mask.
  for (const CriteriaRow& row : report.folders)
    if (row.mask != report.folders.front().mask) return false;
  return true;
}

// Collects the report and hands it to the sink in large pieces.
class Output {
 public:
  explicit Output(const ReportSink& sink) : sink_(sink) {}
  std::string& Text() { return text_; }
  // The buffer is emptied but stays the same object, so the reference a writer took from Text()
  // holds for the whole run. The sink is never called with an empty piece.
  bool Flush(bool all) {
    if (!all && text_.size() < kChunk) return true;
    if (text_.empty()) return true;
    const bool ok = sink_(text_);
    text_.clear();
    return ok;
  }

 private:
  const ReportSink& sink_;
  std::string text_;
};

// A complete object with its opening brace first; WriteJsonLines relies on that when it cuts the
// first character off to put a type member in front.
std::string NotCheckedJson(const NotChecked& item) {
  return "{" + JsonNameMember("path", platform::PathText(item.path)) +
         ", \"reason\": " + JsonString(ReasonText(item)) + "}";
}

std::string SummaryJson(const RunReport& report, const ReportSummary& s) {
  const std::size_t not_checked = report.not_checked ? report.not_checked->size() : 0;
  return "{\"groups\": " + std::to_string(s.groups) + ", \"files\": " + std::to_string(s.files) +
         ", \"extra_files\": " + std::to_string(s.extra_files) +
         ", \"extra_bytes\": " + std::to_string(s.extra_bytes) +
         ", \"not_checked\": " + std::to_string(not_checked) + "}";
}

bool WriteJson(const RunReport& report, Output& out) {
  const ResultFiles& records = *report.records;
  std::string& text = out.Text();
  text += "{\"format\": 1, \"program\": " + JsonString(report.program) +
          ", \"created\": " + JsonString(IsoLocalTime(report.created)) + ",\n\"folders\": [";
  const bool one_mask = OneMask(report);
  for (std::size_t i = 0; i < report.folders.size(); ++i) {
    const CriteriaRow& row = report.folders[i];
    // The separator goes before each entry instead of after it, because JSON allows no comma after
    // the last one.
    text += i == 0 ? "\n" : ",\n";
    text += "{" + JsonNameMember("path", platform::PathText(row.folder.native())) +
            ", \"subfolders\": " + Bool(row.sub_folders) +
            // No limit is written as the window and the search read it: 0 below, null above.
            ", \"min_size\": " + std::to_string(row.min_size.value_or(0) > 0 ? *row.min_size : 0) +
            ", \"max_size\": " +
            (row.max_size.value_or(0) > 0 ? std::to_string(*row.max_size) : "null") +
            ", \"from\": " + DateOrNull(row.from_date) + ", \"to\": " + DateOrNull(row.to_date) +
            ", \"reference\": " + Bool(row.reference);
    if (!one_mask) text += ", \"mask\": " + JsonString(row.mask);
    text += "}";
  }
  text += report.folders.empty() ? "],\n" : "\n],\n";
  // The common mask is null when the folders differ, as each then carries its own, and also when
  // there is no folder to take it from.
  text += "\"options\": {\"hidden\": " + Bool(report.options.IncludeHidden) +
          ", \"protect_system\": " + Bool(report.options.ProtectSystem) +
          ", \"byte_compare\": " + Bool(report.options.ByteCompare) + ", \"mask\": " +
          (one_mask && !report.folders.empty() ? JsonString(report.folders.front().mask)
                                               : std::string("null")) +
          "},\n\"groups\": [";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::int64_t group = records.Group(i);
    // The first record of a group opens the group's object and its files array; the record for
    // which GroupEnds holds closes both. Size and digest are written once, from that first record.
    if (i == 0 || records.Group(i - 1) != group) {
      const GroupDigest* digest = DigestOf(report, group);
      text += i == 0 ? "\n" : ",\n";
      text += "{\"group\": " + std::to_string(group) +
              ", \"size\": " + std::to_string(records.Size(i)) +
              ", \"crc32\": " + (digest ? "\"" + Hex(digest->crc, 8) + "\"" : "null") +
              ", \"hash\": " + (digest ? "\"" + HashHex(digest->hash) + "\"" : "null") +
              ", \"files\": [\n";
    } else {
      text += ",\n";
    }
    const platform::FileTime modified = records.Modified(i);
    text += " {" + JsonNameMember("path", PathOf(records, i)) +
            ", \"modified\": " + JsonString(IsoLocalTime(modified.seconds)) +
            ", \"mtime_ns\": " + NanosecondsOrNull(modified) +
            ", \"inode\": " + std::to_string(records.Id(i).ino) +
            ", \"links\": " + std::to_string(records.Links(i)) + "}";
    if (GroupEnds(records, i)) text += "]}";
    if (!out.Flush(false)) return false;
  }
  text += records.empty() ? "],\n" : "\n],\n";
  text += "\"not_checked\": [";
  const std::size_t not_checked = report.not_checked ? report.not_checked->size() : 0;
  for (std::size_t i = 0; i < not_checked; ++i) {
    text += (i == 0 ? "\n" : ",\n") + NotCheckedJson((*report.not_checked)[i]);
    if (!out.Flush(false)) return false;
  }
  text += not_checked == 0 ? "],\n" : "\n],\n";
  text += "\"summary\": " + SummaryJson(report, SummaryOf(records)) + "}\n";
  return out.Flush(true);
}

bool WriteJsonLines(const RunReport& report, Output& out) {
  std::string& text = out.Text();
  const ResultFiles& records = *report.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    text += "{\"type\": \"file\", \"group\": " + std::to_string(records.Group(i)) +
            ", \"size\": " + std::to_string(records.Size(i)) + ", " +
            JsonNameMember("path", PathOf(records, i)) +
            ", \"modified\": " + JsonString(IsoLocalTime(records.Modified(i).seconds)) + "}\n";
    if (!out.Flush(false)) return false;
  }
  if (report.not_checked) {
    for (const NotChecked& item : *report.not_checked) {
      // substr(1) drops the object's own brace, so its members follow the type in a single object:
      // {"type": "not_checked", "path": ...}.
      text += "{\"type\": \"not_checked\", " + NotCheckedJson(item).substr(1) + "\n";
      if (!out.Flush(false)) return false;
    }
  }
  const std::string summary = SummaryJson(report, SummaryOf(*report.records));
  text += "{\"type\": \"summary\", " + summary.substr(1) + "\n";
  return out.Flush(true);
}

bool WriteLines(const RunReport& report, ReportFormat format, Output& out) {
  const ResultFiles& records = *report.records;
  std::string& text = out.Text();
  // The header is written even for an empty result, so a reader always finds the columns.
  if (format == ReportFormat::kCsv) text += "group,size,modified,path\r\n";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const bool ends = GroupEnds(records, i);
    switch (format) {
      case ReportFormat::kText:
        text += std::to_string(records.Group(i)) + '\t' + std::to_string(records.Size(i)) + '\t' +
                fs::LocalTimeText(records.Modified(i)) + '\t' + PathOf(records, i) + '\n';
        if (ends) text += '\n';
        break;
      case ReportFormat::kCsv:
        text += std::to_string(records.Group(i)) + ',' + std::to_string(records.Size(i)) + ',' +
                fs::LocalTimeText(records.Modified(i)) + ',' + CsvField(PathOf(records, i)) +
                "\r\n";
        break;
      default:  // kNullSeparated
        text += PathOf(records, i);
        text.push_back('\0');
        // An empty entry parts two groups, with none after the last: groups {a, b} and {c} give a,
        // NUL, b, NUL, NUL, c, NUL.
        if (ends && i + 1 < records.size()) text.push_back('\0');
        break;
    }
    if (!out.Flush(false)) return false;
  }
  return out.Flush(true);
}

}  // namespace

bool WriteReport(const RunReport& report, ReportFormat format, const ReportSink& sink) {
  static const ResultFiles kNoRecords;
  // The copy lets a null records pointer be replaced by an empty table, which the writers can then
  // read without a test. The tables themselves are only pointed to, not copied.
  RunReport whole = report;
  if (whole.records == nullptr) whole.records = &kNoRecords;
  Output out(sink);
  switch (format) {
    case ReportFormat::kJson:
      return WriteJson(whole, out);
    case ReportFormat::kJsonLines:
      return WriteJsonLines(whole, out);
    default:
      return WriteLines(whole, format, out);
  }
}

// The first record of each run of equal group numbers counts as the kept file, the others as
// extra. Three files of 10 bytes and two of 5 give 2 groups, 5 files, 3 extra files and 25 extra
// bytes.
ReportSummary SummaryOf(const ResultFiles& records) {
  ReportSummary s;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ++s.files;
    if (i == 0 || records.Group(i - 1) != records.Group(i)) {
      ++s.groups;
    } else {
      ++s.extra_files;
      s.extra_bytes += records.Size(i);
    }
  }
  return s;
}

std::string CsvField(std::string_view bytes) {
  if (bytes.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(bytes);
  std::string out = "\"";
  for (char c : bytes) {
    // A quote is written twice inside the quoted field: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string IsoLocalTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  struct tm local;
  if (!fs::LocalFieldsOf(t, &local)) return "?";
#ifdef _WIN32
  // Reading the local fields as if they were UTC gives a count that is off by just the zone's
  // offset: at UTC+1 it is 3600 more than t. The copy keeps the fields printed below out of that
  // conversion's reach.
  struct tm as_utc = local;
  const long offset = static_cast<long>(fs::SecondsOfUtcFields(&as_utc) - t);
#else
  const long offset = local.tm_gmtoff;
#endif
  // The sign is printed apart from the digits. Half an hour west is -1800 seconds, whose hour part
  // is 0 and would lose the minus; this way it prints as -00:30.
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return buf;
}

std::string HashHex(const Hash128& hash) {
  // Each half is padded to 16 digits, so zeros at the head of the low half are kept and the length
  // stays 32.
  return Hex(hash.high, 16) + Hex(hash.low, 16);
}

}  // namespace twinsift::engine
