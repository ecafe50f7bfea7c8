// Byte counts and numbers as the user reads them. The caller supplies the separators, so the
// window passes the user's locale and tests pass a fixed one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The line of the compare phase: "Searching of Files 4 in 10 of size 1.95KB (40.0%)"; no size
// before a group with candidates (group_size 0).
std::string CompareProgressLine(std::int64_t done, std::int64_t total, float percent,
                                std::int64_t group_size, const NumberLocale& locale);

// The one reader of a size, for the window, the command line and the engine alike: blanks and
// control characters around it, a whole number, optional blanks, then an optional unit K, KB,
// M, MB, G, GB, T or TB in any case (1 KB = 1024 bytes); no unit is bytes ("100KB", " 2 mb",
// "4096"). No sign, no fraction, nothing that does not fit 64 bits. Bytes, or nullopt with the
// reason in *error.
std::optional<std::int64_t> ParseSize(std::string_view text, std::string* error = nullptr);

// A limit of 0 or below limits nothing: no file is smaller than 0 bytes, and an upper limit
// below 0 would silently hide every file.
inline std::optional<std::int64_t> SizeLimit(std::int64_t bytes) {
  return bytes > 0 ? std::optional<std::int64_t>(bytes) : std::nullopt;
}

// A size limit as the criteria list shows it: "100MB" in the largest unit that divides it,
// "(No Limit)" for none.
std::string SizeLimitText(std::optional<std::int64_t> bytes);

}  // namespace twinsift::fs
