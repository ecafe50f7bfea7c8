#include "cli/output.h"

#include "fs/path_utils.h"
#include "fs/utf8.h"

namespace twinsift::cli {

namespace {

void AppendHex(std::string* out, const char* prefix, unsigned value, int digits) {
  static const char kHex[] = "0123456789abcdef";
  out->append(prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out->push_back(kHex[(value >> shift) & 0xF]);
}

void AppendRecord(std::string* line, const engine::DuplicateFile& r, OutputFormat format) {
  const std::string path = r.Folder + r.FileName;
  const std::string modified = fs::FormatLocalTime(r.Modified);
  switch (format) {
    case OutputFormat::kText:
      *line += std::to_string(r.Group) + '\t' + std::to_string(r.Size) + '\t' + modified + '\t' +
               path + '\n';
      break;
    case OutputFormat::kCsv:
      *line += std::to_string(r.Group) + ',' + std::to_string(r.Size) + ',' + modified + ',' +
               CsvField(path) + "\r\n";
      break;
    case OutputFormat::kJson:
      *line += "{\"group\":" + std::to_string(r.Group) + ",\"size\":" + std::to_string(r.Size) +
               ",\"modified\":\"" + modified + "\",\"path\":" + JsonString(path) + "}";
      break;
  }
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = fs::Utf8SequenceLength(bytes, i);
    if (len == 0) {
      AppendHex(&out, "\\udc", c, 2);
      ++i;
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex(&out, "\\u", c, 4);
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  out.push_back('"');
  return out;
}

std::string CsvField(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = fs::Utf8SequenceLength(bytes, i);
    if (len == 0) {
      AppendHex(&out, "\\x", c, 2);
      ++i;
      continue;
    }
    if (c == '"') {
      out += "\"\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out.append(bytes.substr(i, len));
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

bool WriteRecords(std::FILE* out, const std::vector<engine::DuplicateFile>& records,
                  OutputFormat format) {
  std::string chunk;
  if (format == OutputFormat::kCsv) chunk = "group,size,modified,path\r\n";
  if (format == OutputFormat::kJson) chunk = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (format == OutputFormat::kJson) chunk += i == 0 ? "\n" : ",\n";
    AppendRecord(&chunk, records[i], format);
    const bool group_ends = i + 1 == records.size() || records[i + 1].Group != records[i].Group;
    if (format == OutputFormat::kText && group_ends) chunk.push_back('\n');
    if (chunk.size() >= 1 << 16) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) return false;
      chunk.clear();
    }
  }
  if (format == OutputFormat::kJson) chunk += records.empty() ? "]\n" : "\n]\n";
  return std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
}

bool WriteActions(std::FILE* out, const fileops::ActionReport& report, OutputFormat format) {
  const std::string action(fileops::ActionName(report.action));
  std::string chunk;
  if (format == OutputFormat::kCsv) chunk = "action,path,kept,done,reason\r\n";
  if (format == OutputFormat::kJson) chunk = "{\"actions\": [";
  bool first = true;
  for (const fileops::Outcome& o : report.outcomes) {
    switch (format) {
      case OutputFormat::kText:
        // Only what was done, or planned: the files skipped are named on stderr.
        if (o.done || report.dry_run) chunk += action + "\t" + o.path + "\t" + o.kept + "\n";
        break;
      case OutputFormat::kCsv:
        chunk += action + "," + CsvField(o.path) + "," + CsvField(o.kept) + "," +
                 (o.done ? "yes" : "no") + "," + CsvField(o.reason) + "\r\n";
        break;
      case OutputFormat::kJson:
        chunk += first ? "\n" : ",\n";
        chunk += "{\"action\": \"" + action + "\", \"path\": " + JsonString(o.path) +
                 ", \"kept\": " + JsonString(o.kept);
        if (!o.placed.empty()) chunk += ", \"placed\": " + JsonString(o.placed);
        chunk += std::string(", \"done\": ") + (o.done ? "true" : "false") +
                 ", \"reason\": " + JsonString(o.reason) + "}";
        break;
    }
    first = false;
    if (chunk.size() >= 1 << 16) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) return false;
      chunk.clear();
    }
  }
  if (format == OutputFormat::kJson) {
    chunk += first ? "]" : "\n]";
    chunk += ",\n\"summary\": {\"dry_run\": " + std::string(report.dry_run ? "true" : "false") +
             ", \"done\": " + std::to_string(report.DoneFiles()) +
             ", \"bytes\": " + std::to_string(report.DoneBytes()) +
             ", \"skipped\": " + std::to_string(report.dry_run ? 0 : report.NotDone()) +
             ", \"text\": " + JsonString(fileops::SummaryText(report)) + "}}\n";
  }
  return std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
}

}  // namespace twinsift::cli
