/*
 * Takes paths apart, upper-cases and matches names, and converts times to and from calendar
 * fields. The path functions work on text alone and never ask the disk. For matching, MatchesMasks
 * splits the list of patterns, FoldForMatch turns name and pattern into upper-cased code points,
 * and MatchPattern compares those, so a UTF-16 name can meet a UTF-8 pattern. On Windows the date
 * arithmetic is done here for years the C library does not cover; elsewhere the C library does it.
 */
#include "fs/path_utils.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cwctype>

#ifdef _WIN32
#include <windows.h>
#endif

#include "fs/utf8.h"

namespace twinsift::fs {

namespace {

#ifdef _WIN32
constexpr std::wstring_view kDelimiters = L"\\/";
constexpr std::wstring_view kExtensionDelimiters = L".\\/";
#else
constexpr std::string_view kDelimiters = "/";
constexpr std::string_view kExtensionDelimiters = "./";
#endif

// 1-based position of the last character of text found in delimiters; 0 when none.
template <typename Char>
std::size_t LastOf(std::basic_string_view<Char> delimiters, std::basic_string_view<Char> text) {
  // Counting from 1 leaves 0 free for "none" and makes the result the length of the text up to and
  // including the delimiter.
  for (std::size_t i = text.size(); i > 0; --i) {
    const Char c = text[i - 1];
    if (c != Char{} && delimiters.find(c) != std::basic_string_view<Char>::npos) return i;
  }
  return 0;
}

// Decodes one UTF-8 sequence at text[*pos]; returns -1 (and consumes one byte) when invalid.
std::int32_t DecodeUtf8(std::string_view text, std::size_t* pos) {
  // The code point is stored by Utf8SequenceLength. Advancing at least one byte, even on bad
  // input, is what lets the callers' loops end.
  std::int32_t cp = -1;
  const std::size_t len = Utf8SequenceLength(text, *pos, &cp);
  *pos += len == 0 ? 1 : len;
  return len == 0 ? -1 : cp;
}

void EncodeUtf8(std::int32_t cp, std::string* out) {
  // The lead byte's high bits tell the length and each later byte carries six bits: U+00E9 becomes
  // 0xC3 0xA9. cp must not be negative, so callers deal with invalid bytes first.
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Upper-casing must not depend on the process's LC_CTYPE, which a test or the CLI may leave at "C".
std::int32_t UpperCodePoint(std::int32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
#ifdef _WIN32
  // The system's own table, as the file system folds names; the C runtime's depends on locale.
  wchar_t units[2];
  DWORD n = 1;
  if (cp >= 0x10000) {
    // Beyond U+FFFF a character takes two units: U+10428 splits into 0xD801 and 0xDC28, and the
    // pair is joined again after the call.
    units[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    n = 2;
  } else {
    units[0] = static_cast<wchar_t>(cp);
  }
  ::CharUpperBuffW(units, n);
  if (n == 2) return 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
  return units[0];
#else
  // Created once, on first use, and kept for the life of the process. If the system lacks this
  // locale, characters outside ASCII stay as they are and match by exact case.
  static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return cp;
  return static_cast<std::int32_t>(::towupper_l(static_cast<wint_t>(cp), utf8));
#endif
}

// A name as a list of folded code points; an invalid byte becomes a negative value of its own.
std::u32string FoldForMatch(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = pos;
    std::int32_t cp = DecodeUtf8(text, &pos);
    // The top bit keeps a stray byte apart from real code points, which end at 0x10FFFF: byte 0xE9
    // becomes 0x800000E9 and does not match U+00E9.
    out.push_back(cp < 0 ? 0x80000000u | static_cast<unsigned char>(text[at])
                         : static_cast<char32_t>(UpperCodePoint(cp)));
  }
  return out;
}

#ifdef _WIN32
// A UTF-16 name the same way; an unpaired surrogate becomes a value of its own.
std::u32string FoldForMatch(std::wstring_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      const std::uint32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      out.push_back(static_cast<char32_t>(UpperCodePoint(static_cast<std::int32_t>(cp))));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // Values from 0x8000D800 up, so they cannot equal those that invalid bytes of a pattern get,
      // which stay below 0x80000100.
      out.push_back(0x80000000u | unit);
    } else {
      out.push_back(static_cast<char32_t>(UpperCodePoint(static_cast<std::int32_t>(unit))));
    }
  }
  return out;
}
#endif

bool MatchPattern(const std::u32string& name, const std::u32string& pattern) {
  // Greedy glob with one backtrack point per "*": linear for the patterns users write.
  std::size_t n = 0, p = 0, star = std::u32string::npos, mark = 0;
  // star is the place of the latest "*" taken as a wildcard and mark is where the name goes on
  // after it. On a mismatch that star swallows one more character and the rest is tried again.
  // With name ABAC and pattern *AC, A matches, C fails against B, mark moves to 1 and then 2, and
  // there AC fits.
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      mark = n;
    } else if (star != std::u32string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      // No star to fall back on, so the mismatch is final.
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

}  // namespace

PathString FolderWithDelimiterOf(const PathString& path) {
  // Naming PathChar lets path convert to a view, which template deduction would not do. Without a
  // delimiter the result is empty.
  return path.substr(0, LastOf<PathChar>(kDelimiters, path));
}

PathString ExtensionOf(const PathString& path) {
  // Looking for the folder delimiter too keeps a dot in a folder's name out: "a.b/c" stops at the
  // slash and has no extension. "x.tar.gz" gives ".gz", and ".profile" is all extension.
  std::size_t i = LastOf<PathChar>(kExtensionDelimiters, path);
  if (i > 0 && path[i - 1] == PathChar{'.'}) return path.substr(i - 1);
  return {};
}

PathString EndingInDelimiter(const PathString& path) {
  // An empty path stays empty; adding a delimiter would turn it into the root on Linux.
  if (path.empty() || path.back() == platform::kPathDelimiter) return path;
  return path + platform::kPathDelimiter;
}

PathString WithoutEndingDelimiter(const PathString& path) {
  if (!path.empty() && path.back() == platform::kPathDelimiter) {
    // Takes off one delimiter at most: "a//" becomes "a/", and "/" becomes empty.
    return path.substr(0, path.size() - 1);
  }
  return path;
}

// Fields count from 1: field 2 of "a;b;c" is "b". A field that is missing and one that is empty
// both give an empty string.
std::string NthField(std::string_view text, char separator, int n) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (int field = 1; field < n; ++field) {
    std::size_t sep = text.find(separator, start);
    if (sep == std::string_view::npos) return {};
    start = sep + 1;
  }
  std::size_t end = text.find(separator, start);
  return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string UpperCaseUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = pos;
    std::int32_t cp = DecodeUtf8(text, &pos);
    if (cp < 0) {
      // Invalid bytes are copied unchanged, so text that is not UTF-8 keeps them.
      out.push_back(text[at]);
    } else {
      EncodeUtf8(UpperCodePoint(cp), &out);
    }
  }
  return out;
}

