// A criteria row as the user sets it (folder, flags, optional size and date limits), and the
// limits the scanner applies to each file it lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace twinsift::engine {

using platform::PathString;

struct ScanLimits {
  std::string Mask;          // pattern list; empty adds no file
  std::int64_t MinSize = 0;  // inclusive, 0: none
  std::int64_t MaxSize = 0;  // inclusive, 0: none
  // Last-write limits: on or after ModifiedFrom, and before ModifiedBefore; none when unset.
  std::optional<platform::FileTime> ModifiedFrom;
  std::optional<platform::FileTime> ModifiedBefore;
};

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

// One folder of a search and what to take from it.
struct CriteriaRow {
  std::filesystem::path folder;
  bool sub_folders = true;
  // Searched and shown, never marked or acted on.
  bool reference = false;
  std::string mask = "*.*";
  // Inclusive limits in bytes; none when unset (0 and below are none too).
  std::optional<std::int64_t> min_size;
  std::optional<std::int64_t> max_size;
  // Inclusive days of the last write, in local time; none when unset.
  std::optional<CivilDate> from_date;
  std::optional<CivilDate> to_date;
};

// Why the row cannot be searched, or nullopt. Crossed limits would search and silently find
// nothing, so they are refused rather than searched.
std::optional<std::string> RowProblem(const CriteriaRow& row);

// What the scanner applies: files from the local midnight that begins the from-date up to the
// one that ends the to-date.
ScanLimits LimitsOf(const CriteriaRow& row);

// Local midnight at the start of the date (the first moment of the day where a daylight-saving
// change skips midnight).
platform::FileTime LocalMidnight(const CivilDate& date);

// The one reader of a typed date: "YYYY-MM-DD" of a real calendar day, years 1 to 9999.
std::optional<CivilDate> ParseIsoDate(std::string_view text);

}  // namespace twinsift::engine
