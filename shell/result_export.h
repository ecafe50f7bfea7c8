// The result list written to a file in the command line's CSV or JSON format.
#pragma once

#include <QString>
#include <vector>

#include "engine/report.h"
#include "engine/search.h"

namespace twinsift::shell {

// What an export tells beside the records: the search as it was started and what it could not
// check. Kept from a completed search until the next one.
struct SearchFacts {
  std::vector<engine::CriteriaRow> rows;
  engine::RunOptions options;
  std::vector<engine::GroupDigest> digests;
  std::vector<engine::NotChecked> not_checked;
};

// The file dialog's filters; the first is the default.
QString ExportFilters();
// The format the file's extension asks for, else the one of the chosen filter. The name gets
// the filter's extension when it has neither.
engine::ReportFormat ExportFormatFor(QString* file_name, const QString& chosen_filter);

// Writes the records (as the list shows them now) through a temporary file renamed over the
// target only when all was written. False with the reason, the target as it was.
bool ExportResult(const QString& file_name, engine::ReportFormat format,
                  const std::vector<engine::DuplicateFile>& records, const SearchFacts& facts,
                  QString* error);

}  // namespace twinsift::shell
