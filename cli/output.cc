/*
 * Turns an action report into text, CSV or JSON and hands it to the sink in pieces. WriteActions
 * gathers records in one string, passes it on once it has grown large and sends the rest at the
 * end, so a long output is not held whole. What opens and closes the JSON is added outside the
 * loop over the files, so the pieces form a valid document only when all of them were taken.
 */
#include "cli/output.h"

#include "platform/path_text.h"

namespace twinsift::cli {

bool WriteActions(const engine::ReportSink& sink, const fileops::ActionReport& report,
                  OutputFormat format) {
  using engine::CsvField;
  using engine::JsonNameMember;
  using engine::JsonString;
  const std::string action(fileops::ActionName(report.action));
  std::string chunk;
  if (format == OutputFormat::kCsv) chunk = "action,path,kept,done,reason\r\n";
  if (format == OutputFormat::kJson) chunk = "{\"actions\": [";
  bool first = true;
  for (const fileops::Outcome& o : report.outcomes) {
    switch (format) {
      case OutputFormat::kText:
        // Only what was done, or planned: the files skipped are named on stderr.
        if (o.done || report.dry_run) {
          chunk +=
              action + "\t" + platform::PathText(o.path) + "\t" + platform::PathText(o.kept) + "\n";
        }
        break;
      case OutputFormat::kCsv:
        chunk += action + "," + CsvField(platform::PathText(o.path)) + "," +
                 CsvField(platform::PathText(o.kept)) + "," + (o.done ? "yes" : "no") + "," +
                 CsvField(o.reason) + "\r\n";
        break;
      case OutputFormat::kJson:
        // The separator goes before a record, as the loop does not know which one is the last: two
        // records give "[", newline, record, comma, newline, record, newline, "]"; none gives
        // "[]".
        chunk += first ? "\n" : ",\n";
        chunk += "{\"action\": \"" + action + "\", " +
                 JsonNameMember("path", platform::PathText(o.path)) + ", " +
                 JsonNameMember("kept", platform::PathText(o.kept));
        if (!o.placed.empty()) {
          chunk += ", " + JsonNameMember("placed", platform::PathText(o.placed));
        }
        chunk += std::string(", \"done\": ") + (o.done ? "true" : "false") +
                 ", \"reason\": " + JsonString(o.reason) + "}";
        break;
      default:  // refused with an action when the command line is read
        return false;
    }
    first = false;
    // Tested after a whole record, so a piece of 65536 bytes or more never ends in the middle of
    // one.
    if (chunk.size() >= 1 << 16) {
      if (!sink(chunk)) return false;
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
  // Text output may have gathered nothing, and then the sink is not called.
  return chunk.empty() || sink(chunk);
}

}  // namespace twinsift::cli
