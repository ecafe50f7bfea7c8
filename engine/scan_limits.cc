#include "engine/scan_limits.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "fs/path_utils.h"

namespace twinsift::engine {

namespace {

CivilDate NextDay(CivilDate date) {
  struct tm t = {};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day + 1;
  t.tm_hour = 12;  // noon: normalising must not trip over a daylight-saving change
  t.tm_isdst = -1;
  fs::SecondsOfUtcFields(&t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

}  // namespace

std::optional<std::string> RowProblem(const CriteriaRow& row) {
  const std::int64_t lower = row.min_size.value_or(0), upper = row.max_size.value_or(0);
  if (lower > 0 && upper > 0 && lower > upper) {
    return "the minimum size is larger than the maximum";
  }
  if (row.from_date && row.to_date && *row.to_date < *row.from_date) {
    return "the date range ends before it starts";
  }
  return std::nullopt;
}

ScanLimits LimitsOf(const CriteriaRow& row) {
  ScanLimits limits;
  limits.Mask = row.mask;
  // 0 and below limit nothing, whoever built the row.
  limits.MinSize = std::max<std::int64_t>(row.min_size.value_or(0), 0);
  limits.MaxSize = std::max<std::int64_t>(row.max_size.value_or(0), 0);
  if (row.from_date) limits.ModifiedFrom = LocalMidnight(*row.from_date);
  if (row.to_date) limits.ModifiedBefore = LocalMidnight(NextDay(*row.to_date));
  return limits;
}

platform::FileTime LocalMidnight(const CivilDate& date) {
  struct tm t = {};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day;
  t.tm_isdst = -1;
  return {static_cast<std::int64_t>(std::mktime(&t)), 0};
}

std::optional<CivilDate> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t at, std::size_t len, int* out) {
    const char* first = text.data() + at;
    for (std::size_t i = 0; i < len; ++i) {
      if (first[i] < '0' || first[i] > '9') return false;
    }
    std::from_chars(first, first + len, *out);
    return true;
  };
  CivilDate d;
  if (!number(0, 4, &d.year) || !number(5, 2, &d.month) || !number(8, 2, &d.day)) {
    return std::nullopt;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > kDays[d.month - 1]) {
    return std::nullopt;
  }
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  if (d.month == 2 && d.day == 29 && !leap) return std::nullopt;
  return d;
}

}  // namespace twinsift::engine
