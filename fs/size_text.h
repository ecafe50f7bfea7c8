// Byte counts and numbers as the user reads them. The caller supplies the separators, so the
// window passes the user's locale and tests pass a fixed one.
#pragma once

#include <cstdint>
#include <string>

namespace twinsift::fs {

struct NumberLocale {
  std::string decimal_point = ".";
  std::string group_separator = ",";
};

// Fixed-point text of value with the given number of decimals.
std::string FormatFixed(double value, int decimals, const NumberLocale& locale);
// Whole number with thousands grouping ("#,##0").
std::string FormatGrouped(std::int64_t value, const NumberLocale& locale);

// "1.50 GB", "3.00 MB", "1.00 KB"; "N" below 1 KiB, which callers replace by the exact count.
std::string SizeText(std::int64_t bytes, const NumberLocale& locale);
// "0.50KB", "1024.00KB", "1.00MB": at least one division by 1024, no space before the unit.
std::string ProgressSizeText(std::int64_t bytes, const NumberLocale& locale);

}  // namespace twinsift::fs
