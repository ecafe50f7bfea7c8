#include "fs/size_text.h"

#include <cstdio>

namespace twinsift::fs {

std::string FormatFixed(double value, int decimals, const NumberLocale& locale) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  // snprintf follows LC_NUMERIC, which is "C" unless someone changed it; accept either mark.
  std::size_t dot = text.find_first_of(".,");
  if (dot != std::string::npos) text.replace(dot, 1, locale.decimal_point);
  return text;
}

std::string FormatGrouped(std::int64_t value, const NumberLocale& locale) {
  std::string digits = std::to_string(value);
  std::size_t first = digits[0] == '-' ? 1 : 0;
  std::string out = digits.substr(0, first);
  std::size_t count = digits.size() - first;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) out += locale.group_separator;
    out.push_back(digits[first + i]);
  }
  return out;
}

std::string SizeText(std::int64_t bytes, const NumberLocale& locale) {
  constexpr std::int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  const double n = static_cast<double>(bytes);
  if (bytes / kGB > 0) return FormatFixed(n / kGB, 2, locale) + " GB";
  if (bytes / kMB > 0) return FormatFixed(n / kMB, 2, locale) + " MB";
  if (bytes / kKB > 0) return FormatFixed(n / kKB, 2, locale) + " KB";
  return "N";
}

std::string ProgressSizeText(std::int64_t bytes, const NumberLocale& locale) {
  double v = static_cast<double>(bytes);
  int steps = 0;
  do {
    v /= 1024;
    ++steps;
  } while (v >= 1024);
  static const char* const kUnits[] = {"", "KB", "MB", "GB", "TB"};
  return FormatFixed(v, 2, locale) + (steps <= 4 ? kUnits[steps] : "");
}

}  // namespace twinsift::fs