namespace {

template <typename Char>
bool MatchesMasks(std::basic_string_view<Char> name, std::string_view patterns) {
  std::u32string folded_name;
  bool folded = false;
  std::size_t start = 0;
  // start may equal the size, after a trailing ";" or for an empty list; that last pattern is
  // empty and is skipped, so an empty list matches nothing.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string_view::npos) end = patterns.size();
    std::string_view pattern = patterns.substr(start, end - start);
    while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
    if (!pattern.empty()) {
      // "*.*" means every name, dotted or not.
      if (pattern == "*.*") return true;
      if (!folded) {
        // The name is folded once, and not before a pattern needs it.
        folded_name = FoldForMatch(name);
        folded = true;
      }
      if (MatchPattern(folded_name, FoldForMatch(pattern))) return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

bool MatchesAnyPattern(std::string_view name, std::string_view patterns) {
  return MatchesMasks(name, patterns);
}

#ifdef _WIN32
bool MatchesAnyPattern(std::wstring_view name, std::string_view patterns) {
  return MatchesMasks(name, patterns);
}
#endif

#ifdef _WIN32
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // Division in C++ rounds towards zero; this rounds down, which times before 1970 need: -1 /
  // 86400 must give day -1, not day 0. b must not be zero.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, any year.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years are counted from March, so a leap day falls at the end and the month lengths follow one
  // formula. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
  // 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromSeconds(std::int64_t seconds, struct tm* out) {
  const std::int64_t days = FloorDiv(seconds, 86400);
  // Never negative, as days was rounded down: second -1 is day -1 with 86399 left, 23:59:59.
  const std::int64_t rest = seconds - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
  // next calendar year.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  *out = {};
  out->tm_year = static_cast<int>(y - 1900);
  out->tm_mon = static_cast<int>(m - 1);
  out->tm_mday = static_cast<int>(d);
  out->tm_hour = static_cast<int>(rest / 3600);
  out->tm_min = static_cast<int>(rest / 60 % 60);
  out->tm_sec = static_cast<int>(rest % 60);
  out->tm_wday = static_cast<int>(FloorDiv(days + 4, 7) * -7 + days + 4);  // 1970-01-01: Thu
  out->tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
}

}  // namespace
#endif

bool LocalFieldsOf(std::time_t t, struct tm* out) {
#ifdef _WIN32
  // The C library knows local time from 1970 to 3000 only; outside it the zone's standard
  // offset stands, without summer time.
  constexpr std::time_t kYear3000 = 32503680000;
  if (t >= 0 && t < kYear3000) return ::localtime_s(out, &t) == 0;
  ::_tzset();
  // _timezone is UTC minus local time in seconds, -3600 for a zone one hour ahead, so subtracting
  // it gives local time, which is then split as if it were UTC.
  CivilFromSeconds(static_cast<std::int64_t>(t) - _timezone, out);
  return true;
#else
  return ::localtime_r(&t, out) != nullptr;
#endif
}

std::time_t SecondsOfUtcFields(struct tm* t) {
#ifdef _WIN32
  // timegm for any year, out-of-range fields carried over as timegm does.
  const std::int64_t months = static_cast<std::int64_t>(t->tm_year) * 12 + t->tm_mon;
  // Month 12 of tm_year 124 is 1500 months, which gives January 2025. Days, hours, minutes and
  // seconds need no such step, since they are simply added up.
  const std::int64_t year = FloorDiv(months, 12) + 1900;
  const std::int64_t month = months - FloorDiv(months, 12) * 12 + 1;
  const std::int64_t seconds = (DaysFromCivil(year, month, 1) + t->tm_mday - 1) * 86400 +
                               t->tm_hour * 3600LL + t->tm_min * 60LL + t->tm_sec;
  // Writes the normalised fields back to t, so it has to come after seconds is worked out from
  // them.
  CivilFromSeconds(seconds, t);
  return static_cast<std::time_t>(seconds);
#else
  return ::timegm(t);
#endif
}

std::string LocalTimeText(platform::FileTime time) {
  const auto t = static_cast<std::time_t>(time.seconds);
  struct tm local;
  if (!LocalFieldsOf(t, &local)) return "?";
  char buf[80];
  // Whole seconds, cut rather than rounded: a file never looks newer than it is.
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d",
                static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

}  // namespace twinsift::fs
