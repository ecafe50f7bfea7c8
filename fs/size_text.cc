/*
 * Turns byte counts into text and typed sizes back into bytes, with every unit a power of 1024.
 * The output functions build on FormatFixed or std::to_string and then put in the caller's marks,
 * so the locale only touches the finished digits. ParseSize goes the other way in 64-bit integers
 * and hands back either an exact count or a reason.
 */
#include "fs/size_text.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace twinsift::fs {

std::string FormatFixed(double value, int decimals, const NumberLocale& locale) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  // snprintf follows LC_NUMERIC, which is "C" unless someone changed it; accept either mark.
  std::size_t dot = text.find_first_of(".,");
  // With 0 decimals there is no mark to replace and the text stays as it is.
  if (dot != std::string::npos) text.replace(dot, 1, locale.decimal_point);
  return text;
}

std::string FormatGrouped(std::int64_t value, const NumberLocale& locale) {
  std::string digits = std::to_string(value);
  // The sign is set aside as text, so even the lowest 64-bit value needs no negation.
  std::size_t first = digits[0] == '-' ? 1 : 0;
  std::string out = digits.substr(0, first);
  std::size_t count = digits.size() - first;
  for (std::size_t i = 0; i < count; ++i) {
    // A separator goes in wherever a multiple of three digits is left: 1234567 has 7 digits, so
    // before i = 1 and i = 4, giving "1,234,567".
    if (i > 0 && (count - i) % 3 == 0) out += locale.group_separator;
    out.push_back(digits[first + i]);
  }
  return out;
}

std::string SizeText(std::int64_t bytes, const NumberLocale& locale) {
  constexpr std::int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  const double n = static_cast<double>(bytes);
  // Whole division picks the unit before rounding, so 1048575 bytes stay in KB and read "1024.00
  // KB". Zero and negative counts fall through to "N".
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
  // The loop runs at least once, so the empty first entry is never picked; the check keeps the
  // index inside the table.
  return FormatFixed(v, 2, locale) + (steps <= 4 ? kUnits[steps] : "");
}

std::string CompareProgressLine(std::int64_t done, std::int64_t total, float percent,
                                std::int64_t group_size, const NumberLocale& locale) {
  return "Searching of Files " + std::to_string(done) + " in " + std::to_string(total) +
         " of size " + (group_size > 0 ? ProgressSizeText(group_size, locale) : std::string()) +
         " (" + FormatFixed(percent, 1, locale) + "%)";
}

namespace {

bool IsBlankOrControl(char c) {
  // Without the cast, bytes of UTF-8 text would be negative where char is signed and count as
  // control characters.
  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::optional<std::int64_t> ParseSize(std::string_view text, std::string* error) {
  // Quotes the whole text as it was given, not the trimmed rest.
  auto refuse = [&](const char* why) -> std::optional<std::int64_t> {
    if (error != nullptr) *error = std::string(why) + ": \"" + std::string(text) + "\"";
    return std::nullopt;
  };
  std::string_view rest = text;
  while (!rest.empty() && IsBlankOrControl(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && IsBlankOrControl(rest.back())) rest.remove_suffix(1);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // A sign ends up here too, since "-5" does not begin with a digit.
  if (digits == 0) return refuse("not a size");
  // Leading zeros must not push a small number past the parser's width.
  std::string_view number_text = rest.substr(0, digits);
  while (number_text.size() > 1 && number_text.front() == '0') number_text.remove_prefix(1);
  std::int64_t number = 0;
  const auto [end, ec] =
      std::from_chars(number_text.data(), number_text.data() + number_text.size(), number);
  // The parser sees digits only, so overflow is the one way it can fail.
  if (ec != std::errc()) return refuse("size too large");
  rest.remove_prefix(digits);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (rest.empty()) return number;
  if (rest.size() > 2 || (rest.size() == 2 && Upper(rest[1]) != 'B'))
    return refuse("a size's unit is K, KB, M, MB, G, GB, T or TB");
  const char unit = Upper(rest[0]);
  const int shift = unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : unit == 'T' ? 40 : 0;
  // "5B" and "5BB" pass the length check above and are refused here.
  if (shift == 0) return refuse("a size's unit is K, KB, M, MB, G, GB, T or TB");
  // Compared before shifting, as the shift itself could overflow: with T the limit is 8388607, and
  // 8388608 is refused.
  if (number > (std::numeric_limits<std::int64_t>::max() >> shift)) return refuse("size too large");
  return number << shift;
}

std::string SizeLimitText(std::optional<std::int64_t> bytes) {
  if (!bytes || *bytes <= 0) return "(No Limit)";
  constexpr std::int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  // Nothing is rounded: 1.5 GB is no whole number of GB and shows as "1536MB".
  if (*bytes % kGB == 0) return std::to_string(*bytes / kGB) + "GB";
  if (*bytes % kMB == 0) return std::to_string(*bytes / kMB) + "MB";
  if (*bytes % kKB == 0) return std::to_string(*bytes / kKB) + "KB";
  return std::to_string(*bytes) + " bytes";
}

}  // namespace twinsift::fs
