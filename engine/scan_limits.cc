#include "engine/scan_limits.h"

#include <charconv>
#include <ctime>

namespace twinsift::engine {

namespace {

CivilDate NextDay(CivilDate date) {
  struct tm t = {};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day + 1;
  t.tm_hour = 12;  // noon: normalising must not trip over a daylight-saving change
  t.tm_isdst = -1;
  ::timegm(&t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

}  // namespace

bool SizeLimitFromText(std::string_view text, std::int64_t* bytes, std::string* error) {
  if (text == kNoLimit) {
    *bytes = 0;
    return true;
  }
  if (text.size() < 3) {
    *error = "not a size: \"" + std::string(text) + "\"";
    return false;
  }
  std::string_view unit = text.substr(text.size() - 2);
  std::string_view digits = text.substr(0, text.size() - 2);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
    *error = "not a size: \"" + std::string(text) + "\"";
    return false;
  }
  // Any unit other than MB and GB counts as KB.
  std::int64_t factor = unit == "MB" ? 1024 * 1024 : unit == "GB" ? 1024 * 1024 * 1024 : 1024;
  if (__builtin_mul_overflow(number, factor, bytes)) {
    *error = "size too large: \"" + std::string(text) + "\"";
    return false;
  }
  return true;
}

platform::FileTime LocalMidnight(const CivilDate& date) {
  struct tm t = {};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day;
  t.tm_isdst = -1;
  return {static_cast<std::int64_t>(std::mktime(&t)), 0};
}

bool ConvertRow(const CriteriaRow& row, const DateReader& read_date, RunRow* out,
                std::string* error) {
  RunRow result;
  result.Folder = row.Folder;
  result.SubFolders = row.SubFolders == "Yes";
  result.Reference = row.Reference;
  result.Limits.Mask = row.FileType;
  if (!SizeLimitFromText(row.MinSize, &result.Limits.MinSize, error)) return false;
  if (!SizeLimitFromText(row.MaxSize, &result.Limits.MaxSize, error)) return false;
  if (SizeLimitsCross(result.Limits.MinSize, result.Limits.MaxSize)) {
    *error = "the minimum size is larger than the maximum";
    return false;
  }

  std::optional<CivilDate> from, to;
  bool unreadable = false;
  if (row.FromDate != kNoLimit) {
    from = read_date(row.FromDate);
    unreadable |= !from.has_value();
  }
  if (row.ToDate != kNoLimit) {
    to = read_date(row.ToDate);
    unreadable |= !to.has_value();
  }
  if (from && to && *to < *from) {
    *error = "the date range ends before it starts";
    return false;
  }
  if (!unreadable) {
    if (from) result.Limits.ModifiedFrom = LocalMidnight(*from);
    if (to) result.Limits.ModifiedBefore = LocalMidnight(NextDay(*to));
  }
  *out = std::move(result);
  return true;
}

}  // namespace twinsift::engine
