// A criteria row as the list shows it (texts), and the folder, recursion flag and limits a run
// scans it with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace twinsift::engine {

using platform::PathString;

inline constexpr std::string_view kNoLimit = "(No Limit)";

struct ScanLimits {
  std::string Mask;          // pattern list; empty adds no file
  std::int64_t MinSize = 0;  // inclusive, 0: none
  std::int64_t MaxSize = 0;  // inclusive, 0: none
  // Last-write limits: on or after ModifiedFrom, and before ModifiedBefore; none when unset.
  std::optional<platform::FileTime> ModifiedFrom;
  std::optional<platform::FileTime> ModifiedBefore;
};

// The seven texts of one row of the criteria list, in column order.
struct CriteriaRow {
  PathString Folder;
  std::string SubFolders = "Yes";  // "Yes" or "No"
  std::string FileType = "*.*";
  std::string MinSize = std::string(kNoLimit);  // "(No Limit)" or e.g. "100KB"
  std::string MaxSize = std::string(kNoLimit);
  std::string FromDate = std::string(kNoLimit);  // "(No Limit)" or a date text
  std::string ToDate = std::string(kNoLimit);
  bool Reference = false;  // searched and shown, never acted on
};

struct RunRow {
  PathString Folder;
  bool SubFolders = true;
  ScanLimits Limits;
  // Files under a reference folder are searched and shown but never acted on.
  bool Reference = false;
};

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

// Reads a date text back in the format it was written in (the window's short date format, or
// ISO dates on the command line); nullopt when the text no longer reads as a date.
using DateReader = std::function<std::optional<CivilDate>(std::string_view)>;

// 0 on either side is no limit, so it never conflicts; otherwise the lower must not exceed the
// upper, or the row would search and silently find nothing.
inline bool SizeLimitsCross(std::int64_t min_size, std::int64_t max_size) {
  return min_size != 0 && max_size != 0 && min_size > max_size;
}

// "100KB" -> 102400, "(No Limit)" -> 0. False (with a message) when the text is not a size.
bool SizeLimitFromText(std::string_view text, std::int64_t* bytes, std::string* error);

// Local midnight at the start of the date (the first moment of the day where a daylight-saving
// change skips midnight).
platform::FileTime LocalMidnight(const CivilDate& date);

// Turns a row's texts into what the scanner needs: files from the local midnight that begins
// the from-date up to the one that ends the to-date. A date that no longer reads back leaves the
// row without a date limit. False for a size text that is not a size, a minimum size above the
// maximum, and a date range that ends before it starts.
bool ConvertRow(const CriteriaRow& row, const DateReader& read_date, RunRow* out,
                std::string* error);

}  // namespace twinsift::engine
